// Benchmarks of the control-file language: the index pass and the lookups of
// a test procedure, on the station's control file and on a generated 1 MB
// control file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/cntl_interface.h"
#include "control/cntl_parse.h"
#include "executive/globals.h"
#include "executive/os_err.h"

#ifndef MOSK_SOURCE_DIR
#define MOSK_SOURCE_DIR "."
#endif

namespace {

const std::string kStation = std::string(MOSK_SOURCE_DIR) + "/station/VDX540.CON";

// A control file of about 1 MB: 262 tests (the label table holds every TEST
// label at once), each with variables, texts, a table and four sections of
// three steps with limits for two sequences and advisory limits.
std::string generated_text() {
    std::string t = "# generated\nCONTROL (\n  IDENTIFY ( NAME \"BIG\" VERSION \"$Revision: 1.1 $\" )\n";
    t += "  SEQUENCE = CAL ( t0 = dc_gains, t1 = cold_start )\n";
    for (int i = 0; i < 262; ++i) {
        const std::string n = std::to_string(i);
        t += "  TEST = t" + n + " (\n    HEADER \"generated test " + n + "\"\n";
        for (int v = 0; v < 8; ++v)
            t += "    VARIABLE = var" + std::to_string(v) + " ( VALUE " + std::to_string(v * 1.25) +
                 " UNITS \"V\" )\n";
        t += "    TEXT = intro ( \"first line of the operator text\" \"second line\" )\n";
        t += "    TEXT = notes (\n";
        for (int k = 0; k < 4; ++k)
            t += "      \"operator note " + std::to_string(k) + ": connect the generator to the channel input\"\n";
        t += "    )\n";
        t += "    TABLE = levels ( 0.1, 0.2, 0.5, 1, 2, 5, 10 )\n";
        for (int s = 0; s < 4; ++s) {
            t += "    SECTION = CH" + std::to_string(s + 1) + " (\n";
            t += "      VARIABLE = gain ( VALUE 2 UNITS \"mV\" )\n";
            for (int k = 1; k <= 3; ++k) {
                t += "      STEP = " + std::to_string(k) + " ( NAME \"step " + std::to_string(k) + "\"\n";
                t += "        VARIABLE = range ( VALUE " + std::to_string(k) + "E-3 )\n";
                t += "        SPECTYPE = CAL ( UNITS \"V\" TOLERANCE 0.01, 0.01, 0.1 )\n";
                t += "        SPECTYPE = PV ( ABSOLUTE -1.5, 1.5 UNITS \"%\" )\n";
                t += "        SPECTYPE = ADV ( ABSOLUTE 0.098, 0.102 ) )\n";
            }
            t += "    )\n";
        }
        t += "  )\n";
    }
    return t + ")\n";
}

char g_generated[] = "/tmp/cntl_bench_XXXXXX";

const std::string& generated_path() {
    static const std::string path = [] {
        char* tmpl = g_generated;
        const int fd = ::mkstemp(tmpl);
        if (fd < 0) std::abort();
        const std::string text = generated_text();
        if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
        ::close(fd);
        std::atexit([] { std::remove(g_generated); });
        return std::string(tmpl);
    }();
    return path;
}

// Opens the file and runs the index pass; false (with the reason) on failure.
bool open_indexed(benchmark::State& state, const std::string& path) {
    init_cntlfile();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        state.SkipWithError(("cannot open " + path).c_str());
        return false;
    }
    if (begin(f) < 0) {
        std::fclose(f);
        state.SkipWithError(last_error().c_str());
        return false;
    }
    return true;
}

