# The terminal backend of the window kit draws the code page 437 frame
# characters as Unicode box characters, which needs the wide-character curses
# library. Use it in place of the narrow one when it is there.
find_library(MOSK_NCURSESW_LIB ncursesw)
find_library(MOSK_TINFO_LIB tinfo)
if(MOSK_NCURSESW_LIB)
  set(mosk_wide_curses ${MOSK_NCURSESW_LIB})
  if(MOSK_TINFO_LIB)
    list(APPEND mosk_wide_curses ${MOSK_TINFO_LIB})
  endif()
  set_target_properties(mosk_platform PROPERTIES
    LINK_LIBRARIES "${mosk_wide_curses}"
    INTERFACE_LINK_LIBRARIES "${mosk_wide_curses}")
  target_compile_definitions(mosk_platform PRIVATE MOSK_WIDE_CURSES=1)
endif()

# A small program that opens the console on a real terminal; the terminal
# test drives it through tmux.
if(MOSK_TESTS)
  add_executable(wkit_term_probe ${CMAKE_CURRENT_SOURCE_DIR}/platform/probe/term_probe.cpp)
  target_link_libraries(wkit_term_probe PRIVATE mosk)
  set_target_properties(wkit_term_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # The platform's test program is made after this file is read.
  cmake_language(DEFER CALL add_dependencies platform_tests wkit_term_probe)
endif()

# Pictures are written as PNG files for people to look at (libpng).
find_package(PNG REQUIRED)
target_link_libraries(mosk_platform PUBLIC PNG::PNG)

# Fuzz target of the PCX reader.
mosk_fuzz_targets(platform)
