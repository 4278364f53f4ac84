# Fuzz target of the inventory reader (-DMOSK_FUZZ=ON with clang); the
# sanitised libraries come from control/extra.cmake.
if(MOSK_FUZZ)
  add_executable(config_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/config/config_fuzz.cpp)
  target_compile_options(config_fuzz PRIVATE ${MOSK_SANITIZERS} -fsanitize=fuzzer)
  target_link_options(config_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(config_fuzz PRIVATE mosk)
  set_target_properties(config_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