void index_pass(benchmark::State& state, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        state.SkipWithError(("cannot open " + path).c_str());
        return;
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    init_cntlfile();
    for (auto _ : state) {
        std::fseek(f, 0, SEEK_SET);
        if (begin(f) < 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    state.counters["file_bytes"] = static_cast<double>(size);
    init_cntlfile();
}

void BM_IndexPassStation(benchmark::State& state) { index_pass(state, kStation); }
void BM_IndexPass1MB(benchmark::State& state) { index_pass(state, generated_path()); }

// CntlVar at one scope; the step scope and the section scope need a step.
void var_lookup(benchmark::State& state, const std::string& path, const char* test,
                const char* section, int step_walk, const char* name, int16_t scope) {
    if (!open_indexed(state, path)) return;
    g_run.sequence_name = "CAL";
    if (CntlUtil(test) < 0) {
        state.SkipWithError(last_error().c_str());
        return;
    }
    StepRecord s;
    if (section) {
        if (!CntlFirstUtil(section, &s)) {
            state.SkipWithError(last_error().c_str());
            return;
        }
        for (int i = 0; i < step_walk; ++i) CntlNextStep(&s);
    }
    VariableRecord v;
    for (auto _ : state) {
        if (CntlVar(name, &v, scope) < 0) {
            state.SkipWithError(last_error().c_str());
            break;
        }
        benchmark::DoNotOptimize(v.value);
        state.PauseTiming();
        cntl_free();
        state.ResumeTiming();
    }
    init_cntlfile();
}

// Station file: the last of seven test variables after six texts; the fourth
// variable of a step; for the section scope, whose sections hold no
// variables of their own, the scope variable of a section of the 1 MB file.
void BM_CntlVarTestStation(benchmark::State& state) {
    var_lookup(state, kStation, "cvr", nullptr, 0, "CVR_CAL_STATUS", SCOPE_TEST);
}
void BM_CntlVarStepStation(benchmark::State& state) {
    var_lookup(state, kStation, "cvr", "X1", 0, "VOLTSPERDIV", SCOPE_STEP);
}
void BM_CntlVarTest1MB(benchmark::State& state) {
    var_lookup(state, generated_path(), "t261", nullptr, 0, "var7", SCOPE_TEST);
}
void BM_CntlVarSection1MB(benchmark::State& state) {
    var_lookup(state, generated_path(), "t261", "CH4", 0, "gain", SCOPE_SECTION);
}
void BM_CntlVarStep1MB(benchmark::State& state) {
    var_lookup(state, generated_path(), "t261", "CH4", 2, "range", SCOPE_STEP);
}

// CntlFirstStep alone, then CntlNextStep alone.
void first_step(benchmark::State& state, const std::string& path, const char* test,
                const char* section) {
    if (!open_indexed(state, path)) return;
    g_run.sequence_name = "CAL";
    if (CntlBegin(test) < 0) {
        state.SkipWithError(last_error().c_str());
        return;
    }
    StepRecord s;
    for (auto _ : state) {
        if (!CntlFirstStep(section, &s)) {
            state.SkipWithError(last_error().c_str());
            break;
        }
        benchmark::DoNotOptimize(s.tolerance[0]);
        state.PauseTiming();
        cntl_free();
        state.ResumeTiming();
    }
    init_cntlfile();
}

void next_step(benchmark::State& state, const std::string& path, const char* test,
               const char* section) {
    if (!open_indexed(state, path)) return;
    g_run.sequence_name = "CAL";
    if (CntlBegin(test) < 0) {
        state.SkipWithError(last_error().c_str());
        return;
    }
    StepRecord s;
    for (auto _ : state) {
        state.PauseTiming();
        cntl_free();
        const bool ok = CntlFirstUtil(section, &s) != nullptr;
        state.ResumeTiming();
        if (!ok || !CntlNextStep(&s)) {
            state.SkipWithError(last_error().c_str());
            break;
        }
        benchmark::DoNotOptimize(s.absolute[0]);
    }
    init_cntlfile();
}

void BM_CntlFirstStepStation(benchmark::State& state) { first_step(state, kStation, "dcgain", "GAIN"); }
void BM_CntlNextStepStation(benchmark::State& state) { next_step(state, kStation, "dcgain", "GAIN"); }
void BM_CntlFirstStep1MB(benchmark::State& state) { first_step(state, generated_path(), "t261", "CH4"); }
void BM_CntlNextStep1MB(benchmark::State& state) { next_step(state, generated_path(), "t261", "CH4"); }

}  // namespace

BENCHMARK(BM_IndexPassStation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexPass1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CntlVarTestStation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CntlVarStepStation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CntlVarTest1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CntlVarSection1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CntlVarStep1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CntlFirstStepStation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CntlNextStepStation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CntlFirstStep1MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CntlNextStep1MB)->Unit(benchmark::kMicrosecond);
