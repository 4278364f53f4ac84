# The data-log reader is a library of its own: the station's report generator
# uses it, and dlf, which reads data-log files for the world outside the
# station, links nothing else of the station.
add_library(mosk_dlfread STATIC ${CMAKE_CURRENT_SOURCE_DIR}/datalog/dlf/dlf_read.cpp)
target_include_directories(mosk_dlfread PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(mosk PUBLIC mosk_dlfread)
