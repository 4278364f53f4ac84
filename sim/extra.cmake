# The bench file of the simulated station is TOML (toml++).
find_package(tomlplusplus REQUIRED)
target_link_libraries(mosk_sim PUBLIC tomlplusplus::tomlplusplus)

# Fuzz targets of the simulated VDX540's command language and of the bench
# file reader (-DMOSK_FUZZ=ON): the simulator's library is sanitized like the
# station's.
if(MOSK_FUZZ)
  mosk_fuzz_targets(sim/vdx540)
  mosk_fuzz_targets(sim/bench)
  target_compile_options(mosk_sim PRIVATE -fsanitize=address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer -fsanitize=fuzzer-no-link)
  target_link_options(mosk_sim INTERFACE -fsanitize=address,undefined)
  foreach(target vdx540_fuzz bench_file_fuzz)
    target_link_libraries(${target} PRIVATE mosk_sim)
  endforeach()
endif()
