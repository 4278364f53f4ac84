// Benchmarks of help and pictures: F1 at a question until the first page of
// its topic stands (and EXIT), on the station's help files; decoding a
// 640 x 480 picture of 256 colours and one of 16 colours in four planes;
// what a terminal is sent for a picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/console.h"
#include "executive/globals.h"
#include "help/help.h"
#include "platform/keyboard.h"
#include "platform/pcx.h"
#include "platform/picture.h"

#ifndef MOSK_SOURCE_DIR
#define MOSK_SOURCE_DIR "."
#endif

namespace {

namespace fs = std::filesystem;
namespace pcx = plat::pcx;

// EXIT at once: every key the viewer reads is F1's code.
class ExitKeys : public plat::KeySource {
public:
    int next(bool wait) override { return wait ? 'E' : -1; }
};

// The station's files in a scratch drive tree, the console in memory.
void station_console() {
    static bool done = false;
    if (done) return;
    done = true;
    std::string tmpl = (fs::temp_directory_path() / "help_bench_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    fs::create_directories(tmpl + "/C/FILES");
    fs::copy(fs::path(MOSK_SOURCE_DIR) / "station", tmpl + "/C/FILES", fs::copy_options::recursive);
    ::setenv("MOSKDRIVES", tmpl.c_str(), 1);
    g_moskfiles = "C:\\FILES";
    g_moskfiles_set = true;
    console_use_memory();
    console_open();
    static ExitKeys keys;
    plat::kbd_set_source(&keys);
    load_topic_index("system");
    g_run.dut_name = "VDX540";
    load_topic_index("VDX540");
}

void BM_HelpFromF1ToTheFirstPage(benchmark::State& state, const char* topic) {
    station_console();
    if (set_help_topic(topic) != 0) state.SkipWithError("topic missing");
    for (auto _ : state) help_at_question();
}
BENCHMARK_CAPTURE(BM_HelpFromF1ToTheFirstPage, intro, "Introduction to Help")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HelpFromF1ToTheFirstPage, dc_gain, "DC gain test")->Unit(benchmark::kMicrosecond);

// A 640 x 480 picture of 256 colours as a drawing program would save it:
// flat areas and lines, so the runs are of every length.
std::vector<uint8_t> picture_256() {
    std::vector<uint8_t> f(128, 0);
    f[0] = 10, f[1] = 5, f[2] = 1, f[3] = 8, f[8] = 0x7f, f[9] = 2, f[10] = 0xdf, f[11] = 1;
    f[65] = 1, f[66] = 0x80, f[67] = 2;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640;) {
            const uint8_t v = static_cast<uint8_t>(((x / 40) * 16 + y / 30) ^ (x % 7 == 0 ? 0x55 : 0));
            int run = 1;
            while (x + run < 640 && run < 63 &&
                   static_cast<uint8_t>((((x + run) / 40) * 16 + y / 30) ^ ((x + run) % 7 == 0 ? 0x55 : 0)) == v)
                ++run;
            if (run > 1 || v >= 0xC0) f.insert(f.end(), {static_cast<uint8_t>(0xC0 | run), v});
            else f.push_back(v);
            x += run;
        }
    }
    f.push_back(12);
    for (int i = 0; i < 256; ++i) f.insert(f.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 128});
    return f;
}

void decode(benchmark::State& state, const std::vector<uint8_t>& file) {
    for (auto _ : state) {
        const auto h = pcx::read_header(file);
        std::vector<pcx::Rgb> palette;
        std::vector<uint8_t> pixels;
        if (!h || !pcx::read_palette(file, *h, palette) || !pcx::decode(file, *h, pixels))
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(pcx::to_image(*h, pixels, palette));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}

void BM_Decode640x480x256(benchmark::State& state) { decode(state, picture_256()); }
BENCHMARK(BM_Decode640x480x256)->Unit(benchmark::kMicrosecond);

std::vector<uint8_t> station_picture() {
    std::ifstream in(std::string(MOSK_SOURCE_DIR) + "/station/STATION.PCX", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_Decode640x480x16Planes(benchmark::State& state) { decode(state, station_picture()); }
BENCHMARK(BM_Decode640x480x16Planes)->Unit(benchmark::kMicrosecond);

plat::pic::Frame station_frame() {
    const auto img = pcx::load(station_picture());
    return plat::pic::compose(*img, {640, 480}, {});
}

void BM_HalfBlocks80x25(benchmark::State& state) {
    const auto frame = station_frame();
    for (auto _ : state)
        benchmark::DoNotOptimize(plat::pic::halfblock_text(plat::pic::to_cells(frame, 80, 25),
                                                           plat::pic::Colours::Palette256, true));
}
BENCHMARK(BM_HalfBlocks80x25)->Unit(benchmark::kMicrosecond);

void BM_Sixel1280x960(benchmark::State& state) {
    const auto frame = station_frame();
    for (auto _ : state) benchmark::DoNotOptimize(plat::pic::sixel_text(frame, 1280, 960));
}
BENCHMARK(BM_Sixel1280x960)->Unit(benchmark::kMillisecond);

}  // namespace
