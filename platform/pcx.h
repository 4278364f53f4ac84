// PCX pictures (the ZSoft PCX image format): header check, the display a
// picture was made for, its palette and its pixels.
//
//   auto file = plat::pcx::read_file("/path/CONNECT.PCX");
//   auto header = plat::pcx::read_header(*file);           // nullopt: not a PCX file
//   int type = plat::pcx::display_type(*header);            // 0-5, 6: no such display
//   std::vector<plat::pcx::Rgb> palette;
//   plat::pcx::read_palette(*file, *header, palette);       // false: none in the file
//   std::vector<uint8_t> pixels;
//   plat::pcx::decode(*file, *header, pixels);              // false: the image data is broken
//
// A PCX file is outside input: every field is checked against the file and
// against the image buffer before it is used, and a declared size beyond the
// largest picture the reader takes is refused before anything is allocated.
//
// The displays (what the graphics adapter offered, and what a picture made
// for it may hold; "16-colour" pixels are 1 bit in 2-4 planes or 4 bits in
// one plane, with at most 4 bits a pixel in all):
//   0  320 x 200,   4 colours   2 bits a pixel, one plane
//   1  640 x 200,   2 colours   1 bit, one plane
//   2  640 x 350,  16 colours   16-colour pixels, or 2 bits a pixel
//   3  320 x 200 (640 x 480 for a larger picture), 256 colours   8 bits, one plane
//   4  640 x 480,   2 colours   1 bit, one plane
//   5  640 x 480,  16 colours   16-colour pixels, or 2 bits a pixel
// A picture belongs to the first display of its kind that holds its size;
// one that none holds, or of another kind (24-bit colour), is display 6.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat::pcx {

constexpr size_t kHeaderSize = 128;
// The largest picture the reader decodes at all (in pixels, and a side).
constexpr int kMaxSide = 8192;
constexpr int64_t kMaxPixels = int64_t{16} * 1024 * 1024;
// A larger file is not read.
constexpr size_t kMaxFileSize = size_t{64} * 1024 * 1024;
constexpr int kNoDisplay = 6;

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Header {
    uint8_t version = 0;
    uint8_t encoding = 0;  // 1 run-length coded, 0 plain
    uint8_t bits = 0;      // bits a pixel in each plane: 1, 2, 4 or 8
    uint8_t planes = 0;    // 1-4
    int width = 0;
    int height = 0;
    int bytes_per_line = 0;  // in each plane
    uint16_t palette_info = 0;
    Rgb colormap[16];
    // Bits of one pixel over all planes.
    int depth() const { return bits * planes; }
    // 24-bit colour: three planes of 8 bits, red, green and blue.
    bool true_colour() const { return bits == 8 && planes == 3; }
};

// The whole file, or nullopt when it cannot be read or is larger than
// kMaxFileSize (errno tells which).
std::optional<std::vector<uint8_t>> read_file(const std::string& host_path);

// The header, or nullopt when the bytes are not a PCX file the reader takes
// (wrong marker, version, coding, pixel layout, an empty or negative size,
// lines too short for the width, or a size beyond kMaxSide / kMaxPixels).
std::optional<Header> read_header(std::span<const uint8_t> file);

// The display (0-5) the picture was made for, or kNoDisplay.
int display_type(const Header& h);
// Width and height of a display; for display 3 the size depends on the picture.
struct Size {
    int width = 0;
    int height = 0;
};
Size display_size(int type, const Header& h);

// The picture's colours: 2, 4 or 16 from the header (a header of a version
// that carried none gives the standard 16 colours), 256 from the end of the
// file. False when the file holds no palette where one must be (a 256-colour
// picture without its palette block). A 24-bit picture has none: empty, true.
bool read_palette(std::span<const uint8_t> file, const Header& h, std::vector<Rgb>& palette);

// The pixels, row by row from the top: one palette index a pixel, or for a
// 24-bit picture three bytes (red, green, blue). False when the image data
// ends before the picture does; `pixels` then holds what was decoded, the
// rest 0.
bool decode(std::span<const uint8_t> file, const Header& h, std::vector<uint8_t>& pixels);

// A decoded picture as colours (for showing it and for PNG files).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // width * height, row by row
    Rgb at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// Palette indices (or 24-bit bytes) to colours; an index beyond the palette
// is black.
Image to_image(const Header& h, const std::vector<uint8_t>& pixels,
               const std::vector<Rgb>& palette);

// Everything at once, for tools and tests: nullopt with the reason in `error`.
std::optional<Image> load(std::span<const uint8_t> file, std::string* error = nullptr);

}  // namespace plat::pcx
