// Number entry.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "console/console.h"
#include "console/console_state.h"
#include "platform/keyboard.h"

namespace wk = plat::wk;
using con::g_win;

bool number_text_ok(std::string_view t) {
    if (t == "-" || t == "+" || t == "." || t == "+." || t == "-.") return true;
    size_t dots = 0;
    size_t letters = 0;
    size_t letter_at = std::string_view::npos;
    size_t last_sign = std::string_view::npos;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.') ++dots;
        if (c == 'E' || c == 'e') {
            ++letters;
            letter_at = i;
        }
        if (c == '+' || c == '-') last_sign = i;
    }
    if (dots > 1) return false;
    if (letters > 1) return false;
    if (letters == 1) {
        if (t.size() == 1) return false;
        const std::string exp(t.substr(letter_at + 1));
        if (std::strtol(exp.c_str(), nullptr, 10) >= 38) return false;
    }
    if (last_sign != std::string_view::npos) {
        const size_t start =
            (letter_at != std::string_view::npos && letter_at < last_sign) ? letter_at + 1 : 0;
        if (last_sign != start) return false;
    }
    for (char c : t) {
        if (!(c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e' ||
              std::isdigit(static_cast<unsigned char>(c))))
            return false;
    }
    return true;
}

int16_t ask_number(const std::string& line, float* result) {
    con::place_block(Lines{line});
    show_prompt("INPUT:");
    std::string text;
    double value = 0;
    for (;;) {
        const int k = read_key();
        if (k == plat::keys::BACKSPACE) {
            con::erase_last_typed(text);
        } else if (k == plat::keys::RETURN) {
            bool digit = false;
            for (char c : text) digit = digit || std::isdigit(static_cast<unsigned char>(c));
            value = digit ? std::strtod(text.c_str(), nullptr) : 0;
            // A number beyond the range of the result (39 nines) is refused
            // like a text without digits, instead of handing back infinity.
            if (!digit || std::fabs(value) > std::numeric_limits<float>::max()) {
                beep();
            } else {
                break;
            }
        } else {
            if (k <= 255) text.push_back(static_cast<char>(k));
            if (k <= 255 && text.size() < 40 && number_text_ok(text)) {
                input_cursor(static_cast<int>(text.size()) - 1);
                wk::add_ch(g_win.prompt, static_cast<uint8_t>(k));
            } else {
                if (k <= 255) text.pop_back();
                beep();
            }
        }
        wk::refresh(g_win.prompt);
    }
    clear_message();
    clear_prompt();
    if (result) *result = static_cast<float>(value);
    return 0;
}
