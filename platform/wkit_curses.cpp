// The window kit's terminal backend: paints the display image with ncurses and
// reads the terminal's keys for the keyboard.
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keyboard.h"
#include "platform/wkit.h"
#include "platform/wkit_display.h"

#define NCURSES_NOMACROS 1
#ifdef MOSK_WIDE_CURSES
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

namespace plat::wk {

namespace {

// Code page 437 as Unicode.
constexpr char16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// PC colour number (blue = 1, green = 2, red = 4) to curses colour number.
constexpr int kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What the emergency restore writes: leave the alternate screen, normal
// attributes, visible cursor. Built at open, when the terminal is known.
char g_restore_seq[256];
size_t g_restore_len = 0;
termios g_saved_termios;
volatile sig_atomic_t g_termios_saved = 0;
volatile sig_atomic_t g_active = 0;
// The terminal sends UTF-8 (its locale says so).
bool g_utf8_keys = false;
bool g_atexit_done = false;

void append_cap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    if (!s || s == reinterpret_cast<char*>(-1)) return;
    const size_t n = std::strlen(s);
    if (g_restore_len + n >= sizeof g_restore_seq) return;
    std::memcpy(g_restore_seq + g_restore_len, s, n);
    g_restore_len += n;
}

void fatal_signal(int sig) {
    detail::terminal_emergency_restore();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Signals whose default action ends the program: while they still have that
// default, give them a handler that first gives the terminal back. The
// executive's own handlers, installed later, replace these.
void install_fallback_handlers() {
    const int sigs[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    for (int s : sigs) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
            !(old.sa_flags & SA_SIGINFO)) {
            struct sigaction sa {};
            sa.sa_handler = &fatal_signal;
            sigemptyset(&sa.sa_mask);
            sigaction(s, &sa, nullptr);
        }
    }
}

void at_exit_restore() { end_screen(); }

bool utf8_locale() {
    const char* cs = nl_langinfo(CODESET);
    return cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
}

// Line-drawing fallback for a terminal without Unicode.
chtype acs_for(uint8_t ch) {
    switch (ch) {
        case 179: case 186: return ACS_VLINE;
        case 196: case 205: return ACS_HLINE;
        case 218: case 201: case 213: case 214: return ACS_ULCORNER;
        case 191: case 187: case 183: case 184: return ACS_URCORNER;
        case 192: case 200: case 211: case 212: return ACS_LLCORNER;
        case 217: case 188: case 189: case 190: return ACS_LRCORNER;
        case 195: case 204: case 198: case 199: return ACS_LTEE;
        case 180: case 185: case 181: case 182: return ACS_RTEE;
        case 194: case 203: case 209: case 210: return ACS_TTEE;
        case 193: case 202: case 207: case 208: return ACS_BTEE;
        case 197: case 206: case 215: case 216: return ACS_PLUS;
        case 176: case 177: case 178: return ACS_CKBOARD;
        case 219: case 220: case 221: case 222: case 223: return ACS_BLOCK;
        default: return 0;
    }
}

class CursesTerminal;
CursesTerminal* g_terminal = nullptr;

class TerminalKeys : public KeySource {
public:
    int next(bool wait) override;
    bool costly_poll() const override { return true; }
};
TerminalKeys g_keys;

class CursesTerminal : public detail::Terminal {
public:
    CursesTerminal(SCREEN* scr, bool colours, bool unicode)
        : scr_(scr), colours_(colours), unicode_(unicode) {
        g_terminal = this;
    }

    void paint(int r0, int c0, int r1, int c1, int crow, int ccol) override {
        if (raw_) return;  // a picture stands over the screen until raw_end
        if (too_small()) {
            small_notice();
            return;
        }
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) put(r, c);
        place_cursor(crow, ccol);
    }

    void repaint_all(int crow, int ccol) override {
        clearok(curscr, TRUE);
        if (!too_small()) ::erase();  // what lay outside the station's screen
        paint(0, 0, ROWS - 1, COLS - 1, crow, ccol);
    }

    bool monochrome() const override { return !colours_; }

