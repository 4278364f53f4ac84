// Free-text entry.
#include "console/console.h"
#include "console/console_state.h"
#include "platform/keyboard.h"

namespace wk = plat::wk;
using con::g_win;

namespace {
constexpr size_t kMaxText = 60;
}

std::string ask_string(const Lines& block) { return ask_string(block, nullptr); }

std::string ask_string(const Lines& block, bool (*accept)(int key)) {
    con::place_block(block);
    show_prompt("INPUT:");
    std::string text;
    for (;;) {
        const int k = read_key();
        if (k == plat::keys::RETURN) break;
        if (k == plat::keys::BACKSPACE) {
            con::erase_last_typed(text);
            continue;
        }
        // A key that cannot be part of the answer is neither shown nor kept.
        if (k > 255 || text.size() >= kMaxText || (accept && !accept(k))) {
            beep();
            continue;
        }
        text.push_back(static_cast<char>(k));
        input_cursor(static_cast<int>(text.size()) - 1);
        wk::add_ch(g_win.prompt, static_cast<uint8_t>(k));
        wk::refresh(g_win.prompt);
    }
    clear_message();
    clear_prompt();
    return text;
}

std::string ask_string(const std::string& line) { return ask_string(Lines{line}); }
