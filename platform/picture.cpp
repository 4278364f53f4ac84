// The picture display and its rendering for terminals.
#include "platform/picture.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/wkit.h"

namespace plat::pic {

namespace {

// The screens of the displays had the 4:3 shape of their monitor, whatever
// their pixel count.
constexpr int kAspectW = 4;
constexpr int kAspectH = 3;

// The largest rectangle of 4:3 shape inside w x h (in units where a unit is
// as wide as it is high), centred: left, top, width, height.
struct Box {
    int x, y, w, h;
};
Box fit_4_3(int w, int h) {
    int bw = w;
    int bh = bw * kAspectH / kAspectW;
    if (bh > h) {
        bh = h;
        bw = bh * kAspectW / kAspectH;
    }
    bw = std::max(bw, 1);
    bh = std::max(bh, 1);
    return {(w - bw) / 2, (h - bh) / 2, bw, bh};
}

// The mean colour of the frame over the part that pixel (x, y) of a w x h
// grid covers.
Rgb area_mean(const Frame& f, int x, int y, int w, int h) {
    const int x0 = static_cast<int>(static_cast<int64_t>(x) * f.width / w);
    int x1 = static_cast<int>(static_cast<int64_t>(x + 1) * f.width / w);
    const int y0 = static_cast<int>(static_cast<int64_t>(y) * f.height / h);
    int y1 = static_cast<int>(static_cast<int64_t>(y + 1) * f.height / h);
    x1 = std::max(x1, x0 + 1);
    y1 = std::max(y1, y0 + 1);
    uint32_t r = 0, g = 0, b = 0, n = 0;
    for (int yy = y0; yy < y1 && yy < f.height; ++yy)
        for (int xx = x0; xx < x1 && xx < f.width; ++xx) {
            const Rgb c = f.at(xx, yy);
            r += c.r;
            g += c.g;
            b += c.b;
            ++n;
        }
    if (n == 0) return {};
    return {static_cast<uint8_t>((r + n / 2) / n), static_cast<uint8_t>((g + n / 2) / n),
            static_cast<uint8_t>((b + n / 2) / n)};
}

int dist2(Rgb a, Rgb b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The 16 colours of a PC text screen in the order of ANSI colour numbers
// (black, red, green, yellow, blue, magenta, cyan, white, then bright).
constexpr Rgb kAnsi16[16] = {
    {0, 0, 0},     {170, 0, 0},   {0, 170, 0},   {170, 85, 0},   {0, 0, 170},  {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85}, {255, 85, 85}, {85, 255, 85}, {255, 255, 85},
    {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255},
};

int nearest_of(Rgb c, int count) {
    int best = 0, bd = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const int d = dist2(c, kAnsi16[i]);
        if (d < bd) {
            bd = d;
            best = i;
        }
    }
    return best;
}

void append_colour(std::string& out, bool fg, Rgb c, Colours colours) {
    char buf[32];
    switch (colours) {
        case Colours::Direct:
            std::snprintf(buf, sizeof buf, "\x1b[%d;2;%d;%d;%dm", fg ? 38 : 48, c.r, c.g, c.b);
            break;
        case Colours::Palette256:
            std::snprintf(buf, sizeof buf, "\x1b[%d;5;%dm", fg ? 38 : 48, nearest_256(c));
            break;
        case Colours::Sixteen: {
            const int n = nearest_16(c);
            std::snprintf(buf, sizeof buf, "\x1b[%dm", (fg ? 30 : 40) + (n & 7) + (n >= 8 ? 60 : 0));
            break;
        }
        case Colours::Eight:
            std::snprintf(buf, sizeof buf, "\x1b[%dm", (fg ? 30 : 40) + nearest_of(c, 8));
            break;
        case Colours::Mono: buf[0] = 0; break;
    }
    out += buf;
}

int luminance(Rgb c) { return (c.r * 299 + c.g * 587 + c.b * 114) / 1000; }

// ---- The memory display ----

MemoryRecord g_record;
FailAt g_fail = FailAt::None;

class MemoryDisplay : public Display {
public:
    bool select(int type) override {
        if (g_fail == FailAt::Select) return false;
        g_record.type = type;
        return true;
    }
    bool enter_graphics() override {
        if (g_fail == FailAt::Graphics) return false;
        g_record.in_graphics = true;
        return true;
    }
    bool set_palette(const std::vector<Rgb>& palette) override {
        if (g_fail == FailAt::Palette) return false;
        g_record.palette = palette;
        return true;
    }
    bool draw(const Frame& frame) override {
        if (g_fail == FailAt::Draw) return false;
        g_record.frame = frame;
        ++g_record.shown;
        return true;
    }
    void text_mode() override { g_record.in_graphics = false; }
    bool in_graphics() const override { return g_record.in_graphics; }
};

// ---- The terminal display ----

class TerminalDisplay : public Display {
public:
    bool select(int type) override {
        if (type < 0 || type > 5) return false;
        g_ = wk::terminal_graphics();
        return g_.available;
    }
    bool enter_graphics() override {
        // Nothing is drawn yet, so a picture that fails to decode does not
        // flash the screen: the terminal is only written when drawing.
        graphics_ = true;
        return true;
    }
    bool set_palette(const std::vector<Rgb>&) override { return graphics_; }
    bool draw(const Frame& frame) override {
        if (!graphics_) return false;
        std::string out = "\x1b[0m\x1b[2J\x1b[H";
        if (g_.sixel && g_.width_px > 0 && g_.height_px > 0) {
            // The last text line is left free: a terminal scrolls when the
            // image reaches the bottom.
            const int cell_h = g_.height_px / std::max(g_.lines, 1);
            out += sixel_text(frame, g_.width_px, g_.height_px - cell_h);
        } else {
            const Colours c = g_.colours >= (1 << 24) ? Colours::Direct
                              : g_.colours >= 256     ? Colours::Palette256
                              : g_.colours >= 16      ? Colours::Sixteen
                              : g_.colours >= 8       ? Colours::Eight
                                                      : Colours::Mono;
            out += halfblock_text(to_cells(frame, g_.cols, g_.lines), c, g_.unicode);
        }
        out += "\x1b[0m";
        return wk::terminal_raw_write(out);
    }
    void text_mode() override {
        if (!graphics_) return;
        graphics_ = false;
        wk::terminal_raw_end();
    }
    bool in_graphics() const override { return graphics_; }

private:
    wk::TermGraphics g_;
    bool graphics_ = false;
};

MemoryDisplay g_memory;
TerminalDisplay g_terminal;

}  // namespace

Frame compose(const pcx::Image& picture, pcx::Size screen, Rgb background) {
    Frame f;
    f.width = std::max(screen.width, 1);
    f.height = std::max(screen.height, 1);
    f.pixels.assign(static_cast<size_t>(f.width) * f.height, background);
    const int w = std::min(picture.width, f.width);
    const int h = std::min(picture.height, f.height);
    for (int y = 0; y < h; ++y)
        std::copy_n(picture.pixels.begin() + static_cast<size_t>(y) * picture.width, w,
                    f.pixels.begin() + static_cast<size_t>(y) * f.width);
    return f;
}

Display& display() {
    if (wk::is_open() && wk::backend() == wk::Backend::Terminal) return g_terminal;
    return g_memory;
}

const MemoryRecord& memory_record() { return g_record; }
void memory_fail_at(FailAt step) { g_fail = step; }
void memory_reset() {
    g_record = MemoryRecord{};
    g_fail = FailAt::None;
}

Cells to_cells(const Frame& frame, int cols, int lines) {
    Cells c;
    c.cols = std::max(cols, 1);
    c.lines = std::max(lines, 1);
    const size_t n = static_cast<size_t>(c.cols) * c.lines;
    c.top.assign(n, Rgb{});
    c.bottom.assign(n, Rgb{});
    if (frame.width <= 0 || frame.height <= 0) return c;
    // A half cell is about as wide as it is high.
    const Box b = fit_4_3(c.cols, 2 * c.lines);
    for (int py = 0; py < b.h; ++py)
        for (int px = 0; px < b.w; ++px) {
            const Rgb v = area_mean(frame, px, py, b.w, b.h);
            const int gy = b.y + py;
            const size_t cell = static_cast<size_t>(gy / 2) * c.cols + b.x + px;
            (gy % 2 ? c.bottom : c.top)[cell] = v;
        }
    return c;
}

int nearest_256(Rgb c) {
    static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    auto level = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(kLevels[i] - v) < std::abs(kLevels[best] - v)) best = i;
        return best;
    };
    const int r = level(c.r), g = level(c.g), b = level(c.b);
    const int cube = 16 + 36 * r + 6 * g + b;
    const Rgb cube_rgb{static_cast<uint8_t>(kLevels[r]), static_cast<uint8_t>(kLevels[g]),
                       static_cast<uint8_t>(kLevels[b])};
    const int grey_level = std::clamp((luminance(c) - 8 + 5) / 10, 0, 23);
    const uint8_t gv = static_cast<uint8_t>(8 + 10 * grey_level);
    const Rgb grey_rgb{gv, gv, gv};
    return dist2(c, grey_rgb) < dist2(c, cube_rgb) ? 232 + grey_level : cube;
}

