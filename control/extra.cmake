# Fuzz targets of the control-file language.
mosk_fuzz_targets(control)

# The control-file benchmark reads the station's control file from the
# source tree; its target is made after this file is read.
function(mosk_control_bench_source_dir)
  if(TARGET control_bench)
    target_compile_definitions(control_bench PRIVATE MOSK_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
endfunction()
cmake_language(DEFER CALL mosk_control_bench_source_dir)
