// The PCX reader. Layout of the 128-byte header (little-endian words):
//   0 marker 10, 1 version, 2 coding, 3 bits a pixel in a plane,
//   4-11 xmin ymin xmax ymax, 12-15 resolution, 16-63 sixteen colours,
//   65 planes, 66 bytes a line in each plane, 68 palette kind.
// Each line of the picture is its planes one after the other, each
// bytes_per_line long. Run-length coding: a byte with both top bits set is a
// count (its low six bits) for the byte after it; any other byte stands for
// itself. Runs may go on from one line into the next, so the data is decoded
// as one stream. A 256-colour picture of version 5 carries its palette in the
// last 769 bytes: the byte 12 and 256 colours.
#include "platform/pcx.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace plat::pcx {

namespace {

constexpr uint8_t kMarker = 10;
constexpr uint8_t kPaletteMark = 12;
constexpr size_t kTailPalette = 1 + 256 * 3;

// The colours of a header of a version that carried none (the EGA's own).
constexpr Rgb kStandard16[16] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
};

uint16_t word(std::span<const uint8_t> f, size_t at) {
    return static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
}

// Pixel layouts the decoder turns into pixels.
bool decodable(const Header& h) {
    if (h.bits == 8) return h.planes == 1 || h.planes == 3;
    return h.depth() <= 4;
}

// Bytes of one line, all planes; 0 when the picture is beyond what is decoded.
size_t line_bytes(const Header& h) {
    return static_cast<size_t>(h.bytes_per_line) * h.planes;
}

bool has_tail_palette(std::span<const uint8_t> f, const Header& h) {
    return h.bits == 8 && h.planes == 1 && f.size() >= kHeaderSize + kTailPalette &&
           f[f.size() - kTailPalette] == kPaletteMark;
}

// The bytes that hold the image (between the header and a palette block).
std::span<const uint8_t> image_data(std::span<const uint8_t> f, const Header& h) {
    size_t end = f.size();
    if (has_tail_palette(f, h)) end -= kTailPalette;
    return f.subspan(kHeaderSize, end - kHeaderSize);
}

// Expands the coded data into `out` (exactly out.size() bytes). False when
// the data ends first.
bool expand(std::span<const uint8_t> data, const Header& h, std::span<uint8_t> out) {
    if (h.encoding == 0) {
        if (data.size() < out.size()) {
            std::memcpy(out.data(), data.data(), data.size());
            return false;
        }
        std::memcpy(out.data(), data.data(), out.size());
        return true;
    }
    const uint8_t* in = data.data();
    const uint8_t* in_end = in + data.size();
    uint8_t* o = out.data();
    uint8_t* o_end = o + out.size();
    while (o < o_end) {
        if (in == in_end) return false;
        const uint8_t b = *in++;
        if ((b & 0xC0) != 0xC0) {
            *o++ = b;
            continue;
        }
        if (in == in_end) return false;
        const uint8_t v = *in++;
        size_t n = b & 0x3F;
        // A run that goes past the picture's end only fills what is left.
        if (n > static_cast<size_t>(o_end - o)) n = static_cast<size_t>(o_end - o);
        std::memset(o, v, n);
        o += n;
    }
    return true;
}

// The eight pixels of a byte of a one-bit plane, one byte each (leftmost
// first), so that four planes combine with shifts and ors.
struct BitSpread {
    uint64_t of[256];
    BitSpread() {
        for (int b = 0; b < 256; ++b) {
            uint64_t v = 0;
            for (int i = 0; i < 8; ++i)
                if (b & (0x80 >> i)) v |= uint64_t{1} << (8 * i);
            of[b] = v;
        }
    }
};
const BitSpread kSpread;

