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
