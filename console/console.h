// The operator console: the fixed 25 x 80 screen, its windows and colours,
// messages, prompts, entry of text and numbers, boxes, scrolling output, the
// adjustment gauge and the status header fields.
//
// Screen layout (rows, columns, top-left):
//   header left 4 x 36 at (1, 3), header right 4 x 36 at (1, 41),
//   title 2 x 78 at (6, 1), message 11 x 78 at (8, 1), prompt 1 x 78 at (19, 1),
//   soft-key bar 3 x 78 at (21, 1); the pop-up box 4 x 60 at (10, 10) is a
//   window of its own. Menus and soft keys: console/menu.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wkit.h"

// A block of message lines.
using Lines = std::vector<std::string>;

// ---- Screen and windows (menu_init) ----

// Builds the screen: colours, window kit, windows, frame, header fields,
// default soft keys. The window kit's backend is the terminal when standard
// input and output are terminals, else memory (see console_use_memory).
// A terminal smaller than 80 x 25 ends the program with a message saying
// what is needed. Opening an open console does nothing.
int16_t console_open();
// Erases the screen, gives the terminal back and removes the keyboard hook.
int16_t console_close();
bool console_is_open();
// Gives the terminal back from a signal handler (async-signal-safe); the
// program is not expected to write to the console afterwards.
void console_emergency_restore() noexcept;
// For tests and non-interactive runs: the next console_open uses the
// in-memory screen (monochrome or colour) with keys from a script. Returns
// the script to fill.
namespace plat {
class ScriptedKeys;
}
plat::ScriptedKeys& console_use_memory(bool monochrome = false);

enum class ConWin { Screen, HeadLeft, HeadRight, Title, Message, Prompt, Softkeys, Popup };
// The kit window of a console area (nullptr before console_open; the pop-up
// box only after its first use).
plat::wk::Window* console_window(ConWin w);

// ---- Keeping the screen (menu_keep) ----

// What the operator sees and what the console keeps between calls: every
// window, the soft keys and their codes, the prompt and the menu choices.
// Something that takes the screen for a while (help opened at a question)
// puts it back afterwards, and the question goes on as it was.
struct ConsoleKeep;
std::shared_ptr<const ConsoleKeep> console_save();
void console_restore(const ConsoleKeep& kept);

// ---- Colours (os_color) ----

struct ConsoleColors {
    uint8_t border = 5;
    uint8_t chars = 6;
    uint8_t high = 32;
    uint8_t warn = 64;
};
// Sets the four colours: monochrome display 7, 7, 112, 112; otherwise the
// defaults 5, 6, 32, 64 replaced by MOSKBORDCOLOR, MOSKCHARCOLOR,
// MOSKHIGHCOLOR and MOSKWARNCOLOR when they hold a number in 0-255.
void load_colors();
const ConsoleColors& console_colors();
uint8_t border_color();
uint8_t char_color();
uint8_t high_color();
uint8_t warn_color();
void set_color(plat::wk::Window* w, uint8_t color);
void set_color(ConWin w, uint8_t color);
// Every sub-window and the whole-screen window back to the character colour
// (what the interrupt handler does before redrawing the soft keys).
void restore_window_colors();

// ---- Clearing and refreshing (menu_bclear) ----

void clear_title();
void clear_message();
void clear_title_and_message();
void repaint_screen();
void refresh_message();

// ---- Line fitting ----

// A line of at most 76 characters as it is; a longer one as its first 60
// characters and "<LINE TRUNCATED>".
std::string fit_line(std::string_view line);
// (76 - length) / 2 blanks, the text, blanks up to 76.
std::string center_line(std::string_view line);

// ---- Title and message window (menu_bmsg, menu_binter, menu_binst) ----

void show_title(const char* line1, const char* line2 = nullptr);
void show_title(const std::string& line1);
void show_title(const std::string& line1, const std::string& line2);
// Places a block in the message window and returns at once.
void show_message(const Lines& block);
void show_message(const std::string& line);
// As show_message, then waits for RETURN; clears the prompt line and the
// message window.
void show_and_wait(const Lines& block);
void show_and_wait(const std::string& line);
// As show_and_wait; mode -1: only RETURN ends the wait, any other mode:
// RETURN or the key code 4. Returns the key that ended it (10 or 4).
int16_t wait_return(const Lines& block, int mode = -1);
int16_t wait_return(const std::string& line, int mode = -1);

// ---- Prompt line (menu_inp) ----

// Drops typeahead and writes the prompt (highlight colour, then a blank).
void show_prompt(std::string_view text);
void clear_prompt();
// Moves the cursor to column n + prompt_len + 1 of the prompt line.
void input_cursor(int n);
// At that column removes the character and closes the gap.
void erase_input_char(int n);
// The length of the last prompt plus one.
int16_t prompt_len();
// The bell of the terminal the screen is on (plat::wk::bell).
void beep();
// Bells rung since the program started (for tests and diagnostics).
int beep_count();
// Reads one key through the keyboard (break check included).
int read_key();
// Drops every waiting key.
void discard_typeahead();

// ---- Entry (menu_bstr, menu_benter) ----

// Free-text entry: at most 60 characters.
std::string ask_string(const Lines& block);
std::string ask_string(const std::string& line);
// The same, taking only the keys that `accept` allows (the others beep).
std::string ask_string(const Lines& block, bool (*accept)(int key));
// Number entry; stores the value and returns 0.
int16_t ask_number(const std::string& line, float* result);
// Whether a text can still grow into a number.
bool number_text_ok(std::string_view text);

// ---- Boxes (menu_pwarn, menu_bwarn) ----

// Pop-up box with two lines (either may be null); returns after RETURN.
void popup_message(const char* line1, const char* line2);
void popup_message(const std::string& line1, const std::string& line2);
// Warning box; returns after RETURN.
void show_warning(const Lines& block);
void show_warning(const std::string& line);

// ---- Scrolling output (menu_bscroll) ----

void scroll_lines(const Lines& block);
void scroll_lines(const std::string& line);
// The same, the line in the highlight colour.
void scroll_lines_highlight(const std::string& line);
// With a pause every ten lines and at the end.
void scroll_lines_paged(const Lines& block);
void pause_output();

// ---- Adjustment gauge (menu_badj) ----

// Position 0-60 and three labels (left, middle, right); -1 for a position
// outside 0-60 (message posted).
int16_t show_adjust_position(int position, const Lines& labels);
void reset_adjust_gauge();

// ---- Status header fields (menu_head) ----

// Field 0-7: label and text, shown at once. A text of 25 characters or more
// shows as its first 20 followed by " ...".
void set_head_field(int field, std::string_view text);
// Erases the field's line, label included.
void clear_head_field(int field);
// Fields 0, 1, 2, 4, 5, 7 and 6 to the empty text; field 3 is left alone.
void clear_head_fields();
