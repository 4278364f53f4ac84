#include "platform/wkit.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/keyboard.h"
#include "platform/wkit_display.h"

namespace plat::wk {

using detail::Cell;

struct Window {
    int rows = 0;
    int cols = 0;
    int top = 0;   // screen coordinates of cell (0, 0)
    int left = 0;
    Cell* origin = nullptr;  // cell (0, 0) in the buffer
    int stride = 0;          // cells per buffer row
    std::vector<Cell> own;   // the buffer of a window made by new_window
    int cy = 0;
    int cx = 0;
    uint8_t attr = kBlankAttr;
    bool scroll = false;

    Cell& at(int r, int c) { return origin[r * stride + c]; }
};

namespace detail {
Cell g_display[ROWS][COLS];
}

namespace {

Backend g_wanted = Backend::Auto;
Backend g_backend = Backend::Memory;
bool g_open = false;
bool g_memory_mono = false;
std::string g_error;
std::vector<std::unique_ptr<Window>> g_windows;
Window* g_screen = nullptr;
std::unique_ptr<detail::Terminal> g_term;
int g_cursor_row = 0;
int g_cursor_col = 0;
int g_bells = 0;

void blank_cell(Cell& c) {
    c.ch = ' ';
    c.attr = kBlankAttr;
}

void clear_display() {
    for (auto& row : detail::g_display)
        for (auto& c : row) blank_cell(c);
}

void scroll_window(Window* w) {
    for (int r = 0; r + 1 < w->rows; ++r)
        for (int c = 0; c < w->cols; ++c) w->at(r, c) = w->at(r + 1, c);
    for (int c = 0; c < w->cols; ++c) blank_cell(w->at(w->rows - 1, c));
}

// Moves the cursor to the start of the next line (scrolling when allowed).
void next_line(Window* w) {
    w->cx = 0;
    if (w->cy + 1 < w->rows) {
        ++w->cy;
    } else if (w->scroll) {
        scroll_window(w);
    } else {
        w->cx = w->cols - 1;  // stays on the last line
    }
}

void clear_eol(Window* w) {
    for (int c = w->cx; c < w->cols; ++c) blank_cell(w->at(w->cy, c));
}

}  // namespace

void select_backend(Backend b) { g_wanted = b; }
Backend backend() { return g_backend; }
void set_memory_monochrome(bool mono) { g_memory_mono = mono; }

int init_screen() {
    if (g_open) return 0;
    g_error.clear();
    Backend b = g_wanted;
    if (b == Backend::Auto) {
        const bool keys_from_terminal = isatty(STDIN_FILENO);
        const bool screen_on_terminal = isatty(STDOUT_FILENO);
        // Keys from the terminal with the screen going elsewhere would leave
        // the operator answering prompts nobody can see, the terminal
        // echoing the keys and sending function keys as characters.
        if (keys_from_terminal && !screen_on_terminal) {
            g_error =
                "the station's screen needs a terminal, but standard output is not one "
                "(keys can be given on standard input instead)";
            return -1;
        }
        b = keys_from_terminal ? Backend::Terminal : Backend::Memory;
    }
    clear_display();
    if (b == Backend::Terminal) {
        g_term = detail::open_terminal(g_error);
        if (!g_term) return -1;
    } else if (!kbd_source()) {
        kbd_use_stream();
    }
    g_backend = b;
    auto scr = std::make_unique<Window>();
    scr->rows = ROWS;
    scr->cols = COLS;
    scr->own.assign(ROWS * COLS, Cell{});
    scr->origin = scr->own.data();
    scr->stride = COLS;
    g_screen = scr.get();
    g_windows.push_back(std::move(scr));
    g_cursor_row = g_cursor_col = 0;
    g_open = true;
    return 0;
}

const std::string& init_error() { return g_error; }
bool is_open() { return g_open; }

void end_screen() {
    if (!g_open) return;
    if (g_term) {
        g_term->close();
        g_term.reset();
    }
    g_windows.clear();
    g_screen = nullptr;
    g_open = false;
}

void emergency_restore() noexcept { detail::terminal_emergency_restore(); }

bool monochrome() {
    if (g_term) return g_term->monochrome();
    return g_memory_mono;
}

Window* screen_window() { return g_screen; }

Window* new_window(int rows, int cols, int top, int left) {
    if (!g_open || rows <= 0 || cols <= 0 || top < 0 || left < 0 || top + rows > ROWS ||
        left + cols > COLS)
        return nullptr;
    auto w = std::make_unique<Window>();
    w->rows = rows;
    w->cols = cols;
    w->top = top;
    w->left = left;
    w->own.assign(static_cast<size_t>(rows) * cols, Cell{});
    w->origin = w->own.data();
    w->stride = cols;
    Window* p = w.get();
    g_windows.push_back(std::move(w));
    return p;
}

Window* sub_window(Window* parent, int rows, int cols, int top, int left) {
    if (!parent || rows <= 0 || cols <= 0 || top < parent->top || left < parent->left ||
        top + rows > parent->top + parent->rows || left + cols > parent->left + parent->cols)
        return nullptr;
    auto w = std::make_unique<Window>();
    w->rows = rows;
    w->cols = cols;
    w->top = top;
    w->left = left;
    w->stride = parent->stride;
    w->origin = &parent->at(top - parent->top, left - parent->left);
    Window* p = w.get();
    g_windows.push_back(std::move(w));
    return p;
}

int rows(const Window* w) { return w ? w->rows : 0; }
int cols(const Window* w) { return w ? w->cols : 0; }

void draw_box(Window* w, uint8_t vert, uint8_t horiz) {
    if (!w) return;
    for (int r = 0; r < w->rows; ++r) {
        w->at(r, 0) = Cell{vert, w->attr};
        w->at(r, w->cols - 1) = Cell{vert, w->attr};
    }
    for (int c = 0; c < w->cols; ++c) {
        w->at(0, c) = Cell{horiz, w->attr};
        w->at(w->rows - 1, c) = Cell{horiz, w->attr};
    }
}

void erase(Window* w) {
    if (!w) return;
    for (int r = 0; r < w->rows; ++r)
        for (int c = 0; c < w->cols; ++c) blank_cell(w->at(r, c));
    w->cy = w->cx = 0;
}

void refresh(Window* w) {
    if (!w) return;
    for (int r = 0; r < w->rows; ++r)
        for (int c = 0; c < w->cols; ++c) detail::g_display[w->top + r][w->left + c] = w->at(r, c);
    g_cursor_row = w->top + w->cy;
    g_cursor_col = w->left + w->cx;
    if (g_term)
        g_term->paint(w->top, w->left, w->top + w->rows - 1, w->left + w->cols - 1, g_cursor_row,
                      g_cursor_col);
}

int move(Window* w, int row, int col) {
    if (!w || row < 0 || col < 0 || row >= w->rows || col >= w->cols) return -1;
    w->cy = row;
    w->cx = col;
    return 0;
}

void add_ch(Window* w, uint8_t ch) {
    if (!w) return;
    switch (ch) {
        case '\n':
            clear_eol(w);
            next_line(w);
            return;
        case '\t': {
            const int to = std::min((w->cx / 8 + 1) * 8, w->cols);
            while (w->cx < to) {
                w->at(w->cy, w->cx) = Cell{' ', w->attr};
                ++w->cx;
            }
            if (w->cx >= w->cols) next_line(w);
            return;
        }
        case '\b':
            if (w->cx > 0) --w->cx;
            blank_cell(w->at(w->cy, w->cx));
            return;
        case '\r':
            w->cx = 0;
            return;
        default:
            break;
    }
    w->at(w->cy, w->cx) = Cell{ch, w->attr};
    if (++w->cx >= w->cols) {
        if (w->cy + 1 < w->rows || w->scroll) {
            next_line(w);
        } else {
            w->cx = w->cols - 1;  // the last cell: the cursor stays on it
        }
    }
}

void add_str(Window* w, std::string_view s) {
    for (char c : s) add_ch(w, static_cast<uint8_t>(c));
}

void printw(Window* w, const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n > 0) add_str(w, std::string_view(buf, std::min<size_t>(n, sizeof buf - 1)));
}

