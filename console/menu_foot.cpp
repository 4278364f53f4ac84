// The soft-key bar and the key table.
#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "console/console_state.h"
#include "console/keyasm.h"
#include "console/menu.h"

namespace wk = plat::wk;
using con::g_win;

namespace {

// Twelve entries of scan code, 1 and code byte: F1-F8, cursor right, up,
// left, down; then the end byte.
uint8_t g_table[37] = {59, 1, 0, 60, 1, 0, 61, 1, 0, 62, 1, 0, 63, 1, 0, 64, 1, 0,
                       65, 1, 0, 66, 1, 0, 77, 1, 0, 72, 1, 0, 75, 1, 0, 80, 1, 0, 255};

uint8_t code_of(std::string_view code) {
    return code.empty() ? 0 : static_cast<uint8_t>(code[0]);
}

// A label: its first 8 characters, padded so that no part of an earlier,
// longer label stays behind.
std::string label_text(std::string_view s) {
    std::string t(s.substr(0, 8));
    t.resize(8, ' ');
    return t;
}

}  // namespace

const uint8_t* softkey_table() { return g_table; }

void con::restore_key_table(const uint8_t* table) {
    con::Critical cs;
    std::copy(table, table + sizeof g_table, g_table);
    key_hook(KEYHOOK_SET_TABLE, g_table);
}

uint8_t key_code(int key) {
    if (key < 1 || key > 12) return 0;
    return g_table[(key - 1) * 3 + 2];
}

int16_t set_softkey(int key, std::string_view label1, std::string_view label2, uint8_t code) {
    if (key < 1 || key > 8) return 12;
    con::Critical cs;
    g_table[(key - 1) * 3 + 2] = code;
    if (!g_win.softkeys) return 0;
    wk::set_scroll(g_win.softkeys, false);
    const int col = (key - 1) * 10;
    char name[8];
    std::snprintf(name, sizeof name, " F%d ", key);
    set_color(g_win.softkeys, high_color());
    con::put_at(g_win.softkeys, 0, col + 2, name);
    set_color(g_win.softkeys, char_color());
    con::put_at(g_win.softkeys, 1, col, label_text(label1));
    con::put_at(g_win.softkeys, 2, col, label_text(label2));
    wk::refresh(g_win.softkeys);
    return 0;
}

int16_t set_softkey(int key, std::string_view label1, std::string_view label2,
                    std::string_view code) {
    return set_softkey(key, label1, label2, code_of(code));
}

void clear_softkey(int key) {
    if (key < 1 || key > 8) return;
    con::Critical cs;
    g_table[(key - 1) * 3 + 2] = 0;
    if (!g_win.softkeys) return;
    const int col = (key - 1) * 10;
    for (int r = 0; r < 3; ++r) con::put_at(g_win.softkeys, r, col, "        ");
    wk::refresh(g_win.softkeys);
}

void set_key_code(int key, uint8_t code) {
    if (key < 9 || key > 12) return;
    g_table[(key - 1) * 3 + 2] = code;
}

void set_key_code(int key, std::string_view code) { set_key_code(key, code_of(code)); }

void default_softkeys() {
    key_hook(KEYHOOK_SET_TABLE, g_table);
    for (int k = 1; k <= 8; ++k) clear_softkey(k);
    set_softkey(2, " INTER- ", "  RUPT  ", uint8_t{1});
    set_softkey(1, "  HELP  ", "", uint8_t{2});
}
