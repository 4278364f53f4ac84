// The PCX reader against files that independent tools wrote, and against
// broken files.
#include "platform/pcx.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/pcx_exercise.h"
#include "tests/fuzz_corpus.h"

#include <fstream>
#include <iterator>
#include <string>

namespace pcx = plat::pcx;

namespace {

std::string fixture(const std::string& name) {
    return std::string(MOSK_SOURCE_DIR) + "/platform/testdata/pcx/" + name;
}

std::vector<uint8_t> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A binary PPM (P6, maxval 255) as colours.
pcx::Image read_ppm(const std::string& path) {
    const auto b = bytes_of(path);
    pcx::Image img;
    size_t at = 0;
    auto token = [&] {
        while (at < b.size() && (std::isspace(b[at]) || b[at] == '#')) {
            if (b[at] == '#')
                while (at < b.size() && b[at] != '\n') ++at;
            else
                ++at;
        }
        std::string t;
        while (at < b.size() && !std::isspace(b[at])) t += static_cast<char>(b[at++]);
        return t;
    };
    if (token() != "P6") return img;
    img.width = std::stoi(token());
    img.height = std::stoi(token());
    if (std::stoi(token()) != 255) return {};
    ++at;
    for (int i = 0; i < img.width * img.height && at + 2 < b.size() + 1; ++i, at += 3)
        img.pixels.push_back({b[at], b[at + 1], b[at + 2]});
    return img;
}

// A header of our own for the layout and size cases.
std::vector<uint8_t> header(int bits, int planes, int w, int h, int bpl = -1, int version = 5) {
    std::vector<uint8_t> f(128, 0);
    f[0] = 10;
    f[1] = static_cast<uint8_t>(version);
    f[2] = 1;
    f[3] = static_cast<uint8_t>(bits);
    f[8] = static_cast<uint8_t>((w - 1) & 255);
    f[9] = static_cast<uint8_t>((w - 1) >> 8);
    f[10] = static_cast<uint8_t>((h - 1) & 255);
    f[11] = static_cast<uint8_t>((h - 1) >> 8);
    f[65] = static_cast<uint8_t>(planes);
    if (bpl < 0) bpl = (w * bits + 7) / 8;
    f[66] = static_cast<uint8_t>(bpl & 255);
    f[67] = static_cast<uint8_t>(bpl >> 8);
    return f;
}

}  // namespace

// Every pixel layout the reader takes, written by ImageMagick or netpbm,
// decodes to the pixels the same tool reads back from the file.
class WrittenByATool : public ::testing::TestWithParam<const char*> {};

TEST_P(WrittenByATool, DecodesToThePixelsTheToolReadsBack) {
    const std::string name = GetParam();
    const auto file = bytes_of(fixture(name + ".pcx"));
    ASSERT_GT(file.size(), 128u) << name;
    const pcx::Image want = read_ppm(fixture(name + ".ppm"));
    ASSERT_GT(want.width, 0) << name;
    std::string why;
    const auto got = pcx::load(file, &why);
    ASSERT_TRUE(got) << name << ": " << why;
    ASSERT_EQ(got->width, want.width);
    ASSERT_EQ(got->height, want.height);
    int wrong = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i)
        if (!(got->pixels[i] == want.pixels[i]) && wrong++ < 3)
            ADD_FAILURE() << name << " pixel " << i % want.width << "," << i / want.width;
    EXPECT_EQ(wrong, 0) << name;
}

INSTANTIATE_TEST_SUITE_P(Pcx, WrittenByATool,
                         ::testing::Values("im_mono", "im_256", "im_plain", "im_24", "nb_packed1",
                                           "nb_packed2", "nb_packed4", "nb_planes2", "nb_planes3",
                                           "nb_planes4", "nb_8bit"));

TEST(Pcx, DisplayTypeFollowsTheLayoutAndTheSize) {
    struct Case {
        int bits, planes, w, h, type;
    };
    const Case cases[] = {
        {2, 1, 320, 200, 0},  {2, 1, 321, 200, 2},  {1, 1, 640, 200, 1},  {1, 1, 640, 201, 4},
        {1, 1, 640, 480, 4},  {1, 1, 641, 480, 6},  {1, 4, 640, 350, 2},  {4, 1, 640, 350, 2},
        {1, 4, 640, 351, 5},  {1, 3, 640, 480, 5},  {1, 4, 640, 481, 6},  {8, 1, 320, 200, 3},
        {8, 1, 640, 480, 3},  {8, 1, 800, 600, 6},  {8, 3, 100, 100, 6},  {4, 2, 10, 10, 6},
    };
    for (const Case& c : cases) {
        const auto h = pcx::read_header(header(c.bits, c.planes, c.w, c.h));
        ASSERT_TRUE(h) << c.bits << "x" << c.planes;
        EXPECT_EQ(pcx::display_type(*h), c.type) << c.bits << " bits x " << c.planes << " planes, "
                                                 << c.w << "x" << c.h;
    }
}