int get_ch(Window* w) {
    if (w && g_term) {
        g_cursor_row = w->top + w->cy;
        g_cursor_col = w->left + w->cx;
        g_term->paint(g_cursor_row, g_cursor_col, g_cursor_row, g_cursor_col, g_cursor_row,
                      g_cursor_col);
    }
    return kbd_read();
}

void clear_to_eol(Window* w) {
    if (w) clear_eol(w);
}

void scroll_up(Window* w) {
    if (w && w->scroll) scroll_window(w);
}

void del_ch(Window* w) {
    if (!w) return;
    for (int c = w->cx; c + 1 < w->cols; ++c) w->at(w->cy, c) = w->at(w->cy, c + 1);
    blank_cell(w->at(w->cy, w->cols - 1));
}

void set_scroll(Window* w, bool on) {
    if (w) w->scroll = on;
}
bool scroll_allowed(const Window* w) { return w && w->scroll; }
void set_attr(Window* w, uint8_t attr) {
    if (w) w->attr = attr;
}
uint8_t attr(const Window* w) { return w ? w->attr : kBlankAttr; }
int cur_row(const Window* w) { return w ? w->cy : 0; }
int cur_col(const Window* w) { return w ? w->cx : 0; }

void repaint() {
    if (g_term) g_term->repaint_all(g_cursor_row, g_cursor_col);
}

