# Lays out the master disk: the installer at the top, and the folder
# VDX540.ADJ with the station's data files and the test program.
#
#   cmake -DSTATION=<station folder> -DTEST_BIN=<test> -DINSTALL_BIN=<install>
#         -DDISK=<master disk folder> -P master_disk.cmake
foreach(var STATION TEST_BIN INSTALL_BIN DISK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "master_disk.cmake: ${var} is not given")
  endif()
endforeach()

set(software ${DISK}/VDX540.ADJ)
# Start from nothing, so a file taken out of the station data leaves the disk too.
file(REMOVE_RECURSE ${software})
file(MAKE_DIRECTORY ${software})
if(IS_DIRECTORY ${STATION})
  # The station folder's own build file is not station data.
  file(COPY ${STATION}/ DESTINATION ${software}
       PATTERN extra.cmake EXCLUDE
       PATTERN CMakeLists.txt EXCLUDE)
endif()
file(COPY ${TEST_BIN} DESTINATION ${software})
file(COPY ${INSTALL_BIN} DESTINATION ${DISK})
