// Timings of the signal analysis: the station's FFT against FFTW in single
// precision, and the sine fits and the effective-bits analysis on records of
// 500 to 65536 points.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "testlib/enob.h"
#include "testlib/fft.h"
#include "testlib/sine_fit.h"
#include "testlib/testmalloc.h"

namespace {

std::vector<float> levels(int n) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> d(-32768, 32767);
    std::vector<float> v(static_cast<size_t>(n));
    for (auto& x : v) x = static_cast<float>(d(rng));
    return v;
}

// A 16-bit sine of 0.0371 N + 0.3 cycles with two counts of noise.
std::vector<int16_t> sine_record(int n) {
    std::mt19937 rng(9);
    std::normal_distribution<double> noise(0.0, 2.0);
    const double cycles = 0.0371 * n + 0.3;
    std::vector<int16_t> y(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        y[static_cast<size_t>(k)] =
            static_cast<int16_t>(std::lround(20000.0 * std::cos(2 * M_PI * cycles * k / n + 0.7) + 15.0 + noise(rng)));
    return y;
}

void BM_fft(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto input = levels(n);
    std::vector<float> re(input), im(static_cast<size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        re = input;
        state.ResumeTiming();
        fft(re.data(), im.data(), n);
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// FFTW in single precision on the same real record: a complex transform with
// the imaginary part zeroed (what the station's transform computes), planned
// with FFTW_MEASURE, and the real-input transform.
void BM_fftwf_complex(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto input = levels(n);
    auto* buf = fftwf_alloc_complex(static_cast<size_t>(n));
    fftwf_plan plan = fftwf_plan_dft_1d(n, buf, buf, FFTW_BACKWARD, FFTW_MEASURE);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) {
            buf[i][0] = input[static_cast<size_t>(i)];
            buf[i][1] = 0.0f;
        }
        state.ResumeTiming();
        fftwf_execute(plan);
        benchmark::DoNotOptimize(buf);
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftwf_destroy_plan(plan);
    fftwf_free(buf);
}

void BM_fftwf_real(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto input = levels(n);
    auto* in = fftwf_alloc_real(static_cast<size_t>(n));
    auto* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) in[i] = input[static_cast<size_t>(i)];
        state.ResumeTiming();
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * n);
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void BM_sine_fit3(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto y = sine_record(n);
    SineFit rec;
    rec.points = n;
    for (int16_t v : y) {
        rec.sum += v;
        rec.sum_squares += static_cast<double>(v) * v;
    }
    const double t = 0.0371 * n + 0.3;
    double residual = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sine_fit3(t, y.data(), &residual, &rec));
        benchmark::DoNotOptimize(residual);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_sine_fit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto y = sine_record(n);
    for (auto _ : state) {
        SineFit rec;
        rec.points = n;
        double m, p;
        if (sine_fit(&rec, &m, &p, y.data(), -1.0) != 0) state.SkipWithError("fit failed");
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_enob_analyze(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto y = sine_record(n);
    for (auto _ : state) {
        EnobResult r;
        if (enob_analyze(y.data(), n, &r, 2, -1.0) != 0) state.SkipWithError("analysis failed");
        benchmark::DoNotOptimize(r.bits);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_fft)->RangeMultiplier(2)->Range(512, 65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fftwf_complex)->RangeMultiplier(2)->Range(512, 65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_fftwf_real)->RangeMultiplier(2)->Range(512, 65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sine_fit3)->Arg(500)->Arg(1000)->Arg(10000)->Arg(65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sine_fit)->Arg(500)->Arg(1000)->Arg(10000)->Arg(65536)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_enob_analyze)->Arg(500)->Arg(1000)->Arg(10000)->Arg(65536)->Unit(benchmark::kMicrosecond);
