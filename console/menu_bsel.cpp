// Numbered menus, list entry, looping criteria, prompt-line choices and the
// list file.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "console/console.h"
#include "console/console_state.h"
#include "console/menu.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "platform/dos_path.h"
#include "platform/keyboard.h"

namespace wk = plat::wk;
using con::g_win;

namespace {

constexpr int kPage = 30;
constexpr int kUpKey = 10;
constexpr int kDownKey = 12;
constexpr int kLeftKey = 11;
constexpr int kRightKey = 9;
constexpr int kCodeUp = 5;
constexpr int kCodeDown = 6;
constexpr int kCodeLeft = 14;
constexpr int kCodeRight = 11;

// Current choices.
Items g_items;
int g_n = 0;
int g_page = 0;
std::vector<int16_t> g_marked;

MenuHooks g_hooks;
LoopSpec g_stored_loop;

// List state of select_list, kept between calls.
std::string g_list_text;
std::optional<std::string> g_previous;
std::string g_list_sequence;
std::vector<int16_t> g_list_marked;

int16_t fail_mode() { return g_hooks.fail_mode ? g_hooks.fail_mode() : 0; }

bool is_marked(int number) {
    return std::find(g_marked.begin(), g_marked.end(), number) != g_marked.end();
}

// Gives the arrow keys codes for the life of a menu, also when a break
// leaves it.
class ArrowCodes {
public:
    ArrowCodes(int key_a, uint8_t code_a, int key_b, uint8_t code_b) : a_(key_a), b_(key_b) {
        set_key_code(a_, code_a);
        set_key_code(b_, code_b);
    }
    ~ArrowCodes() {
        set_key_code(a_, uint8_t{0});
        set_key_code(b_, uint8_t{0});
    }
    ArrowCodes(const ArrowCodes&) = delete;
    ArrowCodes& operator=(const ArrowCodes&) = delete;

private:
    int a_;
    int b_;
};

void echo_last(const std::string& entry) {
    input_cursor(static_cast<int>(entry.size()) - 1);
    wk::add_ch(g_win.prompt, static_cast<uint8_t>(entry.back()));
    wk::refresh(g_win.prompt);
}

void show_prompt_text(const std::string& text) {
    input_cursor(0);
    wk::add_str(g_win.prompt, text);
    wk::refresh(g_win.prompt);
}

// The menu loop shared by select_item and select_item_looping.
int16_t run_menu(const Items& items, int def, int soft, size_t size, bool star, bool* by_star) {
    for (;;) {
        set_choices(items, {static_cast<int16_t>(def + 1)});
        show_choices(g_page, soft);
        std::string entry;
        show_prompt("ENTER SELECTION NUMBER:");
        const int k = read_selection_key(entry, size, soft);
        if (k == plat::keys::RETURN || (star && k == '*')) {
            if (by_star) *by_star = k == '*';
            if (!entry.empty()) return static_cast<int16_t>(std::stoi(entry) - 1);
            if (def >= 0 && def < g_n) return static_cast<int16_t>(def);
            beep();
        } else if (soft && k == 'E') {
            return 69;
        } else if (k == kCodeUp && def != 0) {
            --def;
        } else if (k == kCodeDown && def + 1 != g_n) {
            ++def;
        } else {
            beep();
        }
    }
}

}  // namespace

namespace con {
void reset_menu_state() {
    g_items.clear();
    g_n = 0;
    g_page = 0;
    g_marked.clear();
}
}  // namespace con

con::MenuChoices con::save_choices() { return {g_items, g_n, g_page, g_marked}; }

void con::restore_choices(const MenuChoices& c) {
    g_items = c.items;
    g_n = c.n;
    g_page = c.page;
    g_marked = c.marked;
}

void set_menu_hooks(const MenuHooks& hooks) { g_hooks = hooks; }
const LoopSpec& last_stored_loop() { return g_stored_loop; }