    void show_cursor(bool on) override { curs_set(on ? 1 : 0); }

    void bell() override { ::beep(); }

    void suspend() override {
        def_prog_mode();
        endwin();
    }

    void resume(int crow, int ccol) override {
        reset_prog_mode();
        repaint_all(crow, ccol);
    }

    TermGraphics graphics() override {
        if (!asked_) {
            asked_ = true;
            ask_terminal();
        }
        TermGraphics g = answer_;
        g.available = !too_small();
        g.cols = ::COLS;
        g.lines = ::LINES;
        g.unicode = unicode_;
        g.colours = colour_count();
        winsize ws{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
            g.width_px = ws.ws_xpixel;
            g.height_px = ws.ws_ypixel;
        }
        return g;
    }

    bool raw_write(std::string_view bytes) override {
        if (!raw_) {
            // What curses still holds back goes out first, then the cursor
            // is hidden for as long as the picture stands.
            ::refresh();
            saved_cursor_ = curs_set(0);
            raw_ = true;
        }
        std::fflush(stdout);
        return write_all(bytes);
    }

    void raw_end(int crow, int ccol) override {
        if (!raw_) return;
        raw_ = false;
        // Sixel pixels and changed colours are not curses' cells: the
        // terminal is cleared and every cell painted again.
        write_all("\x1b[0m\x1b[2J");
        if (saved_cursor_ != ERR) curs_set(saved_cursor_);
        repaint_all(crow, ccol);
    }

    void close() override {
        g_active = 0;
        ::erase();
        ::refresh();
        endwin();
        delscreen(scr_);
        if (kbd_source() == &g_keys) kbd_set_source(nullptr);
        g_terminal = nullptr;
    }

private:
    // The terminal was made smaller than the station's screen while the
    // program runs: a clipped screen could hide the question being asked,
    // so a notice stands in its place until the terminal is large again
    // (the display image keeps everything meanwhile).
    static bool too_small() { return ::LINES < ROWS || ::COLS < plat::wk::COLS; }
    void small_notice() {
        ::erase();
        char size[80];
        std::snprintf(size, sizeof size, "This terminal has %d columns and %d lines.", ::COLS,
                      ::LINES);
        char need[80];
        std::snprintf(need, sizeof need, "The station's screen needs %d columns and %d lines.",
                      plat::wk::COLS, ROWS);
        const char* lines[] = {need, size, "Make the terminal larger to go on."};
        for (int i = 0; i < 3; ++i) mvwaddstr(stdscr, i, 0, lines[i]);
        ::refresh();
    }

    void place_cursor(int crow, int ccol) {
        wmove(stdscr, crow, ccol);
        ::refresh();
    }

    attr_t attrs_for(uint8_t a, short& pair) const {
        const TermColour tc = term_colour(a);
        attr_t at = A_NORMAL;
        pair = 0;
        if (colours_) {
            if (tc.pair < COLOR_PAIRS) {
                pair = static_cast<short>(tc.pair);
            } else if (tc.bg != COLOR_BLACK) {
                at |= A_REVERSE;
            }
        } else if ((a & 0x70) != 0) {
            at |= A_REVERSE;  // a monochrome display shows a light background as reverse
        }
        if (tc.bold) at |= A_BOLD;
        if (tc.blink) at |= A_BLINK;
        return at;
    }