int nearest_16(Rgb c) { return nearest_of(c, 16); }

std::string halfblock_text(const Cells& cells, Colours colours, bool unicode) {
    static const char* kShades[5] = {" ", "\u2591", "\u2592", "\u2593", "\u2588"};
    static const char kAsciiShades[5] = {' ', '.', ':', '#', '@'};
    std::string out;
    out.reserve(static_cast<size_t>(cells.cols) * cells.lines * 24);
    for (int y = 0; y < cells.lines; ++y) {
        char pos[24];
        std::snprintf(pos, sizeof pos, "\x1b[%d;1H", y + 1);
        out += pos;
        bool have = false;
        Rgb last_fg{}, last_bg{};
        for (int x = 0; x < cells.cols; ++x) {
            const size_t i = static_cast<size_t>(y) * cells.cols + x;
            const Rgb t = cells.top[i], b = cells.bottom[i];
            if (colours == Colours::Mono) {
                const int shade = std::clamp((luminance(t) + luminance(b)) * 5 / 512, 0, 4);
                if (unicode) out += kShades[shade];
                else out += kAsciiShades[shade];
                continue;
            }
            if (!unicode) {
                const Rgb m{static_cast<uint8_t>((t.r + b.r) / 2), static_cast<uint8_t>((t.g + b.g) / 2),
                            static_cast<uint8_t>((t.b + b.b) / 2)};
                if (!have || !(m == last_bg)) append_colour(out, false, m, colours);
                last_bg = m;
                have = true;
                out += ' ';
                continue;
            }
            if (!have || !(t == last_fg)) append_colour(out, true, t, colours);
            if (!have || !(b == last_bg)) append_colour(out, false, b, colours);
            last_fg = t;
            last_bg = b;
            have = true;
            out += "\u2580";  // upper half block
        }
        out += "\x1b[0m";
    }
    return out;
}