TEST(Pcx, HeaderFaultsAreNotAPcxFile) {
    auto good = header(8, 1, 16, 16);
    EXPECT_TRUE(pcx::read_header(good));
    auto with = [&](size_t at, uint8_t v) {
        auto f = good;
        f[at] = v;
        return f;
    };
    EXPECT_FALSE(pcx::read_header(std::vector<uint8_t>(good.begin(), good.begin() + 127)));
    EXPECT_FALSE(pcx::read_header(with(0, 0x0B)));  // marker
    EXPECT_FALSE(pcx::read_header(with(1, 1)));     // version
    EXPECT_FALSE(pcx::read_header(with(2, 2)));     // coding
    EXPECT_FALSE(pcx::read_header(with(3, 3)));     // bits a pixel
    EXPECT_FALSE(pcx::read_header(with(65, 0)));    // planes
    EXPECT_FALSE(pcx::read_header(with(65, 5)));
    EXPECT_FALSE(pcx::read_header(with(66, 15)));   // lines shorter than the width
    auto upside_down = good;
    upside_down[6] = 20;  // ymin above ymax
    EXPECT_FALSE(pcx::read_header(upside_down));
}

TEST(Pcx, BrokenAndShortDataIsRefusedWithoutReadingPastIt) {
    const auto file = bytes_of(fixture("nb_planes4.pcx"));
    const auto h = pcx::read_header(file);
    ASSERT_TRUE(h);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(pcx::decode(file, *h, pixels));
    // Every cut of the image data: the decoder stops at the end of what it
    // was given (the copies are exactly as long as the cut, so a sanitizer
    // run sees any read past them).
    for (size_t n = 128; n + 1 < file.size(); n += 7) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(n));
        EXPECT_FALSE(pcx::decode(cut, *h, pixels)) << n;
    }
    // A count byte as the very last byte of the file.
    auto dangling = header(8, 1, 4, 1);
    dangling.push_back(0xC5);
    EXPECT_FALSE(pcx::decode(dangling, *pcx::read_header(dangling), pixels));
    // A run longer than what is left of the picture fills only the picture.
    auto longrun = header(8, 1, 4, 2);
    longrun.insert(longrun.end(), {0xFF, 7});
    ASSERT_TRUE(pcx::decode(longrun, *pcx::read_header(longrun), pixels));
    EXPECT_EQ(pixels, std::vector<uint8_t>(8, 7));
}

TEST(Pcx, AHugeDeclaredSizeIsRefusedBeforeAnythingIsTaken) {
    // 60000 x 60000 in 8 bits would be 3.6 GB; the file has ten bytes of data.
    auto f = header(8, 1, 60000, 60000);
    f.insert(f.end(), 10, 0xC1);
    const auto h = pcx::read_header(f);
    ASSERT_TRUE(h);
    EXPECT_EQ(pcx::display_type(*h), pcx::kNoDisplay);
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(pcx::decode(f, *h, pixels));
    EXPECT_TRUE(pixels.empty());
    // Within the reader's limits, but far more than the data could hold.
    auto g = header(8, 1, 4000, 4000);
    g.insert(g.end(), 10, 0xFF);
    EXPECT_FALSE(pcx::decode(g, *pcx::read_header(g), pixels));
    // Wide lines declared for a narrow picture.
    auto wide = header(1, 4, 8, 8, 65535);
    wide.insert(wide.end(), 100, 0);
    EXPECT_FALSE(pcx::decode(wide, *pcx::read_header(wide), pixels));
}

TEST(Pcx, PalettesFromTheHeaderTheEndOrTheStandardColours) {
    std::vector<pcx::Rgb> pal;
    // 256 colours without the block at the end.
    auto f = header(8, 1, 2, 1);
    f.insert(f.end(), {1, 2});
    EXPECT_FALSE(pcx::read_palette(f, *pcx::read_header(f), pal));
    // With it.
    f.push_back(12);
    for (int i = 0; i < 256; ++i) f.insert(f.end(), {static_cast<uint8_t>(i), 0, 255});
    ASSERT_TRUE(pcx::read_palette(f, *pcx::read_header(f), pal));
    EXPECT_EQ(pal.size(), 256u);
    EXPECT_EQ(pal[200], (pcx::Rgb{200, 0, 255}));
    // The header's colours of a 16-colour picture.
    auto g = header(1, 4, 8, 1);
    g[16 + 3 * 9] = 11;
    ASSERT_TRUE(pcx::read_palette(g, *pcx::read_header(g), pal));
    EXPECT_EQ(pal.size(), 16u);
    EXPECT_EQ(pal[9].r, 11);
    // Version 3 carried no colours: the standard ones.
    auto v3 = header(1, 4, 8, 1, -1, 3);
    ASSERT_TRUE(pcx::read_palette(v3, *pcx::read_header(v3), pal));
    EXPECT_EQ(pal[14], (pcx::Rgb{255, 255, 85}));
    // Two colours and an empty header: black on white.
    auto m = header(1, 1, 8, 1);
    ASSERT_TRUE(pcx::read_palette(m, *pcx::read_header(m), pal));
    EXPECT_EQ(pal, (std::vector<pcx::Rgb>{{0, 0, 0}, {255, 255, 255}}));
}

TEST(Pcx, FuzzCorpusReplays) {
    const int replayed = mosk_test::replay_corpus(
        std::filesystem::path(MOSK_SOURCE_DIR) / "platform" / "fuzz_corpus",
        [](std::string_view name, const std::string& bytes) {
            const std::vector<uint8_t> b(bytes.begin(), bytes.end());
            const int result = pcx_fuzzing::pcx_exercise(b);
            if (mosk_test::starts_with(name, "ok_")) {
                EXPECT_EQ(result, 0) << name;
            } else if (mosk_test::starts_with(name, "bad_")) {
                EXPECT_EQ(result, -1) << name;
            }
        });
    EXPECT_GT(replayed, 15);
}
