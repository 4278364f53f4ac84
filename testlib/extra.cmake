# The signal-analysis tests and benchmarks compare the station's FFT with
# FFTW (double precision for the tests, single precision for the timings).
# FFTW is linked into those programs only, never into the mosk library. The
# targets are made after this file is read, so the linking is deferred to the
# end of the directory.
if(MOSK_TESTS OR MOSK_BENCH)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MOSK_FFTW REQUIRED IMPORTED_TARGET fftw3 fftw3f)
  function(mosk_link_fftw)
    foreach(target testlib_tests analysis_bench)
      if(TARGET ${target})
        target_link_libraries(${target} PRIVATE PkgConfig::MOSK_FFTW)
      endif()
    endforeach()
  endfunction()
  cmake_language(DEFER CALL mosk_link_fftw)
endif()

# Fuzz target of the readers of DUT replies.
mosk_fuzz_targets(testlib)
