# The data-log reader is a library of its own: the station's report generator
# uses it, and dlf, which reads data-log files for the world outside the
# station, links nothing else of the station.
add_library(mosk_dlfread STATIC ${CMAKE_CURRENT_SOURCE_DIR}/datalog/dlf/dlf_read.cpp)
target_include_directories(mosk_dlfread PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mosk PUBLIC mosk_dlfread)

# dlf: data-log files as JSON (nlohmann-json), CSV and an HTML report.
find_package(nlohmann_json 3 REQUIRED)
add_executable(mosk_dlf
  ${CMAKE_CURRENT_SOURCE_DIR}/datalog/dlf/dlf_main.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/datalog/dlf/dlf_json.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/datalog/dlf/dlf_csv.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/datalog/dlf/dlf_html.cpp)
target_link_libraries(mosk_dlf PRIVATE mosk_dlfread nlohmann_json::nlohmann_json)
set_target_properties(mosk_dlf PROPERTIES OUTPUT_NAME dlf
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# The tests of the station's programs run dlf on what they leave behind.
function(mosk_dlf_test_dependency)
  foreach(target tests_tests datalog_tests)
    if(TARGET ${target})
      add_dependencies(${target} mosk_dlf)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL mosk_dlf_test_dependency)

# Fuzz target of the data-log reader (-DMOSK_FUZZ=ON with clang): the reader
# library is sanitized like the station's, and the target takes dlf's writers.
mosk_fuzz_targets(datalog)
if(MOSK_FUZZ)
  target_compile_options(mosk_dlfread PRIVATE -fsanitize=address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer -fsanitize=fuzzer-no-link)
  # Whatever links the sanitized reader (dlf too) links the sanitizers' runtime.
  target_link_options(mosk_dlfread INTERFACE -fsanitize=address,undefined)
  target_sources(dlf_fuzz PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/datalog/dlf/dlf_json.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/datalog/dlf/dlf_csv.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/datalog/dlf/dlf_html.cpp)
  target_link_libraries(dlf_fuzz PRIVATE nlohmann_json::nlohmann_json)
endif()
