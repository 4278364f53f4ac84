// The keyboard hook: soft keys and cursor keys deliver single character codes,
// and the HELP and INTERRUPT keys break into whatever is running.
#pragma once

#include <cstdint>

enum KeyHookOp : int {
    KEYHOOK_SET_TABLE = 1,  // the table to use from now on
    KEYHOOK_INSTALL = 2,    // install (once)
    KEYHOOK_REMOVE = 3,     // remove
    KEYHOOK_ENABLE = 4,     // the break keys work
    KEYHOOK_DISABLE = 5,    // the break keys are swallowed
};

// One entry point for the five operations; `table` only for KEYHOOK_SET_TABLE.
void key_hook(int operation, const uint8_t* table = nullptr);

// What HELP does when pressed at a question (the program waiting for a key):
// the handler runs there and the question goes on. Without one, HELP breaks
// in like INTERRUPT and the executive's interrupt menu runs help.
void set_help_handler(void (*handler)());

// The help-key flag: 1 when the last break came from HELP (code 2), 0 when it
// came from INTERRUPT (code 1).
int16_t help_key();
void set_help_key(int16_t value);