void suspend() {
    if (g_term) g_term->suspend();
}

void resume() {
    if (g_term) g_term->resume(g_cursor_row, g_cursor_col);
}

std::string screen_dump() {
    std::string s;
    for (int r = 0; r < ROWS; ++r) {
        s += row_text(r);
        s += '\n';
    }
    return s;
}

void show_cursor(bool on) {
    if (g_term) g_term->show_cursor(on);
}

void bell() {
    ++g_bells;
    if (g_term) g_term->bell();
}

int bells() { return g_bells; }

struct ScreenState {
    struct Saved {
        const Window* window;
        std::vector<Cell> cells;  // row by row, rows x cols
        int cy, cx;
        uint8_t attr;
        bool scroll;
    };
    std::vector<Saved> windows;
    std::vector<Cell> display;
    int cursor_row = 0;
    int cursor_col = 0;
};

std::shared_ptr<const ScreenState> save_state() {
    auto st = std::make_shared<ScreenState>();
    for (const auto& w : g_windows) {
        ScreenState::Saved s{w.get(), {}, w->cy, w->cx, w->attr, w->scroll};
        s.cells.reserve(static_cast<size_t>(w->rows) * w->cols);
        for (int r = 0; r < w->rows; ++r)
            for (int c = 0; c < w->cols; ++c) s.cells.push_back(w->at(r, c));
        st->windows.push_back(std::move(s));
    }
    st->display.assign(&detail::g_display[0][0], &detail::g_display[0][0] + ROWS * COLS);
    st->cursor_row = g_cursor_row;
    st->cursor_col = g_cursor_col;
    return st;
}

void restore_state(const ScreenState& st) {
    for (const auto& s : st.windows) {
        auto it = std::find_if(g_windows.begin(), g_windows.end(),
                               [&](const auto& w) { return w.get() == s.window; });
        if (it == g_windows.end()) continue;  // gone since
        Window* w = it->get();
        size_t i = 0;
        for (int r = 0; r < w->rows; ++r)
            for (int c = 0; c < w->cols; ++c) w->at(r, c) = s.cells[i++];
        w->cy = s.cy;
        w->cx = s.cx;
        w->attr = s.attr;
        w->scroll = s.scroll;
    }
    std::copy(st.display.begin(), st.display.end(), &detail::g_display[0][0]);
    g_cursor_row = st.cursor_row;
    g_cursor_col = st.cursor_col;
    if (g_term) g_term->repaint_all(g_cursor_row, g_cursor_col);
}

TermGraphics terminal_graphics() {
    if (!g_term) return {};
    return g_term->graphics();
}

bool terminal_raw_write(std::string_view bytes) { return g_term && g_term->raw_write(bytes); }

void terminal_raw_end() {
    if (g_term) g_term->raw_end(g_cursor_row, g_cursor_col);
}

uint8_t char_at(int row, int col) {
    if (row < 0 || row >= ROWS || col < 0 || col >= COLS) return 0;
    return detail::g_display[row][col].ch;
}

uint8_t attr_at(int row, int col) {
    if (row < 0 || row >= ROWS || col < 0 || col >= COLS) return 0;
    return detail::g_display[row][col].attr;
}

std::string row_text(int row) { return text_at(row, 0, COLS); }

std::string text_at(int row, int col, int len) {
    std::string s;
    if (row < 0 || row >= ROWS || col < 0) return s;
    const int end = len < 0 ? COLS : std::min(COLS, col + len);
    for (int c = col; c < end; ++c) s.push_back(static_cast<char>(detail::g_display[row][c].ch));
    return s;
}

int cursor_row() { return g_cursor_row; }
int cursor_col() { return g_cursor_col; }

}  // namespace plat::wk
