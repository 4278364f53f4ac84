# The master disk: build/master/A holds the installer and the folder
# VDX540.ADJ that it installs (the station data of station/ and test).
# Built by default; `cmake --build build --target master_disk` builds it alone.
set(MOSK_MASTER_DISK ${CMAKE_BINARY_DIR}/master/A)
file(GLOB_RECURSE MOSK_STATION_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/station/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/master/A.stamp
  COMMAND ${CMAKE_COMMAND}
          -DSTATION=${CMAKE_CURRENT_SOURCE_DIR}/station
          -DTEST_BIN=$<TARGET_FILE:mosk_test>
          -DINSTALL_BIN=$<TARGET_FILE:mosk_install>
          -DDISK=${MOSK_MASTER_DISK}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/install/master_disk.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/master/A.stamp
  DEPENDS mosk_test mosk_install ${MOSK_STATION_FILES}
          ${CMAKE_CURRENT_SOURCE_DIR}/install/master_disk.cmake
  COMMENT "Laying out the master disk in ${MOSK_MASTER_DISK}"
  VERBATIM)
add_custom_target(master_disk ALL DEPENDS ${CMAKE_BINARY_DIR}/master/A.stamp)

# The installer's tests look at the master disk too; their target is made
# after this file is read.
function(mosk_install_tests_need_master_disk)
  if(TARGET install_tests)
    add_dependencies(install_tests master_disk)
    target_compile_definitions(install_tests PRIVATE
      MOSK_MASTER_DISK="${MOSK_MASTER_DISK}")
    # The terminal tests' tmux session, shared with the tests of test.
    target_include_directories(install_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endfunction()
cmake_language(DEFER CALL mosk_install_tests_need_master_disk)
