// Pictures on terminals: the frame, its scaling into character cells, what
// a terminal is sent (half blocks, sixel) and PNG files for people.
#include "platform/picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace pic = plat::pic;
namespace pcx = plat::pcx;
using pcx::Rgb;

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

// Left half red, right half blue.
pic::Frame halves(int w, int h) {
    pic::Frame f;
    f.width = w;
    f.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.pixels.push_back(x < w / 2 ? kRed : kBlue);
    return f;
}

// The test's own reader of the sixel images the encoder makes: colour
// registers, "#n" selections, "!n" repeats, "$" and "-".
bool read_sixel(const std::string& s, pic::Frame& out) {
    const size_t start = s.find('q');
    if (s.rfind("\x1bP", 0) != 0 || start == std::string::npos) return false;
    size_t i = start + 1;
    int w = 0, h = 0;
    if (std::sscanf(s.c_str() + i, "\"1;1;%d;%d", &w, &h) != 2) return false;
    out.width = w;
    out.height = h;
    out.pixels.assign(static_cast<size_t>(w) * h, Rgb{1, 2, 3});
    std::vector<Rgb> reg(256);
    int cur = 0, x = 0, band = 0;
    i = s.find_first_of("#!-$?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 1);
    while (i < s.size() && s[i] != '\x1b') {
        const char c = s[i];
        if (c == '#') {
            int n = 0, kind = 0, r = 0, g = 0, b = 0, used = 0;
            if (std::sscanf(s.c_str() + i + 1, "%d;%d;%d;%d;%d%n", &n, &kind, &r, &g, &b, &used) == 5) {
                reg[n] = {static_cast<uint8_t>(r * 255 / 100), static_cast<uint8_t>(g * 255 / 100),
                          static_cast<uint8_t>(b * 255 / 100)};
                i += 1 + used;
            } else {
                std::sscanf(s.c_str() + i + 1, "%d%n", &n, &used);
                cur = n;
                i += 1 + used;
            }
            continue;
        }
        int repeat = 1;
        if (c == '!') {
            int used = 0;
            std::sscanf(s.c_str() + i + 1, "%d%n", &repeat, &used);
            i += 1 + used;
        }
        const char d = s[i];
        if (d == '$') x = 0;
        else if (d == '-') x = 0, band += 6;
        else if (d >= '?' && d <= '~') {
            for (int k = 0; k < repeat; ++k, ++x)
                for (int bit = 0; bit < 6; ++bit)
                    if (((d - '?') >> bit) & 1) {
                        if (x >= w || band + bit >= h) return false;
                        out.pixels[static_cast<size_t>(band + bit) * w + x] = reg[cur];
                    }
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

pic::Frame read_png(const std::string& path) {
    pic::Frame f;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return f;
    img.format = PNG_FORMAT_RGB;
    f.width = static_cast<int>(img.width);
    f.height = static_cast<int>(img.height);
    f.pixels.resize(static_cast<size_t>(f.width) * f.height);
    if (!png_image_finish_read(&img, nullptr, f.pixels.data(), 0, nullptr)) f = {};
    return f;
}

}  // namespace

TEST(Picture, FrameHasThePictureTopLeftAndColourZeroAround) {
    pcx::Image img;
    img.width = 2;
    img.height = 1;
    img.pixels = {kRed, kBlue};
    const pic::Frame f = pic::compose(img, {4, 3}, kWhite);
    ASSERT_EQ(f.pixels.size(), 12u);
    EXPECT_EQ(f.at(0, 0), kRed);
    EXPECT_EQ(f.at(1, 0), kBlue);
    EXPECT_EQ(f.at(2, 0), kWhite);
    EXPECT_EQ(f.at(0, 2), kWhite);
}

TEST(Picture, CellsKeepTheScreenShapeCentredInTheTerminal) {
    // 80 x 25 cells are 80 x 50 half-cell pixels: a 4:3 screen is 66 x 49
    // of them (rounded down), centred.
    const pic::Cells c = pic::to_cells(halves(640, 480), 80, 25);
    ASSERT_EQ(c.cols, 80);
    ASSERT_EQ(c.lines, 25);
    EXPECT_EQ(c.top[0], Rgb{});  // outside the screen: black
    EXPECT_EQ(c.top[79], Rgb{});
    EXPECT_EQ(c.top[12 * 80 + 10], kRed);   // left half of the screen
    EXPECT_EQ(c.top[12 * 80 + 70], kBlue);  // right half
    // The column at the middle of the screen covers both halves: a mean.
    const Rgb mid = c.top[12 * 80 + 40];
    EXPECT_TRUE(mid == kRed || mid == kBlue || (mid.r > 0 && mid.b > 0));
    // A wide terminal: the screen keeps its shape, bars on both sides.
    const pic::Cells wide = pic::to_cells(halves(640, 480), 200, 30);
    EXPECT_EQ(wide.top[15 * 200 + 10], Rgb{});
    EXPECT_EQ(wide.top[15 * 200 + 80], kRed);
}

TEST(Picture, HalfBlocksCarryBothColoursOfACell) {
    pic::Cells c;
    c.cols = 2;
    c.lines = 1;
    c.top = {kRed, kRed};
    c.bottom = {kBlue, kRed};
    const std::string direct = pic::halfblock_text(c, pic::Colours::Direct, true);
    EXPECT_NE(direct.find("\x1b[38;2;255;0;0m\x1b[48;2;0;0;255m\u2580"), std::string::npos);
    // The second cell changes only the background.
    EXPECT_NE(direct.find("\u2580\x1b[48;2;255;0;0m\u2580"), std::string::npos);
    const std::string p256 = pic::halfblock_text(c, pic::Colours::Palette256, true);
    EXPECT_NE(p256.find("\x1b[38;5;196m\x1b[48;5;21m"), std::string::npos);
    const std::string eight = pic::halfblock_text(c, pic::Colours::Eight, true);
    EXPECT_NE(eight.find("\x1b[31m\x1b[44m"), std::string::npos);
    // Without UTF-8 a cell is one colour, and a monochrome terminal gets shades.
    EXPECT_EQ(pic::halfblock_text(c, pic::Colours::Direct, false).find("\u2580"), std::string::npos);
    c.top = {kWhite, Rgb{}};
    c.bottom = {kWhite, Rgb{}};
    const std::string mono = pic::halfblock_text(c, pic::Colours::Mono, true);
    EXPECT_NE(mono.find("\u2588 "), std::string::npos);
}

TEST(Picture, NearestColoursOfTheTerminalPalettes) {
    EXPECT_EQ(pic::nearest_256(kRed), 196);
    EXPECT_EQ(pic::nearest_256(kBlue), 21);
    EXPECT_EQ(pic::nearest_256(Rgb{}), 16);
    EXPECT_EQ(pic::nearest_256(Rgb{128, 128, 128}), 244);
    EXPECT_EQ(pic::nearest_16(Rgb{170, 85, 0}), 3);     // brown is dark yellow
    EXPECT_EQ(pic::nearest_16(Rgb{85, 255, 255}), 14);  // bright cyan
}

TEST(Picture, SixelImageHoldsTheScaledFrame) {
    // A frame of four colour bands, scaled 2:1 into a 4:3 box of 80 x 60.
    pic::Frame f;
    f.width = 40;
    f.height = 30;
    const Rgb bands[4] = {kRed, kBlue, kWhite, Rgb{0, 255, 0}};
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) f.pixels.push_back(bands[x / 10]);
    const std::string six = pic::sixel_text(f, 100, 60);
    pic::Frame back;
    ASSERT_TRUE(read_sixel(six, back)) << six.substr(0, 80);
    ASSERT_EQ(back.width, 80);
    ASSERT_EQ(back.height, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(back.at(x, y), bands[x / 20]) << x << "," << y;
    // Runs are coded as repeats, one register a colour.
    EXPECT_NE(six.find("!20"), std::string::npos);
    EXPECT_EQ(six.find("#4;"), std::string::npos);
    EXPECT_EQ(six.substr(six.size() - 2), "\x1b\\");
}

TEST(Picture, PngFileHoldsTheImage) {
    const std::string path = (std::filesystem::temp_directory_path() / "mosk-picture-test.png").string();
    const pic::Frame f = halves(33, 7);
    std::string why;
    ASSERT_TRUE(pic::write_png(path, f, &why)) << why;
    const pic::Frame back = read_png(path);
    std::filesystem::remove(path);
    ASSERT_EQ(back.width, 33);
    ASSERT_EQ(back.height, 7);
    EXPECT_EQ(back.pixels, f.pixels);
    EXPECT_FALSE(pic::write_png("/nonexistent-dir/x.png", f, &why));
    EXPECT_NE(why.find("cannot write"), std::string::npos);
}

// Every picture the station ships decodes, is of a display the station
// shows, and is written as PNG files for a person to look at: the picture
// itself and what a 80 x 25 terminal shows of it in half blocks
// (build/pictures/).
TEST(Picture, StationPicturesDecodeAndAreWrittenForPeople) {
    const std::filesystem::path out = std::filesystem::path(MOSK_BINARY_DIR) / "pictures";
    std::filesystem::create_directories(out);
    int seen = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(MOSK_SOURCE_DIR) / "station")) {
        if (e.path().extension() != ".PCX") continue;
        ++seen;
        std::ifstream in(e.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const auto h = pcx::read_header(bytes);
        ASSERT_TRUE(h) << e.path();
        const int type = pcx::display_type(*h);
        EXPECT_GE(type, 0) << e.path();
        EXPECT_LE(type, 5) << e.path();
        std::string why;
        const auto img = pcx::load(bytes, &why);
        ASSERT_TRUE(img) << e.path() << ": " << why;
        const pic::Frame frame = pic::compose(*img, pcx::display_size(type, *h), img->pixels[0]);
        const std::string stem = e.path().stem().string();
        EXPECT_TRUE(pic::write_png((out / (stem + ".png")).string(), frame, &why)) << why;
        EXPECT_TRUE(pic::write_png((out / (stem + "-terminal.png")).string(),
                                   pic::cells_image(pic::to_cells(frame, 80, 25)), &why))
            << why;
    }
    EXPECT_GE(seen, 5);
}