void set_choices(const Items& items, const std::vector<int16_t>& marked) {
    g_items = items;
    g_n = static_cast<int>(items.size());
    g_marked = marked;
    const int m = marked.empty() ? 0 : marked.front();
    g_page = (m >= 1 && m <= g_n) ? kPage * ((m - 1) / kPage) : 0;
}

int show_page_start() { return g_page; }

void show_choices(int first, int soft) {
    wk::erase(g_win.message);
    int r = g_n - first;
    std::vector<int> cols;
    int rows;
    if (r <= 10) {
        cols = {31};
        rows = r;
    } else if (r <= 20) {
        cols = {17, 41};
        rows = (r + 1) / 2;
    } else {
        r = std::min(r, kPage);
        cols = {5, 29, 53};
        rows = (r + 2) / 3;
    }
    const int top = rows < 10 ? 1 : 0;
    for (int i = 0; i < r && rows > 0; ++i) {
        const int number = first + i + 1;
        const size_t column = static_cast<size_t>(i / rows);
        // A choice stays inside its column (a blank before the next one),
        // and a byte that would move the cursor shows as a mark.
        const int width = column + 1 < cols.size() ? cols[column + 1] - cols[column] - 1
                                                    : wk::cols(g_win.message) - cols[column];
        std::string text = std::to_string(number) + "." + g_items[number - 1];
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        if (static_cast<int>(text.size()) > width) text.resize(static_cast<size_t>(width));
        set_color(g_win.message, is_marked(number) ? high_color() : char_color());
        con::put_at(g_win.message, top + i % rows, cols[column], text);
    }
    set_color(g_win.message, char_color());
    if (g_n > kPage) {
        if (!soft) {
            set_color(g_win.message, high_color());
            con::put_at(g_win.message, 10, 8,
                        "------->PRESS SPACE KEY FOR NEXT PAGE of SELECTIONS<-------");
            set_color(g_win.message, char_color());
        } else if (first == 0) {
            clear_softkey(6);
            set_softkey(7, " SCROLL ", "  DOWN  ", "D");
        } else if (first + kPage >= g_n) {
            clear_softkey(7);
            set_softkey(6, " SCROLL ", "   UP   ", "U");
        } else {
            set_softkey(6, " SCROLL ", "   UP   ", "U");
            set_softkey(7, " SCROLL ", "  DOWN  ", "D");
        }
    }
    wk::refresh(g_win.message);
}

int read_selection_key(std::string& entry, size_t size, int soft) {
    for (;;) {
        const int k = read_key();
        if (k == plat::keys::BACKSPACE) {
            con::erase_last_typed(entry);
        } else if (k == ' ' || k == 'D') {
            if (g_n > kPage && ((k == ' ' && !soft) || (k == 'D' && soft))) {
                g_page += kPage;
                if (g_page >= g_n) g_page = 0;
                show_choices(g_page, soft);
                input_cursor(static_cast<int>(entry.size()));
            } else {
                beep();
            }
        } else if (k == 'U') {
            if (soft && g_n > kPage) {
                g_page = std::max(0, g_page - kPage);
                show_choices(g_page, soft);
                input_cursor(static_cast<int>(entry.size()));
            } else {
                beep();
            }
        } else if (k >= '0' && k <= '9') {
            if (entry.size() + 1 >= size) {
                beep();
                continue;
            }
            entry.push_back(static_cast<char>(k));
            size_t start = entry.size();
            while (start > 0 && std::isdigit(static_cast<unsigned char>(entry[start - 1]))) --start;
            long value = 0;
            for (size_t i = start; i < entry.size() && value <= 100000; ++i)
                value = value * 10 + (entry[i] - '0');
            if (value >= 1 && value <= g_n) {
                echo_last(entry);
            } else {
                entry.pop_back();
                beep();
            }
        } else {
            return k;
        }
    }
}

int16_t select_item(const Items& items, int def, int soft) {
    ArrowCodes arrows(kUpKey, kCodeUp, kDownKey, kCodeDown);
    const int16_t r = run_menu(items, def, soft, 10, false, nullptr);
    clear_message();
    clear_prompt();
    return r;
}

