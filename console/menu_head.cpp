// The status header fields.
#include "console/console.h"
#include "console/console_state.h"

namespace wk = plat::wk;
using con::g_win;

namespace {

const char* const kLabels[8] = {"USER NAME: ", "DUT NAME : ", "SEQUENCE : ", "LOOPING  : ",
                                "STATION  : ", "SERIAL # : ", "TEST LIST: ", "TEST NAME: "};

wk::Window* field_window(int field) { return field < 4 ? g_win.head_left : g_win.head_right; }

}  // namespace

void set_head_field(int field, std::string_view text) {
    if (field < 0 || field > 7 || !console_is_open()) return;
    std::string value(text);
    if (value.size() >= 25) value = value.substr(0, 20) + " ...";
    // A control character (a CR or tab from USER or MOSKSTATION) would move
    // the cursor over the field's label: it shows as a blank.
    for (char& c : value)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    wk::Window* w = field_window(field);
    wk::move(w, field % 4, 0);
    wk::add_str(w, kLabels[field]);
    wk::add_str(w, value);
    wk::clear_to_eol(w);
    wk::refresh(w);
}

void clear_head_field(int field) {
    if (field < 0 || field > 7 || !console_is_open()) return;
    wk::Window* w = field_window(field);
    wk::move(w, field % 4, 0);
    wk::clear_to_eol(w);
    wk::refresh(w);
}

void clear_head_fields() {
    for (int f : {0, 1, 2, 4, 5, 7, 6}) set_head_field(f, "");
}
