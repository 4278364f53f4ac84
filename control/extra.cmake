# Fuzz targets of the control-file language (-DMOSK_FUZZ=ON with clang).
# The station's libraries are built with AddressSanitizer and
# UndefinedBehaviorSanitizer too, so faults inside them are caught.
if(MOSK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MOSK_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  set(MOSK_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  if(NOT MOSK_LIBS_SANITIZED)
    set(MOSK_LIBS_SANITIZED ON)
    foreach(lib mosk mosk_platform)
      target_compile_options(${lib} PRIVATE ${MOSK_SANITIZERS} -fsanitize=fuzzer-no-link)
      target_link_options(${lib} INTERFACE -fsanitize=address,undefined)
    endforeach()
  endif()
  file(GLOB CONTROL_FUZZ_SRC CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/control/*_fuzz.cpp)
  foreach(src ${CONTROL_FUZZ_SRC})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_compile_options(${name} PRIVATE ${MOSK_SANITIZERS} -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE mosk)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
endif()

# The control-file benchmark reads the station's control file from the
# source tree; its target is made after this file is read.
function(mosk_control_bench_source_dir)
  if(TARGET control_bench)
    target_compile_definitions(control_bench PRIVATE MOSK_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
endfunction()
cmake_language(DEFER CALL mosk_control_bench_source_dir)