// One line of planar pixels of fewer than 8 bits into palette indices.
void planar_line(const uint8_t* line, const Header& h, uint8_t* out) {
    if (h.bits == 1) {
        for (int x = 0; x < h.width; x += 8) {
            uint64_t v = 0;
            for (int p = 0; p < h.planes; ++p) v |= kSpread.of[line[p * h.bytes_per_line + x / 8]] << p;
            const int n = std::min(8, h.width - x);
            for (int i = 0; i < n; ++i) out[x + i] = static_cast<uint8_t>(v >> (8 * i));
        }
        return;
    }
    const int bits = h.bits;
    const int mask = (1 << bits) - 1;
    const int per_byte = 8 / bits;
    for (int x = 0; x < h.width; ++x) {
        const int byte = x / per_byte;
        const int shift = 8 - bits * (x % per_byte + 1);
        int index = 0;
        for (int p = 0; p < h.planes; ++p) {
            const int v = (line[p * h.bytes_per_line + byte] >> shift) & mask;
            index |= v << (p * bits);
        }
        out[x] = static_cast<uint8_t>(index);
    }
}

}  // namespace

std::optional<std::vector<uint8_t>> read_file(const std::string& host_path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(host_path.c_str(), "rb"),
                                                      &std::fclose);
    if (!f) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    for (;;) {
        const size_t n = std::fread(buf, 1, sizeof buf, f.get());
        if (n == 0) break;
        if (bytes.size() + n > kMaxFileSize) {
            errno = EFBIG;
            return std::nullopt;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    if (std::ferror(f.get())) return std::nullopt;
    return bytes;
}

std::optional<Header> read_header(std::span<const uint8_t> f) {
    if (f.size() < kHeaderSize || f[0] != kMarker) return std::nullopt;
    Header h;
    h.version = f[1];
    h.encoding = f[2];
    h.bits = f[3];
    if (h.version != 0 && h.version != 2 && h.version != 3 && h.version != 4 && h.version != 5)
        return std::nullopt;
    if (h.encoding > 1) return std::nullopt;
    if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8) return std::nullopt;
    const int xmin = word(f, 4), ymin = word(f, 6), xmax = word(f, 8), ymax = word(f, 10);
    if (xmax < xmin || ymax < ymin) return std::nullopt;
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    for (int i = 0; i < 16; ++i) h.colormap[i] = {f[16 + 3 * i], f[17 + 3 * i], f[18 + 3 * i]};
    h.planes = f[65];
    if (h.planes < 1 || h.planes > 4) return std::nullopt;
    h.bytes_per_line = word(f, 66);
    h.palette_info = word(f, 68);
    // A line shorter than the width would make every line read into the next.
    const int64_t needed = (static_cast<int64_t>(h.width) * h.bits + 7) / 8;
    if (h.bytes_per_line < needed) return std::nullopt;
    return h;
}

int display_type(const Header& h) {
    const bool fits_cga = h.width <= 320 && h.height <= 200;
    const bool fits_200 = h.width <= 640 && h.height <= 200;
    const bool fits_350 = h.width <= 640 && h.height <= 350;
    const bool fits_480 = h.width <= 640 && h.height <= 480;
    if (h.bits == 8) {
        if (h.planes != 1) return kNoDisplay;
        return fits_480 ? 3 : kNoDisplay;
    }
    const int depth = h.depth();
    if (depth > 4) return kNoDisplay;
    if (depth == 1) {
        if (fits_200) return 1;
        return fits_480 ? 4 : kNoDisplay;
    }
    if (h.bits == 2 && h.planes == 1 && fits_cga) return 0;
    if (fits_350) return 2;
    return fits_480 ? 5 : kNoDisplay;
}

Size display_size(int type, const Header& h) {
    switch (type) {
        case 0: return {320, 200};
        case 1: return {640, 200};
        case 2: return {640, 350};
        case 3:
            if (h.width <= 320 && h.height <= 200) return {320, 200};
            return {640, 480};
        case 4:
        case 5: return {640, 480};
        default: return {h.width, h.height};
    }
}

