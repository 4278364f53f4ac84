// Benchmarks of the data log: finding a unit's run and writing its report in
// a generated data-log file of about 100 MB (3000 runs), against a plain
// line scan of the same file measured in the same run (grep -c SQHDR, and a
// getline loop that looks for the tag in every line); and logging one step
// while the file is not forced to the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "datalog/datalog.h"
#include "datalog/log_state.h"
#include "datalog/report.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_sel_mode.h"
#include "platform/keyboard.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 3000;

// A drive tree of its own, with the unit's file.
struct BenchStation {
    fs::path root;
    fs::path log;
    std::string last_start;
    BenchStation() {
        char tmpl[] = "/tmp/mosk_dlf_bench_XXXXXX";
        root = ::mkdtemp(tmpl);
        fs::create_directories(root / "C/KOVMOSK/VDX540");
        fs::create_directories(root / "C/KOVMOSK/rpt");
        ::setenv("MOSKDRIVES", root.c_str(), 1);
        ::setenv("MOSKPRINTER", "C:\\KOVMOSK\\RPT\\PRINTED", 1);
        log = root / "C/KOVMOSK/VDX540/B012345.DLF";
        generate();
        std::fprintf(stderr, "data-log file: %d runs, %.1f MB\n", kRuns,
                     static_cast<double>(fs::file_size(log)) / 1e6);
        static plat::ScriptedKeys keys;
        plat::kbd_set_source(&keys);
        console_use_memory();
        console_open();
    }
    ~BenchStation() {
        console_close();
        fs::remove_all(root);
    }

    // Runs as the station writes them: a header, twelve tests of twelve steps
    // with sections, the equipment and a footer; about 35 KB each.
    void generate() {
        std::ofstream out(log, std::ios::binary);
        std::string run;
        for (int r = 0; r < kRuns; ++r) {
            char start[32];
            std::snprintf(start, sizeof start, "%02d/%02d/%d %02d%02d%02d", r / 250 % 12 + 1,
                          r / 10 % 25 + 1, 115 + r / 3000, r % 10 + 8, r % 60, 0);
            last_start = start;
            run = "SQHDR (\n   SINNM \"VDX540\"\n   SSRLN \"B012345\"\n   SSQNM \"VDX540.CAL\"\n"
                  "   SSQVN \"1.5\"\n   SSQTM \"FULL\"\n   SSPTY \"CAL\"\n   SCLVN \"1.5\"\n"
                  "   SCLPA \"C:\\KOVMOSK\\FILES\\VDX540.CON\"\n   SGCVN \"1.1\"\n   SSTSN \"PC\"\n"
                  "   SSYMN \"1\"\n   SBIVN \"1.0\"\n   SUSER \"TESTER\"\n   SSSDT \"";
            run += start;
            run += "\"\n)\n";
            for (int t = 0; t < 12; ++t) {
                run += "   TSHDR (\n      TTSNM \"TEST_" + std::to_string(t) + "\"\n      TTSDT \"" +
                       start + "\"\n      TTSBL \"TEST_" + std::to_string(t) + "\"\n   )\n";
                for (int s = 0; s < 12; ++s) {
                    if (s % 4 == 0)
                        run += "   SEDAT (\n      ESSBL \"CH" + std::to_string(s / 4 + 1) + "\"\n   )\n";
                    run += "   SPDAT (\n      PSPTY \"D\"\n      PRSLT \"" +
                           std::string(s == 7 && t == 3 ? "F" : "P") + "\"\n      PSTPN \"" +
                           std::to_string(s + 1) +
                           "\"\n      PMSVL \"1.00213\"\n      PMSVU \"V\"\n      PLWSV \"0.99000\"\n"
                           "      PHISV \"1.01000\"\n      PSTPD \"CH" +
                           std::to_string(s / 4 + 1) + " GAIN AT RANGE " + std::to_string(s) +
                           "\"\n      PCMST \"gain 1.00213, range 5\"\n   )\n";
                }
                run += "   TSFTR (\n      TTSES \"" + std::string(t == 3 ? "0:FAIL" : "1:PASS") +
                       "\"\n      TTSVN \"1.4\"\n      TTEDT \"" + start + "\"\n   )\n";
            }
            run += "   CEDAT (\n      CEQNM \"Dm\"\n      CIDTN \"CE-0412\"\n      CCLDD \"03/15/49\"\n   )\n";
            run += "SQFTR (\n   SSQES \"0:FAIL\"\n   SSEDT \"";
            run += start;
            run += "\"\n)\n";
            out << run;
        }
    }
};

BenchStation& station() {
    static BenchStation s;
    return s;
}

// grep's count read through a pipe: with its output on /dev/null grep stops
// at the first match.
void BM_GrepCount(benchmark::State& state) {
    const std::string cmd = "grep -c SQHDR '" + station().log.string() + "'";
    for (auto _ : state) {
        std::FILE* p = ::popen(cmd.c_str(), "r");
        long count = 0;
        if (!p || std::fscanf(p, "%ld", &count) != 1) state.SkipWithError("grep failed");
        if (p) ::pclose(p);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(station().log)));
}
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond);

void BM_PlainLineScan(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(station().log, std::ios::binary);
        std::string line;
        long n = 0;
        while (std::getline(in, line))
            if (line.find("SQHDR") != std::string::npos) ++n;
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(station().log)));
}
BENCHMARK(BM_PlainLineScan)->Unit(benchmark::kMillisecond);

// The run of the last sequence: every header of the file is passed.
void BM_Findlastseq(benchmark::State& state) {
    for (auto _ : state) {
        std::FILE* f = std::fopen(station().log.c_str(), "rb");
        dlf::LineReader in(f);
        const LastRun run = findlastseq(in, station().last_start);
        if (!run.found) state.SkipWithError("no run found");
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(station().log)));
}
BENCHMARK(BM_Findlastseq)->Unit(benchmark::kMillisecond);

// What the end of a sequence does for its report: find the run, write the
// report file and copy it to the printer device.
void BM_Report(benchmark::State& state) {
    for (auto _ : state) {
        std::FILE* f = std::fopen(station().log.c_str(), "rb");
        dlf::LineReader in(f);
        const LastRun run = findlastseq(in, station().last_start);
        if (!run.found || printlastseq(in, "", run.offset) != 0)
            state.SkipWithError(last_error().c_str());
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(station().log)));
}
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond);

// One step into an open test, the file not forced to the disk (that happens
// at the end of the test).
void BM_LogStep(benchmark::State& state) {
    station();
    log_reset();
    g_run.dut_name = "VDX540";
    g_run.dut_serial = "B099999";
    TestMode = TESTMODE_FULL;
    LogMode = LOG_ON;
    if (logsh() != 0 || logth("DC_GAINS") != 0) state.SkipWithError(last_error().c_str());
    for (auto _ : state) {
        if (Logd("P;12;1.00213;V;0.99000;;1.01000;;CH1 GAIN AT RANGE 5;gain 1.00213") != 0)
            state.SkipWithError(last_error().c_str());
    }
    logtf(END_PASS);
    log_reset();
}
BENCHMARK(BM_LogStep)->Unit(benchmark::kMicrosecond);

}  // namespace
