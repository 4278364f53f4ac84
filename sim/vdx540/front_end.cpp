#include "sim/vdx540/front_end.h"

#include <algorithm>
#include <cmath>

#include "sim/vdx540/nv_map.h"

namespace sim {

namespace {

// A fixed draw in [0, 1) per (seed, what, index): the unit's own
// manufacturing spread, the same in every run.
double unit_draw(uint64_t seed, uint64_t what, uint64_t index) {
    uint64_t h = seed * 0x9E3779B97F4A7C15ull ^ (what << 32) ^ index;
    h += 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<double>(h >> 11) * 0x1.0p-53;
}

double unit_gauss(uint64_t seed, uint64_t what, uint64_t index) {
    const double u1 = std::max(unit_draw(seed, what, 2 * index), 1e-300);
    const double u2 = unit_draw(seed, what, 2 * index + 1);
    return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
}

const char* const kGainError[3] = {"gain_error_x100", "gain_error_x10", "gain_error_x1"};
const char* const kCvrError[3] = {"cvr_gain_error_x100", "cvr_gain_error_x10", "cvr_gain_error_x1"};

// The gain state's attenuator and band.
constexpr int kStateAttenuation[kGainStates] = {1, 1, 1, 10, 100};
constexpr Band kStateBand[kGainStates] = {kX100, kX10, kX1, kX1, kX1};

double raw_gain(const UnitSpec& u, int c, int state) {
    double g = 1 + u.truth.get(kGainError[kStateBand[state]], c);
    if (kStateAttenuation[state] == 10) g *= 1 + u.truth.get("atten10_error", c);
    if (kStateAttenuation[state] == 100) g *= 1 + u.truth.get("atten100_error", c);
    return g;
}

// SPC data in NV RAM: a mark, then per channel a valid byte, the gain and
// balance of each state and the offset factor (floats).
constexpr int64_t kSpcMark = nvmap::kSpcData;
constexpr uint8_t kSpcMarkValue = 0xC5;
int64_t spc_channel(int c) { return nvmap::kSpcData + 4 + c * 48; }

}  // namespace

int attenuation_of(double v) { return v < 0.0995 ? 1 : v < 0.9995 ? 10 : 100; }

Band band_of(double v) { return v < 0.004995 ? kX100 : v < 0.04995 ? kX10 : kX1; }

int gain_state_of(double v) {
    const int a = attenuation_of(v);
    if (a == 10) return 3;
    if (a == 100) return 4;
    return band_of(v);
}

SpcData read_spc(const NvRam& nv) {
    SpcData d;
    if (nv.data()[kSpcMark] != kSpcMarkValue) return d;
    for (int c = 0; c < 4; ++c) {
        const int64_t at = spc_channel(c);
        d.valid[c] = nv.data()[at] == 1;
        for (int s = 0; s < kGainStates; ++s) {
            d.gain[c][s] = nv.f32(at + 4 + 8 * s);
            d.balance[c][s] = nv.f32(at + 8 + 8 * s);
        }
        d.offset[c] = nv.f32(at + 44);
    }
    return d;
}

void write_spc(NvRam& nv, const SpcData& d) {
    nv.data()[kSpcMark] = kSpcMarkValue;
    for (int c = 0; c < 4; ++c) {
        const int64_t at = spc_channel(c);
        nv.data()[at] = d.valid[c] ? 1 : 0;
        for (int s = 0; s < kGainStates; ++s) {
            nv.set_f32(at + 4 + 8 * s, static_cast<float>(d.gain[c][s]));
            nv.set_f32(at + 8 + 8 * s, static_cast<float>(d.balance[c][s]));
        }
        nv.set_f32(at + 44, static_cast<float>(d.offset[c]));
    }
}

double cvr_nominal_gain(Band r) { return r == kX100 ? 0.01 : r == kX10 ? 0.1 : 1.0; }

double cvr_voltage(const UnitSpec& u, Band r, int dac, double celsius) {
    const double g = cvr_nominal_gain(r) * (1 + u.truth.get(kCvrError[r], 0)) *
                     (1 + u.truth.get("cvr_drift", 0) * (celsius - 25));
    const double full_scale = kCvrVoltage * cvr_nominal_gain(r);
    return g * kCvrVoltage * (std::clamp(dac, 0, 4095) - 2048) / 2048.0 + u.truth.get("cvr_offset", 0) * full_scale;
}

SpcRun self_calibration(const UnitSpec& u, const NvRam& nv, double celsius) {
    // The firmware measures each channel in each gain state against the
    // reference, believing the reference gains it has stored: a stored gain
    // off the true one carries its error into the channel.
    SpcRun run;
    run.data = read_spc(nv);
    double stored[3];
    double truth[3];
    for (int r = 0; r < 3; ++r) {
        stored[r] = nv.get(NvType::Float, nvmap::kCvrGains + 4 * (r + 1));
        const double g = cvr_nominal_gain(static_cast<Band>(r));
        truth[r] = g * (1 + u.truth.get(kCvrError[r], 0)) * (1 + u.truth.get("cvr_drift", 0) * (celsius - 25));
    }
    for (int c = 0; c < 4; ++c) {
        bool bad = u.truth.get("dead", c) >= 0.5;
        std::array<double, kGainStates> gain{};
        std::array<double, kGainStates> balance{};
        for (int s = 0; s < kGainStates && !bad; ++s) {
            const int r = kStateBand[s];
            const double k = stored[r] / (truth[r] * raw_gain(u, c, s)) * (1 + u.truth.get("spc_gain_residual", c));
            if (!(std::fabs(k - 1) <= kSpcTrimRange)) bad = true;
            gain[s] = k;
            balance[s] = -u.truth.get("balance", c) + u.truth.get("spc_balance_residual", c);
        }
        const double f = truth[kX1] / stored[kX1] * (1 + u.truth.get("spc_offset_residual", c)) /
                         (1 + u.truth.get("offset_scale_error", c));
        if (bad || !(std::fabs(f - 1) <= kSpcTrimRange)) {
            run.failed[c] = true;
            continue;
        }
        run.data.valid[c] = true;
        run.data.gain[c] = gain;
        run.data.balance[c] = balance;
        run.data.offset[c] = f;
    }
    return run;
}

Converter::Converter(const UnitSpec& u, int c) : inl_(u.truth.get("inl_bow", c)) {
    const double sigma = u.truth.get("dnl_sigma", c);
    threshold_[0] = -1e9;
    for (int k = 1; k <= 255; ++k) {
        // Each threshold is displaced on its own (never a running sum), and
        // none crosses its neighbours.
        const double d = std::clamp(sigma * unit_gauss(u.seed, 0xD1u + static_cast<uint64_t>(c), k), -0.45, 0.45);
        threshold_[k] = (k - 128) - 0.5 + d;
    }
}

double Converter::bowed(double x) const {
    if (x <= -128 || x >= 128) return x;
    return x + inl_ * std::sin(M_PI * x / 128);
}

int Converter::code(double x) const {
    if (!(x > -1e6)) return -128;  // below any rail (or not a number at all)
    const double b = bowed(std::min(x, 1e6));
    int c = static_cast<int>(std::clamp(std::floor(b + 0.5), -128.0, 127.0));
    while (c > -128 && b < threshold_[c + 128]) --c;
    while (c < 127 && b >= threshold_[c + 129]) ++c;
    return c;
}

double Converter::expected(double x, double sigma) const {
    if (sigma < 0.02) return code(x);
    const double b = bowed(x);
    // The code counts the thresholds below the input: each with the
    // probability that the noise carries the input over it.
    const int lo = static_cast<int>(std::clamp(std::floor(b - 7 * sigma) + 128, 1.0, 256.0));
    const int hi = static_cast<int>(std::clamp(std::ceil(b + 7 * sigma) + 129, 1.0, 256.0));
    double e = -128 + (lo - 1);
    for (int k = lo; k < hi && k <= 255; ++k) e += 0.5 * std::erfc((threshold_[k] - b) / (sigma * M_SQRT2));
    return e;
}

FrontEnd front_end(const UnitSpec& u, const ChannelSettings& set, const SpcData& spc, int c, int lf_dac,
                   double source_resistance, double node_capacitance) {
    FrontEnd fe;
    fe.channel = c;
    fe.set = set;
    fe.attenuation = attenuation_of(set.volts);
    fe.band = band_of(set.volts);
    fe.state = gain_state_of(set.volts);
    fe.dead = u.truth.get("dead", c) >= 0.5;
    const double raw = raw_gain(u, c, fe.state);
    const double balance_raw = u.truth.get("balance", c);
    if (spc.valid[c]) {
        fe.gain = raw * spc.gain[c][fe.state];
        fe.balance = balance_raw + spc.balance[c][fe.state];
        fe.offset_scale = (1 + u.truth.get("offset_scale_error", c)) * spc.offset[c];
    } else {
        fe.gain = raw;
        fe.balance = balance_raw;
        fe.offset_scale = 1 + u.truth.get("offset_scale_error", c);
    }
    if (set.coupling == ChannelSettings::Gnd) fe.balance += u.truth.get("coupling_shift", c);
    fe.position_scale = 1 + u.truth.get("position_scale_error", c);

    // The linear path.
    Response& r = fe.response;
    // The input's pole: the source resistance with the node's capacitance
    // (below a picosecond it is nothing the path could show).
    if (source_resistance > 0 && node_capacitance > 0 && std::isfinite(source_resistance) &&
        source_resistance * node_capacitance > 1e-12)
        r.low_pass(source_resistance * node_capacitance);
    const double fb = u.truth.get("bandwidth", c);
    // A two-pole path of gentle overshoot with its -3 dB point at fb.
    r.pole_pair(2 * M_PI * fb * 1.2723, 0.866);
    if (set.bandwidth == ChannelSettings::Twenty)
        r.pole_pair(2 * M_PI * u.truth.get("bw20_cutoff", c), M_SQRT1_2);
    if (set.bandwidth == ChannelSettings::Hundred)
        r.pole_pair(2 * M_PI * u.truth.get("bw100_cutoff", c), M_SQRT1_2);
    if (set.coupling == ChannelSettings::Ac)
        r.high_pass(1 / (2 * M_PI * u.truth.get(set.fifty ? "ac_cutoff_50" : "ac_cutoff_1m", c)));
    // The LF trim sets the front corner: it rises with the DAC.
    const double alpha = u.truth.get("lf_alpha", c) + 0.12 * (std::clamp(lf_dac, 0, 4095) - 2048) / 2048.0;
    r.tail(alpha, u.truth.get("lf_tau", c));
    if (fe.attenuation == 10) r.tail(u.truth.get("lf_beta_10", c), u.truth.get("lf_tau_10", c));
    if (fe.attenuation == 100) r.tail(u.truth.get("lf_beta_100", c), u.truth.get("lf_tau_100", c));
    r.finish();

    // Noise before the converter: the converter's own and the front end's,
    // over the path's noise bandwidth, referred to the input through the
    // attenuator; NOISYGAIN adds a dither of one level.
    const double density = u.truth.get(set.fifty ? "noise_density_50" : "noise_density_1m", c);
    const double bw = set.bandwidth == ChannelSettings::Twenty    ? u.truth.get("bw20_cutoff", c)
                      : set.bandwidth == ChannelSettings::Hundred ? u.truth.get("bw100_cutoff", c)
                                                                  : fb;
    const double front_volts = density * fe.attenuation * std::sqrt(1.1 * bw);
    const double front = front_volts * kLevelsPerDiv * fe.gain / set.volts;
    const double adc = u.truth.get("adc_noise", c);
    fe.noise = std::sqrt(adc * adc + front * front + (set.noisygain ? 1.0 : 0.0));
    return fe;
}

}  // namespace sim
