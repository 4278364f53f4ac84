// Operator texts from the control file: show_cntl_text shows a multi-text
// of the current block to the operator.
//
//   show_cntl_text("CONNECT_PWR", SCOPE_STEP);                  // blocks, each acknowledged
//   show_cntl_text("FAILWARN", SCOPE_TEST + CNTL_TEXT_MESSAGE);  // placed, no wait
#pragma once

#include <cstdint>
#include <string_view>

// Display modes, added to the level (0 test, 1 section, 2 step).
// Blocks cut at empty lines, each shown until RETURN; from a block of more
// than 11 lines on, paged scrolling.
inline constexpr int16_t CNTL_TEXT_BLOCKS = 0;
inline constexpr int16_t CNTL_TEXT_PAGED = 16;    // paged scrolling output
inline constexpr int16_t CNTL_TEXT_SCROLL = 32;   // scrolling output
inline constexpr int16_t CNTL_TEXT_WAIT = 48;     // all lines at once, until RETURN
inline constexpr int16_t CNTL_TEXT_MESSAGE = 64;  // all lines at once, no wait

// The number of lines of the text ("NONE" or "none": 0, nothing shown), or
// -1 when it cannot be read (posted).
int16_t show_cntl_text(std::string_view name, int16_t mode);
