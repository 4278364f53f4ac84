# Fuzz target of the help index and topic files.
mosk_fuzz_targets(help)

# The help benchmark reads the station's help files from the source tree.
function(mosk_help_bench_source_dir)
  if(TARGET help_bench)
    target_compile_definitions(help_bench PRIVATE MOSK_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
endfunction()
cmake_language(DEFER CALL mosk_help_bench_source_dir)
