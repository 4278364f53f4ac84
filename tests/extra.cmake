# Station checks: small programs built with the tests (not installed, not
# part of test) that run one part of the station on the simulated bench at a
# real terminal; the terminal tests drive them through tmux.
if(MOSK_TESTS)
  add_executable(manual_gen_check ${CMAKE_CURRENT_SOURCE_DIR}/tests/station_check/manual_gen_check.cpp)
  target_link_libraries(manual_gen_check PRIVATE mosk mosk_sim)
  set_target_properties(manual_gen_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # The folder's test program is made after this file is read.
  cmake_language(DEFER CALL add_dependencies tests_tests manual_gen_check)
endif()
