// Inside the window kit: the display image and the terminal backend's entry
// points. Only the kit's own sources include this.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/wkit.h"

namespace plat::wk::detail {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = kBlankAttr;
};

// What the operator sees.
extern Cell g_display[ROWS][COLS];

// Where the display image goes besides memory.
class Terminal {
public:
    virtual ~Terminal() = default;
    // Paints the cells of rows r0..r1, columns c0..c1 and places the cursor.
    virtual void paint(int r0, int c0, int r1, int c1, int cursor_row, int cursor_col) = 0;
    // Paints everything again (after the screen was disturbed).
    virtual void repaint_all(int cursor_row, int cursor_col) = 0;
    virtual bool monochrome() const = 0;
    virtual void show_cursor(bool on) = 0;
    virtual void bell() = 0;
    virtual void suspend() = 0;
    virtual void resume(int cursor_row, int cursor_col) = 0;
    virtual void close() = 0;
    // Pictures: see wk::terminal_graphics and friends.
    virtual TermGraphics graphics() = 0;
    virtual bool raw_write(std::string_view bytes) = 0;
    virtual void raw_end(int cursor_row, int cursor_col) = 0;
};

// Opens the terminal; nullptr with the reason in `error`.
std::unique_ptr<Terminal> open_terminal(std::string& error);
void terminal_emergency_restore() noexcept;

}  // namespace plat::wk::detail