int16_t select_item_looping(const Items& items, int def, LoopSpec* loop) {
    ArrowCodes arrows(kUpKey, kCodeUp, kDownKey, kCodeDown);
    bool by_star = false;
    const int16_t r = run_menu(items, def, 0, 35, true, &by_star);
    if (by_star) {
        const std::string text = ask_looping(35);
        if (loop) parse_looping(text, loop);
    }
    clear_title_and_message();
    clear_prompt();
    return r;
}

std::string ask_looping(size_t size) {
    const int16_t fm = fail_mode();
    auto action_line = [fm](int16_t action, const char* text) {
        return std::string(fm == action ? "*" : " ") + text;
    };
    show_title("\"*\" INDICATES DEFAULT VALUES");
    show_message(Lines{"LOOP COUNT:",
                       "    <integer>  (default = infinite)",
                       "",
                       "ACTION:",
                       action_line(2, "   X      Abort loop"),
                       action_line(1, "   C      Continue (ignore result)"),
                       action_line(0, "   ?      Ask operator what to do"),
                       "",
                       "TEST RESULT:",
                       "    P      Perform ACTION if test passes",
                       "*   F      Perform ACTION if test fails"});
    std::string text;
    show_prompt("ENTER LOOPING SPECIFICATIONS:");
    const std::string_view allowed = "PpFfXxCc?0123456789";
    for (;;) {
        const int k = read_key();
        if (k == plat::keys::RETURN) {
            clear_title();
            break;
        }
        if (k == plat::keys::BACKSPACE) {
            con::erase_last_typed(text);
            continue;
        }
        if (k > 255 || allowed.find(static_cast<char>(k)) == std::string_view::npos) {
            beep();
            continue;
        }
        if (text.size() + 1 >= size) {
            beep();
            continue;
        }
        if (k == '0' && (text.empty() || !std::isdigit(static_cast<unsigned char>(text.back())))) {
            beep();
            continue;
        }
        text.push_back(static_cast<char>(k));
        echo_last(text);
    }
    return text;
}

void parse_looping(std::string_view text, LoopSpec* loop) {
    LoopSpec s;
    s.count = -1;
    s.condition = -1;
    s.action = fail_mode();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        if (c == '?') {
            s.action = 0;
        } else if (c == 'C') {
            s.action = 1;
        } else if (c == 'X') {
            s.action = 2;
        } else if (c == 'F') {
            s.condition = -1;
        } else if (c == 'P') {
            s.condition = 0;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            long v = 0;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
                v = std::min(32767L, v * 10 + (text[i] - '0'));
                ++i;
            }
            --i;
            s.count = static_cast<int16_t>(v);
        }
    }
    if (loop) *loop = s;
}

int16_t list_is_valid(std::string_view text, int n) {
    enum { ITEM, FIRST, DASH, SECOND } state = ITEM;
    long num = 0;
    auto in_range = [&] { return num >= 1 && num <= n; };
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        switch (state) {
            case ITEM:
                if (!digit) return -1;
                num = c - '0';
                state = FIRST;
                break;
            case FIRST:
            case SECOND:
                if (digit) {
                    num = std::min(1000000L, num * 10 + (c - '0'));
                } else if (c == ',') {
                    if (!in_range()) return -1;
                    state = ITEM;
                } else if (c == '-' && state == FIRST) {
                    if (!in_range()) return -1;
                    state = DASH;
                } else {
                    return -1;
                }
                break;
            case DASH:
                if (digit) {
                    num = c - '0';
                    state = SECOND;
                } else if (c == ',') {
                    state = ITEM;
                } else {
                    return -1;
                }
                break;
        }
    }
    if ((state == FIRST || state == SECOND) && !in_range()) return -1;
    return 0;
}

