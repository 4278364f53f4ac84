#include "sim/vdx540/record.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int16_t wide_of(double level) {
    return static_cast<int16_t>(std::clamp(std::lround(level * 256), -32768L, 32767L));
}

// The fastest sample clock of the converter: a hi-res point averages every
// conversion within its interval.
constexpr double kConverterRate = 1e9;

// One noise part of the input signal at the converter: its rms (levels)
// and the bandwidth the path leaves it (Hz).
struct InputNoise {
    double sigma;
    double bandwidth;
};

std::vector<InputNoise> input_noise(const FrontEnd& fe, const Signal& in) {
    std::vector<InputNoise> out;
    const Response& r = fe.response;
    for (const Noise& n : in.noise) {
        if (!(n.rms > 0) || !(n.bandwidth > 0) || !std::isfinite(n.rms) || !std::isfinite(n.bandwidth)) continue;
        // The power the path passes of white noise flat to its bandwidth,
        // against the path's own gain of one.
        const double ref = std::fabs(r.dc()) > 1e-12 ? r.dc() * r.dc() : std::pow(r.magnitude(n.bandwidth), 2);
        const double kept = std::clamp(r.noise_bandwidth(n.bandwidth) * ref, 0.0, n.bandwidth);
        const double levels = n.rms * std::sqrt(kept / n.bandwidth) * kLevelsPerDiv * fe.gain / fe.set.volts;
        out.push_back({levels, kept});
    }
    return out;
}

}  // namespace

int8_t Record::narrow(size_t k) const {
    if (mode == AcqMode::Sample || mode == AcqMode::Envelope) return static_cast<int8_t>(wide[k] >> 8);
    return static_cast<int8_t>(std::clamp(std::lround(wide[k] / 256.0), -128L, 127L));
}

NoiseSource::NoiseSource(uint64_t seed) {
    for (uint64_t& s : s_) s = splitmix(seed);
}

uint64_t NoiseSource::next() {
    const uint64_t r = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return r;
}

double NoiseSource::gauss() {
    if (has_spare_) {
        has_spare_ = false;
        return spare_;
    }
    const double u1 = (static_cast<double>(next() >> 11) + 0.5) * 0x1.0p-53;
    const double u2 = static_cast<double>(next() >> 11) * 0x1.0p-53;
    const double r = std::sqrt(-2 * std::log(u1));
    spare_ = r * std::sin(2 * M_PI * u2);
    has_spare_ = true;
    return r * std::cos(2 * M_PI * u2);
}

Record acquire_record(const RecordJob& job) {
    const FrontEnd& fe = *job.fe;
    const Converter& conv = *job.converter;
    Record rec;
    rec.source = job.source;
    rec.mode = job.mode;
    rec.vertical = fe.set;
    rec.seconds_per_div = job.seconds_per_div;
    rec.xincr = job.seconds_per_div / 50;
    rec.length = job.length;
    rec.trigger_position = job.trigger_position;
    rec.acquisitions = job.acquisitions;
    rec.wide.assign(static_cast<size_t>(job.length), 0);
    const size_t n = rec.wide.size();
    if (fe.dead) {
        std::fill(rec.wide.begin(), rec.wide.end(), static_cast<int16_t>(-128 * 256));
        return rec;
    }

    // The instants of the points, from the trigger: the sample clock's own
    // error stretches the whole record (a clock error e makes every
    // frequency read 1 + e times its true value).
    const double step = rec.xincr * (1 + job.clock_error);
    const double first = -job.length * job.trigger_position / 100 * step;
    const Response::Output out(fe.response, *job.input);
    NoiseSource noise(job.seed);
    // The noise at the converter: the front end's own and the input's.
    const std::vector<InputNoise> in_noise = input_noise(fe, *job.input);
    double variance = fe.noise * fe.noise;
    for (const InputNoise& x : in_noise) variance += x.sigma * x.sigma;
    const double sigma = std::sqrt(variance);

    // The converter input of point k for one trigger instant.
    std::vector<double> analog(n);
    auto trace = [&](double t0) {
        if (out.constant()) {
            std::fill(analog.begin(), analog.end(), fe.lsb(out.at(t0)));
            return;
        }
        for (size_t k = 0; k < n; ++k) analog[k] = fe.lsb(out.at(t0 + first + static_cast<double>(k) * step));
    };
    const std::vector<double>& trig = job.triggers;

    switch (job.mode) {
        case AcqMode::Sample: {
            trace(trig.back());
            for (size_t k = 0; k < n; ++k) rec.wide[k] = static_cast<int16_t>(conv.code(analog[k] + sigma * noise.gauss()) * 256);
            break;
        }
        case AcqMode::HiRes: {
            // Every conversion within the point's interval is averaged.
            const double per = std::max(1.0, std::floor(rec.xincr * kConverterRate));
            // The front end's noise is independent from one conversion to
            // the next; an input's narrower noise only every 1 / (2 B).
            double spread_sq = (fe.noise * fe.noise + 1.0 / 12) / per;
            for (const InputNoise& x : in_noise)
                spread_sq += x.sigma * x.sigma / std::clamp(2 * x.bandwidth * rec.xincr, 1.0, per);
            const double spread = std::sqrt(spread_sq);
            trace(trig.back());
            for (size_t k = 0; k < n; ++k) {
                const double mean = per > 1 ? conv.expected(analog[k], sigma) + spread * noise.gauss()
                                            : conv.code(analog[k] + sigma * noise.gauss());
                rec.wide[k] = wide_of(mean);
            }
            break;
        }
        case AcqMode::Average: {
            // The mean of the conversions over the acquisitions: the expected
            // code at each trigger instant, and what is left of the noise.
            std::vector<double> sum(n, 0.0);
            for (double t0 : trig) {
                trace(t0);
                for (size_t k = 0; k < n; ++k) sum[k] += conv.expected(analog[k], sigma);
                if (out.constant()) {
                    for (double& s : sum) s *= static_cast<double>(trig.size());
                    break;
                }
            }
            const double spread = std::sqrt((sigma * sigma + 1.0 / 12) / std::max(1, job.acquisitions));
            for (size_t k = 0; k < n; ++k)
                rec.wide[k] = wide_of(sum[k] / static_cast<double>(trig.size()) + spread * noise.gauss());
            break;
        }
        case AcqMode::Envelope: {
            // The highest and the lowest code over the acquisitions, in pairs
            // of points.
            std::vector<int> hi(n, -129), lo(n, 128);
            for (int a = 0; a < std::max(1, job.acquisitions); ++a) {
                if (a < static_cast<int>(trig.size()) && (a == 0 || !out.constant())) trace(trig[static_cast<size_t>(a)]);
                for (size_t k = 0; k < n; ++k) {
                    const int c = conv.code(analog[k] + sigma * noise.gauss());
                    hi[k] = std::max(hi[k], c);
                    lo[k] = std::min(lo[k], c);
                }
            }
            for (size_t k = 0; k + 1 < n; k += 2) {
                rec.wide[k] = static_cast<int16_t>(std::max(hi[k], hi[k + 1]) * 256);
                rec.wide[k + 1] = static_cast<int16_t>(std::min(lo[k], lo[k + 1]) * 256);
            }
            if (n % 2) rec.wide[n - 1] = static_cast<int16_t>(hi[n - 1] * 256);
            break;
        }
    }
    return rec;
}

}  // namespace sim