    void put(int r, int c) {
        const detail::Cell& cell = detail::g_display[r][c];
        short pair = 0;
        const attr_t at = attrs_for(cell.attr, pair);
#ifdef MOSK_WIDE_CURSES
        if (unicode_) {
            wchar_t wc[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), 0};
            cchar_t cc;
            setcchar(&cc, wc, at, pair, nullptr);
            mvwadd_wch(stdscr, r, c, &cc);
            return;
        }
#endif
        chtype ch = acs_for(cell.ch);
        if (ch == 0) ch = (cell.ch >= 32 && cell.ch < 127) ? cell.ch : (cell.ch == 0 ? ' ' : '?');
        mvwaddch(stdscr, r, c, ch | at | COLOR_PAIR(pair));
    }

    static bool write_all(std::string_view bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    int colour_count() const {
        if (!colours_) return 0;
        const char* ct = std::getenv("COLORTERM");
        if (ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0))
            return 1 << 24;
        const int n = tigetnum(const_cast<char*>("colors"));
        if (n >= 256) return 256;
        if (n >= 16) return 16;
        return 8;
    }

    // Asks the terminal for its device attributes (a terminal that shows
    // sixel graphics names attribute 4) and the size of its text area in
    // pixels. The answers come in on the keyboard; what came with them that
    // is not part of an answer is given back to the keys.
    void ask_terminal() {
        if (!write_all("\x1b[14t\x1b[c")) return;
        std::string in;
        std::string others;
        bool done = false;
        for (int waited = 0; !done && waited < 500;) {
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                waited += 50;
                continue;
            }
            char buf[256];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) break;
            in.append(buf, static_cast<size_t>(n));
            for (;;) {
                const size_t esc = in.find("\x1b[");
                if (esc == std::string::npos) {
                    if (!in.empty() && in.back() != '\x1b') {
                        others += in;
                        in.clear();
                    }
                    break;
                }
                others += in.substr(0, esc);
                in.erase(0, esc);
                size_t end = 2;
                while (end < in.size() && !(in[end] >= 0x40 && in[end] <= 0x7e)) ++end;
                if (end >= in.size()) break;  // the rest of it is still coming
                const std::string seq = in.substr(0, end + 1);
                in.erase(0, end + 1);
                if (seq.size() > 3 && seq[2] == '?' && seq.back() == 'c') {
                    // "ESC [ ? 62 ; 4 ; 22 c": attribute 4 is sixel graphics.
                    std::string params = ";" + seq.substr(3, seq.size() - 4) + ";";
                    answer_.sixel = params.find(";4;") != std::string::npos;
                    done = true;
                } else if (seq.back() == 't') {
                    int kind = 0, h = 0, w = 0;
                    if (std::sscanf(seq.c_str() + 2, "%d;%d;%d", &kind, &h, &w) == 3 && kind == 4 &&
                        h > 0 && w > 0) {
                        answer_.height_px = h;
                        answer_.width_px = w;
                    }
                } else {
                    others += seq;
                }
            }
        }
        others += in;
        for (size_t i = others.size(); i-- > 0;) ungetch(static_cast<unsigned char>(others[i]));
    }

    SCREEN* scr_;
    bool colours_;
    bool unicode_;
    bool asked_ = false;
    TermGraphics answer_;
    bool raw_ = false;
    int saved_cursor_ = ERR;
};

bool terminal_gone() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// After Escape and `intro` ('[' or 'O'): reads the rest of a control sequence
// that is already there. False when nothing follows (Alt-[ or Alt-O).
bool unknown_sequence(int intro) {
    wtimeout(stdscr, 0);
    int c = wgetch(stdscr);
    if (c == ERR) return false;
    if (intro == 'O') return true;  // one character after the introducer
    // Parameters and intermediates, then one final character.
    for (int n = 0; n < 32 && c != ERR && !(c >= 0x40 && c <= 0x7e); ++n) c = wgetch(stdscr);
    return true;
}

// After the first byte of a UTF-8 character: reads the rest, which comes
// with it, and gives the code page 437 byte, or -1.
int read_utf8_rest(int lead) {
    int more;
    char32_t cp;
    if (lead >= 0xc2 && lead <= 0xdf) {
        more = 1;
        cp = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        more = 2;
        cp = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        more = 3;
        cp = lead & 0x07;
    } else {
        return -1;  // a stray continuation byte or a byte UTF-8 never uses
    }
    wtimeout(stdscr, 0);
    for (int i = 0; i < more; ++i) {
        const int c = wgetch(stdscr);
        if (c == ERR) return -1;
        if (c < 0x80 || c > 0xbf) {
            ungetch(c);  // not part of this character: the next key
            return -1;
        }
        cp = (cp << 6) | static_cast<char32_t>(c & 0x3f);
    }
    return unicode_to_cp437(cp);
}

