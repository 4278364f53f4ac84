// Inside the console: the windows and the state shared by its modules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/menu.h"
#include "platform/wkit.h"

namespace con {

struct Windows {
    plat::wk::Window* screen = nullptr;
    plat::wk::Window* head_left = nullptr;
    plat::wk::Window* head_right = nullptr;
    plat::wk::Window* title = nullptr;
    plat::wk::Window* message = nullptr;
    plat::wk::Window* prompt = nullptr;
    plat::wk::Window* softkeys = nullptr;
    plat::wk::Window* popup = nullptr;
};
extern Windows g_win;

// Without an open console (before console_open, after console_close) there
// is no screen: messages go to standard error and waits for RETURN end at once.
bool headless();
void print_headless(const Lines& block);

// Places a block in the message window (first step of several operations).
void place_block(const Lines& block);
// Writes the prompt; with `discard` false the typeahead is kept.
void write_prompt(std::string_view text, bool discard);
void set_prompt_len(int16_t len);
// Reads keys until RETURN, beeping on every other key.
void wait_for_return();
// Backspace in an entry on the prompt line: removes the last character typed
// and its echo, or beeps when nothing is typed.
void erase_last_typed(std::string& text);
// Writes `text` at (row, col) of a window.
void put_at(plat::wk::Window* w, int row, int col, std::string_view text);
// Forgets the gauge and the pop-up box (the console is closed).
void reset_gauge_state();
void forget_popup();
void reset_menu_state();

// The current choices of the menus (kept while something else uses a menu).
struct MenuChoices {
    Items items;
    int n = 0;
    int page = 0;
    std::vector<int16_t> marked;
};
MenuChoices save_choices();
void restore_choices(const MenuChoices& c);
// The codes of the key table (the 37 bytes), to put back.
void restore_key_table(const uint8_t* table);

// Opens a critical section for the lifetime of the guard.
class Critical {
public:
    Critical();
    ~Critical();
    Critical(const Critical&) = delete;
    Critical& operator=(const Critical&) = delete;
};

}  // namespace con
