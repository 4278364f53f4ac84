// A message, then a wait for RETURN.
#include "console/console.h"
#include "console/console_state.h"
#include "platform/keyboard.h"

namespace {
constexpr const char* kContinue = "PRESS RETURN KEY TO CONTINUE";
}

int16_t wait_return(const Lines& block, int mode) {
    con::place_block(block);
    if (con::headless()) return plat::keys::RETURN;
    show_prompt(kContinue);
    int key;
    for (;;) {
        key = read_key();
        if (key == plat::keys::RETURN) break;
        if (mode != -1 && key == 4) break;
        beep();
    }
    clear_prompt();
    clear_message();
    return static_cast<int16_t>(key);
}

int16_t wait_return(const std::string& line, int mode) { return wait_return(Lines{line}, mode); }

void show_and_wait(const Lines& block) { wait_return(block, -1); }
void show_and_wait(const std::string& line) { wait_return(Lines{line}, -1); }