bool read_palette(std::span<const uint8_t> f, const Header& h, std::vector<Rgb>& palette) {
    palette.clear();
    if (h.true_colour()) return true;
    if (h.bits == 8) {
        if (h.planes != 1 || !has_tail_palette(f, h)) return false;
        const uint8_t* p = f.data() + f.size() - kTailPalette + 1;
        palette.resize(256);
        for (int i = 0; i < 256; ++i) palette[i] = {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
        return true;
    }
    const int depth = h.depth();
    if (depth > 4) return false;
    const int colours = 1 << depth;
    if (h.version == 0 || h.version == 3) {
        palette.assign(kStandard16, kStandard16 + colours);
        return true;
    }
    palette.assign(h.colormap, h.colormap + colours);
    // A two-colour picture whose header holds no colours at all is black on white.
    if (colours == 2 && palette[0] == palette[1]) palette = {{0, 0, 0}, {255, 255, 255}};
    return true;
}

bool decode(std::span<const uint8_t> f, const Header& h, std::vector<uint8_t>& pixels) {
    pixels.clear();
    if (!decodable(h) || h.width > kMaxSide || h.height > kMaxSide ||
        static_cast<int64_t>(h.width) * h.height > kMaxPixels)
        return false;
    const auto data = image_data(f, h);
    const size_t lb = line_bytes(h);
    const size_t total = lb * static_cast<size_t>(h.height);
    // A run pair gives at most 63 bytes: data that cannot hold the picture is
    // refused before the picture's memory is taken.
    const size_t most = h.encoding == 0 ? data.size() : (data.size() / 2 + 1) * 63;
    if (total > most) return false;
    std::vector<uint8_t> raw(total);
    if (!expand(data, h, raw)) return false;

    const size_t w = static_cast<size_t>(h.width);
    if (h.true_colour()) {
        pixels.resize(w * h.height * 3);
        for (int y = 0; y < h.height; ++y) {
            const uint8_t* line = raw.data() + y * lb;
            uint8_t* out = pixels.data() + y * w * 3;
            for (size_t x = 0; x < w; ++x) {
                out[3 * x] = line[x];
                out[3 * x + 1] = line[h.bytes_per_line + x];
                out[3 * x + 2] = line[2 * h.bytes_per_line + x];
            }
        }
        return true;
    }
    pixels.resize(w * h.height);
    if (h.bits == 8) {
        for (int y = 0; y < h.height; ++y)
            std::memcpy(pixels.data() + y * w, raw.data() + y * lb, w);
        return true;
    }
    for (int y = 0; y < h.height; ++y) planar_line(raw.data() + y * lb, h, pixels.data() + y * w);
    return true;
}

Image to_image(const Header& h, const std::vector<uint8_t>& pixels,
               const std::vector<Rgb>& palette) {
    Image img;
    img.width = h.width;
    img.height = h.height;
    const size_t n = static_cast<size_t>(h.width) * h.height;
    img.pixels.resize(n);
    if (h.true_colour()) {
        for (size_t i = 0; i < n && 3 * i + 2 < pixels.size(); ++i)
            img.pixels[i] = {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
        return img;
    }
    for (size_t i = 0; i < n && i < pixels.size(); ++i)
        if (pixels[i] < palette.size()) img.pixels[i] = palette[pixels[i]];
    return img;
}

std::optional<Image> load(std::span<const uint8_t> file, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<Image> {
        if (error) *error = why;
        return std::nullopt;
    };
    const auto h = read_header(file);
    if (!h) return fail("not a PCX file");
    if (!decodable(*h)) return fail("a pixel layout the reader does not take");
    std::vector<Rgb> palette;
    if (!read_palette(file, *h, palette)) return fail("no palette in the file");
    std::vector<uint8_t> pixels;
    if (!decode(file, *h, pixels)) return fail("the image data is broken, short or too large");
    return to_image(*h, pixels, palette);
}

}  // namespace plat::pcx
