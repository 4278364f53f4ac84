// The window kit: the text windows of the console, as the curses library gave
// them on the PC.
//
// The kit keeps the screen image itself: a 25 x 80 array of cells, each a
// character byte of code page 437 and a PC attribute byte (low four bits
// foreground, bits 4-6 background, bit 7 blink). Windows write into their
// buffers; refreshing a window copies it to the display image. The display
// goes to one of two backends:
//   - the terminal (ncurses): the display image is painted on the real screen;
//   - memory: the display image is all there is; tests read it.
//
// Behaviour of writing: a line feed clears the rest of the line and moves to
// the start of the next; writing past the last column wraps; a tab moves to
// the next multiple of 8; a backspace moves one column left and blanks that
// cell. At the bottom of a window, a window that may scroll scrolls up one
// line; one that may not keeps its cursor on the last line. Written text takes
// the window's current attribute; blank cells made by erasing, clearing or
// scrolling take the blank attribute (what stood on the screen at start).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat::wk {

constexpr int ROWS = 25;
constexpr int COLS = 80;
constexpr uint8_t kBlankAttr = 0x07;

struct Window;

enum class Backend { Auto, Memory, Terminal };

// The backend taken by the next init_screen. Auto: the terminal when standard
// input and standard output are both terminals, else memory.
void select_backend(Backend b);
// The backend in use (Memory or Terminal) while the kit is open.
Backend backend();
// Memory backend only: whether it behaves as a monochrome display.
void set_memory_monochrome(bool mono);

// initscr. 0, or -1 with the reason in init_error() (for instance a terminal
// smaller than 80 x 25). Opening again while open does nothing.
int init_screen();
const std::string& init_error();
bool is_open();
// endwin: gives the terminal back as it was found. Frees every window.
void end_screen();
// Restores the terminal from a signal handler or at exit: only
// async-signal-safe calls (terminal modes and a few escape sequences).
void emergency_restore() noexcept;
// The display cannot show colours.
bool monochrome();

Window* screen_window();
// newwin: a window with a buffer of its own (top-left in screen coordinates).
Window* new_window(int rows, int cols, int top, int left);
// subwin: a window that shares the parent's buffer (screen coordinates).
Window* sub_window(Window* parent, int rows, int cols, int top, int left);

int rows(const Window* w);
int cols(const Window* w);

// box: sides with `vert`, top and bottom rows with `horiz`.
void draw_box(Window* w, uint8_t vert, uint8_t horiz);
void erase(Window* w);
// wrefresh: copies the window to the display and places the cursor there.
void refresh(Window* w);
// wmove: -1 (and no move) when the position lies outside the window.
int move(Window* w, int row, int col);
void add_ch(Window* w, uint8_t ch);
void add_str(Window* w, std::string_view s);
void printw(Window* w, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// wgetch: one key through the keyboard (no echo, Return as 10); checks for a
// break while it waits.
int get_ch(Window* w);
void clear_to_eol(Window* w);
// scroll: up by one line; does nothing unless the window may scroll.
void scroll_up(Window* w);
// wdelch: removes the character under the cursor; the rest of the line moves
// one column left and a blank comes in at the right.
void del_ch(Window* w);
void set_scroll(Window* w, bool on);
bool scroll_allowed(const Window* w);
void set_attr(Window* w, uint8_t attr);
uint8_t attr(const Window* w);
int cur_row(const Window* w);
int cur_col(const Window* w);
// Copies the whole display image to the terminal again.
void repaint();
// Gives the terminal to something else for a while (a picture viewer) and
// takes it back; the display image is painted again on resume.
void suspend();
void resume();
// The cursor is visible.
void show_cursor(bool on);
// The bell: the terminal's own (curses beep) when the screen is on the
// terminal; the memory display only counts it -- nothing goes to standard
// output, which is not the screen there.
void bell();
// Bells rung through the kit since the program started, on either backend.
int bells();

// Everything the kit holds of the screen: every window's cells, cursor,
// attribute and scroll permission, the display image and the cursor. Put
// back, the display shows what it showed when the state was saved (windows
// made since are left as they are).
struct ScreenState;
std::shared_ptr<const ScreenState> save_state();
void restore_state(const ScreenState& state);

// ---- Terminal graphics (the picture display draws on the terminal) ----
struct TermGraphics {
    bool available = false;  // the terminal backend is open and large enough
    bool sixel = false;      // the terminal answered that it shows sixel graphics
    bool unicode = false;    // it shows UTF-8 characters
    int cols = 0;            // its size in cells
    int lines = 0;
    int width_px = 0;        // its text area in pixels; 0 when it does not say
    int height_px = 0;
    int colours = 0;         // 0 (monochrome), 8, 16, 256 or 1 << 24
};
// Asks the terminal once (at the first call) what it can show.
TermGraphics terminal_graphics();
// Writes bytes straight to the terminal over the station's screen, which the
// kit keeps meanwhile; false when the terminal cannot be written.
bool terminal_raw_write(std::string_view bytes);
// The station's screen painted again over whatever was written.
void terminal_raw_end();

// The display image (what the operator sees), for tests and for diagnostics.
uint8_t char_at(int row, int col);
uint8_t attr_at(int row, int col);
// The 80 character bytes of a display row.
std::string row_text(int row);
// Characters of a row from a column on, `len` of them (to the end by default).
std::string text_at(int row, int col, int len = -1);
// All 25 rows, one line each (for messages of failing tests).
std::string screen_dump();
// Where the hardware cursor stands (after the last refresh).
int cursor_row();
int cursor_col();

// Terminal backend mapping (exposed so that it can be checked without a
// terminal): the Unicode character shown for a code page 437 byte, and the
// curses colour numbers and flags shown for a PC attribute.
char32_t cp437_to_unicode(uint8_t ch);
// The code page 437 byte of a character typed on a UTF-8 terminal, or -1 when
// the code page has none (printable ASCII is itself).
int unicode_to_cp437(char32_t cp);
struct TermColour {
    int fg;      // curses colour number 0-7
    int bg;      // curses colour number 0-7
    bool bold;   // bright foreground
    bool blink;
    int pair;    // colour pair used (0 = white on black)
};
TermColour term_colour(uint8_t attr);
// A key read from the terminal as the keyboard's raw key event; -1 drops it.
int terminal_key_to_raw(int curses_key);
// Alt with a key, which a terminal sends as Escape and the key: the
// PC's key without a character for it (Alt-A is kExtended + 30), or -1 when
// the PC had none (the combination is then dropped).
int alt_key_to_raw(int ch);

}  // namespace plat::wk
