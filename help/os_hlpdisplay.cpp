// Help: showing a topic page by page, its pictures, and the viewer's keys.
#include <cstdio>

#include "console/console.h"
#include "console/console_state.h"
#include "console/menu.h"
#include "console/os_display_pcx.h"
#include "executive/os_err.h"
#include "help/help_state.h"
#include "platform/brk.h"

namespace wk = plat::wk;

namespace hlp {

namespace {

// Text is shown in columns 0-75 of the message window; column 75 shows "$"
// when a line goes on past it.
constexpr int kLastColumn = 75;
constexpr int kTab = 8;

enum class Way { Down, Up };

// The rest of a line from `i` holds something to show (a highlight pair shows nothing).
bool more_to_show(const std::string& line, size_t i) {
    for (; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'H') {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// The highlight pairs from `i` to the end of the line, which is not shown
// further: the highlight of the lines below follows the text, not the screen.
void pass_over(const std::string& line, size_t i, bool& high) {
    for (; i < line.size(); ++i)
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'H') high = !high, ++i;
}

void write_line(wk::Window* w, int row, const std::string& line, bool& high) {
    set_color(w, high ? high_color() : char_color());
    int col = 0;
    auto put = [&](uint8_t ch) {
        wk::move(w, row, col);
        wk::add_ch(w, ch);
    };
    // Column 75 shows the mark; the rest of the line is passed over.
    auto cut = [&](size_t rest) {
        col = kLastColumn;
        put('$');
        pass_over(line, rest, high);
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '\\' && i + 1 < line.size() && line[i + 1] == 'H') {
            high = !high;
            set_color(w, high ? high_color() : char_color());
            ++i;
            continue;
        }
        if (c == '\t') {
            const int to = col + kTab;
            // A tab whose blanks would cover column 75 leaves no room for what follows.
            if (to > kLastColumn && more_to_show(line, i + 1)) {
                while (col < kLastColumn) put(' '), ++col;
                cut(i + 1);
                return;
            }
            while (col < to && col <= kLastColumn) put(' '), ++col;
            if (col > kLastColumn) return pass_over(line, i + 1, high);
            continue;
        }
        if (col == kLastColumn && more_to_show(line, i + 1)) {
            cut(i);
            return;
        }
        // A control character would move the cursor: a mark shows it.
        put(c < 0x20 ? '?' : c);
        if (++col > kLastColumn) return pass_over(line, i + 1, high);
    }
}

int16_t io_error() {
    popup_message("FILE I/O ERROR", nullptr);
    post_error("HELP ERROR-> FILE I/O ERROR IN " + g_open.name);
    return -1;
}

// Reads page `index` from its start into the page buffer.
int16_t read_page(size_t index) {
    std::FILE* f = g_open.file;
    if (std::fseek(f, g_open.pages[index].start, SEEK_SET) != 0) return io_error();
    g_open.lines.clear();
    g_open.picture.clear();
    char kind = 't';
    std::string line;
    for (int n = 0; n < kPageLines; ++n) {
        const long at = std::ftell(f);
        if (at < 0) return io_error();
        if (!read_line(f, line)) break;
        if (directive_letter(line) == 'g') {
            if (n > 0) {
                // The picture is a page of its own: this page ends before it.
                if (std::fseek(f, at, SEEK_SET) != 0) return io_error();
                break;
            }
            kind = 'g';
            const auto name = quoted_name(line);
            if (name && !name->empty()) {
                g_open.picture = *name;
            } else {
                popup_message("INVALID GRAPHIC FILE NAME", nullptr);
            }
            break;
        }
        g_open.lines.push_back(line);
    }
    const long after = std::ftell(f);
    if (after < 0) return io_error();
    const int c = std::getc(f);
    g_open.more = c != EOF;
    if (c != EOF) std::ungetc(c, f);
    plat::CriticalGuard cs;
    g_open.pages[index].kind = kind;
    g_open.page = index;
    g_open.next_start = after;
    if (!g_open.more && index + 1 == g_open.pages.size()) g_open.pages.push_back(Page{'t', kEndMark});
    return 0;
}

void show_text_page() {
    wk::Window* w = console_window(ConWin::Message);
    wk::erase(w);
    bool high = false;
    set_color(w, char_color());
    for (size_t row = 0; row < g_open.lines.size(); ++row)
        write_line(w, static_cast<int>(row), g_open.lines[row], high);
    set_color(w, char_color());
    wk::refresh(w);
}

void show_picture_page() {
    if (g_open.picture.empty()) return;  // its name was refused
    std::string path;
    std::FILE* f = open_help_file(g_open.picture, "graphics\\", &path);
    if (!f) {
        system_error();
        show_help_title();
        return;
    }
    std::fclose(f);
    if (show_picture(path) != 0) {
        system_error();
        show_help_title();
    }
}

int16_t page_down() {
    const size_t next = g_open.page + 1;
    if (next < g_open.pages.size()) {
        // The last page again when nothing follows it.
        return read_page(g_open.pages[next].start == kEndMark ? g_open.page : next);
    }
    {
        plat::CriticalGuard cs;
        g_open.pages.push_back(Page{'t', g_open.next_start});
    }
    return read_page(next);
}

int16_t page_up() {
    if (g_open.page == 0) {
        popup_message("HELP ERROR -> INTERNAL FAILURE", nullptr);
        return -1;
    }
    return read_page(g_open.page - 1);
}

// The menu's answer: 69 and 0 end the topic, 1 shows the page again.
int16_t after_menu(int16_t r) {
    if (r == 1) {
        show_help_title();
        if (read_page(g_open.page) != 0) return -1;
        return 2;
    }
    return r;
}

}  // namespace

int16_t page_loop() {
    Way way = Way::Down;
    if (read_page(0) != 0) return -1;
    for (;;) {
        if (g_open.pages[g_open.page].kind == 'g') {
            show_picture_page();
            const bool last = way == Way::Down && !g_open.more;
            const bool first = way == Way::Up && g_open.page == 0;
            if (!last && !first) {
                if ((way == Way::Down ? page_down() : page_up()) != 0) return -1;
                continue;
            }
            show_message(last ? "END OF HELP FILE ENCOUNTERED" : "TOP OF HELP FILE ENCOUNTERED");
        } else {
            show_text_page();
        }
        set_viewer_keys();
        for (bool again = true; again;) {
            again = false;
            const int key = read_key();
            int16_t r = 2;
            switch (key) {
                case 'D':
                    way = Way::Down;
                    if (page_down() != 0) return -1;
                    break;
                case 'U':
                    if (g_open.page == 0) {
                        beep();
                        again = true;
                        break;
                    }
                    way = Way::Up;
                    if (page_up() != 0) return -1;
                    break;
                case 'E': free_open_file(); return 69;
                case 'I':
                    if (!intro_topic() || g_current == intro_topic()) {
                        beep();
                        again = true;
                        break;
                    }
                    g_previous = g_current;
                    g_current = intro_topic();
                    return 0;
                case 'N':
                    if (!g_open.next) {
                        beep();
                        again = true;
                        break;
                    }
                    g_previous = g_current;
                    g_current = lookup(*g_open.next);
                    return 0;
                case 'P':
                    if (!g_previous) {
                        beep();
                        again = true;
                        break;
                    }
                    std::swap(g_current, g_previous);
                    return 0;
                case 'R':
                    if (g_open.related.empty()) {
                        beep();
                        again = true;
                        break;
                    }
                    r = after_menu(related_menu());
                    if (r != 2) return r;
                    break;
                case 'T':
                    r = after_menu(topic_menu());
                    if (r != 2) return r;
                    break;
                default:
                    beep();
                    again = true;
                    break;
            }
        }
    }
}

}  // namespace hlp

using namespace hlp;

int16_t show_topic() {
    if (!g_current) {
        popup_message("SYSTEM ERROR - ENTERED DISPLAYTOPIC WITH", "(NULL) TOPIC");
        post_error("HELP ERROR-> NO HELP TOPIC IS SET");
        return -1;
    }
    free_open_file();
    const std::string name = g_current->file + ".hlp";
    std::string path;
    std::FILE* f = open_help_file(name, "help\\", &path);
    if (!f) {
        const std::string line = "UNABLE TO OPEN " + name + " HELP FILE";
        popup_message(line.c_str(), "");
        return -1;
    }
    {
        plat::CriticalGuard cs;
        g_open.file = f;
        g_open.name = name;
        g_open.path = path;
    }
    if (read_directives() != 0) {
        free_open_file();
        return -1;
    }
    show_help_title();
    const int16_t r = page_loop();
    if (r != 69) free_open_file();
    return r;
}