std::vector<int16_t> expand_list(std::string_view text, int n) {
    std::vector<int16_t> out;
    if (list_is_valid(text, n) != 0) return out;
    size_t i = 0;
    auto number = [&](size_t& p) {
        int v = 0;
        while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])))
            v = v * 10 + (text[p++] - '0');
        return v;
    };
    while (i < text.size()) {
        const int a = number(i);
        int b = a;
        if (i < text.size() && text[i] == '-') {
            ++i;
            b = (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ? number(i)
                                                                                        : n;
        }
        const int step = b >= a ? 1 : -1;
        for (int v = a;; v += step) {
            out.push_back(static_cast<int16_t>(v));
            if (v == b) break;
        }
        if (i < text.size() && text[i] == ',') ++i;
    }
    return out;
}

void list_usage_hint() {
    show_title("Enter a comma-separated series of selection numbers.",
               "You may use \"-\" to indicate a range of selections.  E.g.:  1,4-6,8-");
    beep();
}

int16_t recall_list(std::string& out, size_t size) {
    std::FILE* f;
    {
        con::Critical cs;
        f = open_search(kListFile, nullptr, nullptr, nullptr, "r");
    }
    if (!f) {
        show_title("CAN'T OPEN TEST LIST FILE");
        return -1;
    }
    std::string text;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (std::isspace(c)) continue;
        if (text.size() + 1 >= size) {
            show_title("LIST TOO LONG");
            con::Critical cs;
            std::fclose(f);
            out.clear();
            return -1;
        }
        text.push_back(static_cast<char>(c));
    }
    {
        con::Critical cs;
        std::fclose(f);
    }
    if (!text.empty() && list_is_valid(text, g_n) == 0) {
        out = text;
        return 0;
    }
    show_title("INVALID LIST READ:", text.c_str());
    return -1;
}

int16_t save_list(std::string_view text) {
    con::Critical cs;
    std::FILE* f = plat::dos_fopen(kListFile, "w");
    if (!f) {
        show_title("CAN'T OPEN TEST LIST FILE FOR WRITE");
        return -1;
    }
    std::fprintf(f, "%.*s", static_cast<int>(text.size()), text.data());
    if (std::fclose(f) != 0) {
        show_title("CAN'T OPEN TEST LIST FILE FOR WRITE");
        return -1;
    }
    return 0;
}

std::optional<std::string> select_list(const Items& items) {
    {
        con::Critical cs;
        g_list_marked.clear();
    }
    if (g_run.sequence_name != g_list_sequence) {
        g_list_sequence = g_run.sequence_name;
        g_list_text.clear();
        g_previous.reset();
    }
    const int n = static_cast<int>(items.size());
    if (g_previous) g_list_text = *g_previous;
    if (!g_list_text.empty()) {
        if (list_is_valid(g_list_text, n) != 0) {
            // Not a list of these choices (another device's sequence of the
            // same name has fewer tests): it is dropped, also as the default,
            // so that DEFAULT INPUT cannot bring it back.
            g_list_text.clear();
            g_previous.reset();
        } else {
            con::Critical cs;
            g_list_marked = expand_list(g_list_text, n);
        }
    }
    set_choices(items, g_previous ? g_list_marked : std::vector<int16_t>{});
    show_choices(g_page, 0);
    set_softkey(3, "CANCEL,", "END SEQ.", "Q");
    set_softkey(4, " CLEAR", " INPUT", "C");
    set_softkey(7, "  SAVE", "  LIST", "W");
    set_softkey(8, " RECALL", "  LIST", "R");
    if (g_previous) set_softkey(5, "DEFAULT", " INPUT", "X");
    show_prompt("ENTER LIST:");
    show_prompt_text(g_list_text);
    for (;;) {
        const int k = read_selection_key(g_list_text, 55, 0);
        if ((k == plat::keys::RETURN || k == '*') && !g_list_text.empty()) {
            default_softkeys();
            if (k == '*') {
                if (g_hooks.set_help_topic && g_hooks.set_help_topic("Looping Criteria") != 0)
                    system_error();
                const std::string text = ask_looping(35);
                LoopSpec loop;
                parse_looping(text, &loop);
                con::Critical cs;
                g_stored_loop = loop;
                if (g_hooks.store_loop) g_hooks.store_loop(loop);
            }
            clear_prompt();
            g_previous = g_list_text;
            return g_list_text;
        }
        if (k == ',' || k == '-') {
            if (g_list_text.size() >= 54) {
                show_title("LIST IS TOO LONG");
                beep();
            } else {
                g_list_text.push_back(static_cast<char>(k));
                if (list_is_valid(g_list_text, n) != 0) {
                    g_list_text.pop_back();
                    list_usage_hint();
                } else {
                    echo_last(g_list_text);
                }
            }
        } else if (k == 'C') {
            clear_prompt();
            show_prompt("ENTER LIST:");
            g_list_text.clear();
        } else if (k == 'Q') {
            clear_prompt();
            default_softkeys();
            return std::nullopt;
        } else if (k == 'R') {
            std::string recalled;
            if (recall_list(recalled, 55) == 0) {
                clear_prompt();
                show_prompt("ENTER LIST:");
                g_list_text = recalled;
                show_prompt_text(g_list_text);
            }
        } else if (k == 'W') {
            if (g_list_text.empty()) {
                show_title("NO LIST TO WRITE");
            } else if (save_list(g_list_text) == 0) {
                show_title("LIST SAVED");
            }
        } else if (k == 'X') {
            clear_prompt();
            show_prompt("ENTER LIST:");
            g_list_text = g_previous.value_or("");
            show_prompt_text(g_list_text);
        } else {
            list_usage_hint();
        }
        input_cursor(static_cast<int>(g_list_text.size()));
    }
}

