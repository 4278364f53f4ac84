// The prompt line, the cursor of typed input, the bell and key reading.
#include "console/console.h"
#include "console/console_state.h"
#include "executive/os_misc.h"
#include "platform/keyboard.h"

namespace wk = plat::wk;
using con::g_win;

namespace {
int16_t g_prompt_len = 0;
int g_beeps = 0;
}  // namespace

namespace con {

void write_prompt(std::string_view text, bool discard) {
    if (discard) discard_typeahead();
    g_prompt_len = static_cast<int16_t>(text.size() + 1);
    wk::erase(g_win.prompt);
    set_color(g_win.prompt, high_color());
    put_at(g_win.prompt, 0, 1, text);
    set_color(g_win.prompt, char_color());
    wk::add_ch(g_win.prompt, ' ');
    wk::refresh(g_win.prompt);
}

void set_prompt_len(int16_t len) { g_prompt_len = len; }

void wait_for_return() {
    if (headless()) return;
    while (read_key() != plat::keys::RETURN) beep();
}

Critical::Critical() { enter_critical(); }
Critical::~Critical() { leave_critical(); }

}  // namespace con

void show_prompt(std::string_view text) { con::write_prompt(text, true); }

void clear_prompt() {
    wk::erase(g_win.prompt);
    wk::refresh(g_win.prompt);
}

void input_cursor(int n) {
    wk::move(g_win.prompt, 0, n + g_prompt_len + 1);
    wk::refresh(g_win.prompt);
}

void erase_input_char(int n) {
    if (wk::move(g_win.prompt, 0, n + g_prompt_len + 1) == 0) wk::del_ch(g_win.prompt);
    wk::refresh(g_win.prompt);
}

void con::erase_last_typed(std::string& text) {
    if (text.empty()) {
        beep();
        return;
    }
    text.pop_back();
    erase_input_char(static_cast<int>(text.size()));
}

int16_t prompt_len() { return g_prompt_len; }

void beep() {
    ++g_beeps;
    wk::bell();
}

int beep_count() { return g_beeps; }

int read_key() { return wk::get_ch(g_win.prompt); }

void discard_typeahead() { plat::kbd_flush(); }