int TerminalKeys::next(bool wait) {
    if (!g_terminal) return -1;
    wtimeout(stdscr, wait ? 50 : 0);
    for (;;) {
        const int k = wgetch(stdscr);
        if (k == ERR) {
            // A terminal that has gone away (closed without a hang-up signal)
            // makes every read fail at once; the program must end rather
            // than spin on it.
            if (wait && terminal_gone()) key_source_ended("the terminal has gone away", false);
            return -1;
        }
        if (k == KEY_RESIZE) {
            repaint();
            if (!wait) continue;
            return -1;
        }
        if (::LINES < ROWS || ::COLS < plat::wk::COLS) {
            // The notice stands in place of the screen: a key typed now
            // would answer a question nobody can see, so it is dropped.
            if (!wait) continue;
            return -1;
        }
        if (k == keys::ESCAPE) {
            // A terminal sends Alt and a key as Escape followed at once by
            // that key; the PC gave such a combination as one key without a
            // character. Escape alone has nothing right behind it.
            wtimeout(stdscr, 0);
            const int next = wgetch(stdscr);
            wtimeout(stdscr, wait ? 50 : 0);
            if (next != ERR) {
                if ((next == '[' || next == 'O') && unknown_sequence(next)) {
                    // A key the terminal description does not name (Ctrl
                    // with a cursor key, say): dropped whole, not typed as
                    // the characters of its sequence.
                    wtimeout(stdscr, wait ? 50 : 0);
                    if (!wait) continue;
                    return -1;
                }
                const int alt = alt_key_to_raw(next);
                if (alt >= 0) return alt;
                if (next > 32 && next < 127) {
                    if (!wait) continue;
                    return -1;
                }
                ungetch(next);
            }
            return keys::ESCAPE;
        }
        if (g_utf8_keys && k >= 0x80 && k <= 0xff) {
            // A character outside ASCII comes as several bytes; it is one
            // key, the code page 437 character for it, or none when the
            // code page has no such character.
            const int ch = read_utf8_rest(k);
            wtimeout(stdscr, wait ? 50 : 0);
            if (ch >= 0) return ch;
            if (!wait) continue;
            return -1;
        }
        const int raw = terminal_key_to_raw(k);
        if (raw >= 0) return raw;
        if (!wait) continue;
        return -1;
    }
}

}  // namespace

char32_t cp437_to_unicode(uint8_t ch) { return kCp437[ch]; }

int unicode_to_cp437(char32_t cp) {
    if (cp >= 0x20 && cp < 0x7f) return static_cast<int>(cp);
    for (int i = 0x80; i < 0x100; ++i)
        if (kCp437[i] == cp) return i;
    return -1;
}

TermColour term_colour(uint8_t attr) {
    TermColour t;
    t.fg = kPcToCurses[attr & 7];
    t.bg = kPcToCurses[(attr >> 4) & 7];
    t.bold = (attr & 0x08) != 0;
    t.blink = (attr & 0x80) != 0;
    // Pair numbers run so that white on black, the terminal's own colours, is
    // pair 0 and the other 63 combinations are 1-63.
    t.pair = t.bg * 8 + (7 - t.fg);
    return t;
}

int terminal_key_to_raw(int k) {
    if (k == '\r' || k == '\n' || k == KEY_ENTER) return keys::RETURN;
    if (k == KEY_BACKSPACE || k == 127 || k == 8) return keys::BACKSPACE;
    for (int n = 1; n <= 10; ++n)
        if (k == KEY_F(n)) return kExtended + 58 + n;  // F1-F10: scan codes 59-68
    switch (k) {
        case KEY_F(11): return kExtended + 133;
        case KEY_F(12): return kExtended + 134;
        case KEY_UP: return keys::UP;
        case KEY_DOWN: return keys::DOWN;
        case KEY_LEFT: return keys::LEFT;
        case KEY_RIGHT: return keys::RIGHT;
        case KEY_HOME: return keys::HOME;
        case KEY_END: return keys::END;
        case KEY_PPAGE: return keys::PAGE_UP;
        case KEY_NPAGE: return keys::PAGE_DOWN;
        case KEY_IC: return keys::INSERT;
        case KEY_DC: return keys::DELETE;
        default: break;
    }
    if (k >= 0 && k <= 255) return k;
    return -1;
}