int16_t select_inline(std::string_view message, const Items& items, int def) {
    clear_prompt();
    const int n = static_cast<int>(items.size());
    std::vector<std::string> options;
    int total = 0;
    for (int i = 0; i < n; ++i) {
        char num[16];
        std::snprintf(num, sizeof num, " %d)", i + 1);
        options.push_back(num + items[i]);
        total += static_cast<int>(options.back().size());
    }
    if (total > 73) {
        set_color(g_win.prompt, high_color());
        con::put_at(g_win.prompt, 0, 0, " TOTAL LENGTH OF ALL OPTIONS EXCEEDS 73 CHARS,");
        wk::add_str(g_win.prompt, " PRESS RETURN KEY TO CONTINUE");
        set_color(g_win.prompt, char_color());
        wk::refresh(g_win.prompt);
        con::wait_for_return();
        return -1;
    }
    ArrowCodes arrows(kLeftKey, kCodeLeft, kRightKey, kCodeRight);
    // The menu state for read_selection_key: n choices, nothing to page.
    g_n = n;
    g_page = 0;
    for (;;) {
        con::put_at(g_win.prompt, 0, 0, message.substr(0, static_cast<size_t>(73 - total)));
        wk::move(g_win.prompt, 0, 73 - total);
        for (int i = 0; i < n; ++i) {
            set_color(g_win.prompt, i == def ? high_color() : char_color());
            wk::add_str(g_win.prompt, options[i]);
        }
        set_color(g_win.prompt, char_color());
        wk::add_ch(g_win.prompt, ' ');
        con::set_prompt_len(73);
        wk::refresh(g_win.prompt);
        std::string entry;
        const int k = read_selection_key(entry, 10, 0);
        int16_t result = -2;
        if (k == plat::keys::RETURN) {
            if (!entry.empty()) {
                result = static_cast<int16_t>(std::stoi(entry) - 1);
            } else if (def >= 0 && def < n) {
                result = static_cast<int16_t>(def);
            } else {
                beep();
            }
        } else if (k == kCodeLeft && def != 0) {
            --def;
        } else if (k == kCodeRight && def + 1 != n) {
            ++def;
        } else {
            beep();
        }
        clear_prompt();
        if (result != -2) return result;
    }
}