std::string sixel_text(const Frame& frame, int width, int height) {
    if (frame.width <= 0 || frame.height <= 0 || width <= 0 || height <= 0) return {};
    // Screen pixels are square on a sixel terminal.
    const Box b = fit_4_3(width, height);
    const int w = b.w, h = b.h;
    // One colour register for each colour of the frame (a frame of a
    // palette picture has at most 256).
    std::map<uint32_t, int> registers;
    std::vector<int> index(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const int sy = static_cast<int>(static_cast<int64_t>(y) * frame.height / h);
        for (int x = 0; x < w; ++x) {
            const int sx = static_cast<int>(static_cast<int64_t>(x) * frame.width / w);
            Rgb c = frame.at(sx, sy);
            uint32_t key = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
            if (registers.size() >= 256 && !registers.count(key))
                key &= 0xE0E0C0;  // beyond 256 colours: 3-3-2 bits
            auto it = registers.find(key);
            if (it == registers.end()) it = registers.emplace(key, static_cast<int>(registers.size())).first;
            index[static_cast<size_t>(y) * w + x] = it->second;
        }
    }
    std::string out;
    char buf[64];
    // Move to where the picture's 4:3 box starts is not possible in pixels;
    // the picture stands at the top left, as on the station's own screen.
    out += "\x1bP0;1;0q";
    std::snprintf(buf, sizeof buf, "\"1;1;%d;%d", w, h);
    out += buf;
    for (const auto& [key, reg] : registers) {
        const int r = static_cast<int>((key >> 16) & 255), g = static_cast<int>((key >> 8) & 255),
                  bl = static_cast<int>(key & 255);
        std::snprintf(buf, sizeof buf, "#%d;2;%d;%d;%d", reg, (r * 100 + 127) / 255,
                      (g * 100 + 127) / 255, (bl * 100 + 127) / 255);
        out += buf;
    }
    const int colours = static_cast<int>(registers.size());
    std::vector<uint8_t> bits(static_cast<size_t>(w));
    for (int band = 0; band < h; band += 6) {
        bool first = true;
        for (int reg = 0; reg < colours; ++reg) {
            bool any = false;
            for (int x = 0; x < w; ++x) {
                uint8_t v = 0;
                for (int k = 0; k < 6 && band + k < h; ++k)
                    if (index[static_cast<size_t>(band + k) * w + x] == reg) v |= 1 << k;
                bits[x] = v;
                any |= v != 0;
            }
            if (!any) continue;
            if (!first) out += '$';
            first = false;
            std::snprintf(buf, sizeof buf, "#%d", reg);
            out += buf;
            for (int x = 0; x < w;) {
                int run = 1;
                while (x + run < w && bits[x + run] == bits[x]) ++run;
                const char ch = static_cast<char>('?' + bits[x]);
                if (run > 3) {
                    std::snprintf(buf, sizeof buf, "!%d%c", run, ch);
                    out += buf;
                } else {
                    out.append(static_cast<size_t>(run), ch);
                }
                x += run;
            }
        }
        out += '-';
    }
    out += "\x1b\\";
    return out;
}