int alt_key_to_raw(int ch) {
    // PC scan codes of the letter rows, and of Alt with the top row.
    static constexpr char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    if (ch >= 'A' && ch <= 'Z') ch += 'a' - 'A';
    if (ch >= 'a' && ch <= 'z') {
        for (int i = 0; i < static_cast<int>(sizeof kRows) - 1; ++i)
            if (kRows[i] == ch) return kExtended + 16 + i;
    }
    if (ch >= '1' && ch <= '9') return kExtended + 120 + (ch - '1');
    if (ch == '0') return kExtended + 129;
    if (ch == '-') return kExtended + 130;
    if (ch == '=') return kExtended + 131;
    if (ch == ' ') return ' ';  // Alt with the space bar gave a blank
    if (ch == '\r' || ch == '\n') return kExtended + 28;
    if (ch == 127 || ch == 8) return kExtended + 14;
    if (ch == '\t') return kExtended + 165;
    return -1;
}

namespace detail {

std::unique_ptr<Terminal> open_terminal(std::string& error) {
    if (tcgetattr(STDIN_FILENO, &g_saved_termios) == 0) g_termios_saved = 1;
    // The executive decides what Ctrl-C and the ending signals do; curses
    // must not take them over.
    const int keep[] = {SIGINT, SIGQUIT, SIGTERM};
    struct sigaction saved[3];
    for (int i = 0; i < 3; ++i) sigaction(keep[i], nullptr, &saved[i]);

    std::setlocale(LC_CTYPE, "");
    const bool unicode = utf8_locale();
    set_escdelay(25);
    SCREEN* scr = newterm(nullptr, stdout, stdin);
    for (int i = 0; i < 3; ++i) sigaction(keep[i], &saved[i], nullptr);
    if (!scr) {
        error = "cannot use this terminal (TERM=" +
                std::string(std::getenv("TERM") ? std::getenv("TERM") : "") + ")";
        return nullptr;
    }
    set_term(scr);
    // A terminal that cannot move its cursor (TERM=dumb, a printing
    // terminal) would show the screen as one long stream of characters.
    const char* cup = tigetstr(const_cast<char*>("cup"));
    if (!cup || cup == reinterpret_cast<const char*>(-1)) {
        error = "cannot use this terminal (TERM=" +
                std::string(std::getenv("TERM") ? std::getenv("TERM") : "") +
                "): it cannot move its cursor";
        endwin();
        delscreen(scr);
        return nullptr;
    }
    if (::LINES < ROWS || ::COLS < plat::wk::COLS) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "the station's screen needs a terminal of at least %d columns and %d "
                      "lines; this one has %d columns and %d lines",
                      plat::wk::COLS, ROWS, ::COLS, ::LINES);
        error = buf;
        endwin();
        delscreen(scr);
        return nullptr;
    }
    cbreak();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    bool colours = has_colors();
    if (colours) {
        start_color();
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        for (int p = 1; p < 64 && p < COLOR_PAIRS; ++p)
            init_pair(static_cast<short>(p), static_cast<short>(7 - p % 8),
                      static_cast<short>(p / 8));
    }
    g_restore_len = 0;
    append_cap("rmcup");
    append_cap("sgr0");
    append_cap("cnorm");
    g_active = 1;
    install_fallback_handlers();
    if (!g_atexit_done) {
        g_atexit_done = true;
        std::atexit(&at_exit_restore);
    }
    kbd_set_source(&g_keys);
    g_utf8_keys = unicode;
    return std::make_unique<CursesTerminal>(scr, colours, unicode);
}

void terminal_emergency_restore() noexcept {
    if (!g_active) return;
    g_active = 0;
    if (g_restore_len) {
        ssize_t r = ::write(STDOUT_FILENO, g_restore_seq, g_restore_len);
        (void)r;
    }
    if (g_termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_termios);
}

}  // namespace detail

}  // namespace plat::wk
