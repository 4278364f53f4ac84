// The picture display: what the graphics modes of the PC gave the station.
// A picture is shown full-screen on a display of a given type (see
// platform/pcx.h), with its palette, until the console takes the screen back.
//
//   plat::pic::Display& d = plat::pic::display();
//   d.select(5); d.enter_graphics(); d.set_palette(palette); d.draw(frame);
//   ... a key ...
//   d.text_mode();                      // then the console repaints its screen
//
// Backends: the terminal (sixel graphics when the terminal answers that it
// has them, otherwise coloured half-block characters scaled to the terminal),
// and memory (tests: the frame shown is kept, and any step can be made to
// fail). The rendering functions below are pure, so tests can look at what a
// terminal is sent and a person can look at it as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pcx.h"

namespace plat::pic {

using pcx::Rgb;

// What a display shows: the whole screen of its type, the picture at the
// top left and the rest in colour 0 of the palette.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Frame compose(const pcx::Image& picture, pcx::Size screen, Rgb background);

class Display {
public:
    virtual ~Display() = default;
    // The display can show pictures of this type.
    virtual bool select(int type) = 0;
    virtual bool enter_graphics() = 0;
    virtual bool set_palette(const std::vector<Rgb>& palette) = 0;
    virtual bool draw(const Frame& frame) = 0;
    // Back to text (does nothing when no picture is up).
    virtual void text_mode() = 0;
    // A picture is up.
    virtual bool in_graphics() const = 0;
};

// The display of the window kit's backend (the terminal or memory).
Display& display();

// The memory display, for tests.
struct MemoryRecord {
    int shown = 0;         // pictures drawn since reset
    int type = -1;         // the display type last selected
    Frame frame;           // the frame last drawn
    std::vector<Rgb> palette;
    bool in_graphics = false;
};
enum class FailAt { None, Select, Graphics, Palette, Draw };
const MemoryRecord& memory_record();
// The next pictures fail at this step (None: they do not fail).
void memory_fail_at(FailAt step);
void memory_reset();

// ---- Rendering for terminals ----

// Colours a terminal can show.
enum class Colours { Mono, Eight, Sixteen, Palette256, Direct };

// The screen cut into character cells, each of two pixels one above the
// other (the upper and lower half of the cell), the frame scaled into it with
// its 4:3 shape kept and centred, each pixel the average of the frame pixels
// it covers.
struct Cells {
    int cols = 0;
    int lines = 0;
    std::vector<Rgb> top;
    std::vector<Rgb> bottom;
};
Cells to_cells(const Frame& frame, int cols, int lines);
// Escape sequences that draw the cells from the top-left corner: half-block
// characters in the foreground and background colours (UTF-8), or with
// `unicode` false blank cells in the mean colour of both halves; a monochrome
// terminal gets shades.
std::string halfblock_text(const Cells& cells, Colours colours, bool unicode);
// The nearest colour of the xterm 256-colour palette, and of the 16 PC colours.
int nearest_256(Rgb c);
int nearest_16(Rgb c);

// The frame scaled to fit width x height pixels (4:3 kept, nearest pixel) and
// coded as a sixel image with one colour register for each colour.
std::string sixel_text(const Frame& frame, int width, int height);

// An image of what the cells look like (each cell 8 x 16 pixels), for a
// person to look at.
Frame cells_image(const Cells& cells);

// Writes an image as a PNG file. False with the reason in `error`.
bool write_png(const std::string& host_path, const Frame& frame, std::string* error = nullptr);

}  // namespace plat::pic