Frame cells_image(const Cells& cells) {
    constexpr int kCellW = 8, kCellH = 16;
    Frame f;
    f.width = cells.cols * kCellW;
    f.height = cells.lines * kCellH;
    f.pixels.resize(static_cast<size_t>(f.width) * f.height);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const size_t cell = static_cast<size_t>(y / kCellH) * cells.cols + x / kCellW;
            f.pixels[static_cast<size_t>(y) * f.width + x] =
                (y % kCellH) < kCellH / 2 ? cells.top[cell] : cells.bottom[cell];
        }
    return f;
}

bool write_png(const std::string& host_path, const Frame& frame, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (frame.width <= 0 || frame.height <= 0) return fail("an empty image");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(host_path.c_str(), "wb"),
                                                      &std::fclose);
    if (!f) return fail("cannot write " + host_path + ": " + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return fail("out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return fail("out of memory");
    }
    std::vector<png_bytep> rows(static_cast<size_t>(frame.height));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return fail("cannot write " + host_path);
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    static_assert(sizeof(Rgb) == 3);
    for (int y = 0; y < frame.height; ++y)
        rows[static_cast<size_t>(y)] = reinterpret_cast<png_bytep>(
            const_cast<Rgb*>(frame.pixels.data() + static_cast<size_t>(y) * frame.width));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace plat::pic
