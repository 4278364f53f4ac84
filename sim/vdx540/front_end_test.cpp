// The vertical chain and the self-calibration on many units: what the
// station's DC checks would see before and after the calibration flow.
#include "sim/vdx540/front_end.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/vdx540/nv_map.h"

namespace {

constexpr double kVoltsPerDiv[] = {0.002, 0.01, 0.05, 0.1, 1.0};  // every gain state

// The DC gain error of channel c at v V/div: the reading of a level over the
// level, from the chain's own formula.
double gain_error(const sim::UnitSpec& u, const sim::NvRam& nv, int c, double v) {
    sim::ChannelSettings s;
    s.volts = v;
    const sim::FrontEnd fe = sim::front_end(u, s, sim::read_spc(nv), c, 2048, 0, 0);
    return fe.gain - 1;
}

// The reference gains cvr_calibration measures are the true ones: stored,
// and a new self-calibration run with them.
void calibrate_reference_and_channels(const sim::UnitSpec& u, sim::NvRam& nv, double celsius) {
    const char* const kError[3] = {"cvr_gain_error_x100", "cvr_gain_error_x10", "cvr_gain_error_x1"};
    for (int r = 0; r < 3; ++r) {
        const double g = sim::cvr_nominal_gain(static_cast<sim::Band>(r)) * (1 + u.truth.get(kError[r], 0)) *
                         (1 + u.truth.get("cvr_drift", 0) * (celsius - 25));
        nv.put(sim::NvType::Float, sim::nvmap::kCvrGains + 4 * (r + 1), g);
    }
    const sim::SpcRun run = sim::self_calibration(u, nv, celsius);
    ASSERT_TRUE(run.ok());
    sim::write_spc(nv, run.data);
}

TEST(Calibration, TwentyRandomUnitsComeWithinTheirResiduals) {
    int off_before = 0;
    for (uint64_t seed = 100; seed < 120; ++seed) {
        SCOPED_TRACE(seed);
        sim::UnitSpec u = sim::unit_preset("random", seed);
        // Calibrated once against references 3-4 % off, as a detuned unit.
        u.stored_cvr_error = std::array<double, 3>{0.04, -0.03, 0.035};
        sim::NvRam nv;
        sim::nvmap::nv_defaults(nv, u);
        EXPECT_EQ(nv.get(sim::NvType::Long, sim::nvmap::kSpcStatus), 548);
        for (int c = 0; c < 4; ++c) {
            for (double v : kVoltsPerDiv) off_before += std::fabs(gain_error(u, nv, c, v)) > 0.015;
        }
        calibrate_reference_and_channels(u, nv, 35);
        for (int c = 0; c < 4; ++c) {
            for (double v : kVoltsPerDiv) {
                // Left: the self-calibration's residual (at most 0.15 %).
                EXPECT_NEAR(gain_error(u, nv, c, v), u.truth.get("spc_gain_residual", c), 1e-6) << c << " " << v;
            }
            sim::ChannelSettings s;
            const sim::FrontEnd fe = sim::front_end(u, s, sim::read_spc(nv), c, 2048, 0, 0);
            EXPECT_NEAR(fe.offset_scale - 1, u.truth.get("spc_offset_residual", c), 1e-6);
            EXPECT_NEAR(fe.balance, u.truth.get("spc_balance_residual", c), 1e-6);
        }
    }
    // With the references off by 3-4 % every gain check fails before.
    EXPECT_EQ(off_before, 20 * 4 * 5);
}

// A correction beyond the trim range, or a dead channel, fails the
// calibration on that channel alone; the others get their data.
TEST(Calibration, UncorrectableChannelsFailAlone) {
    for (const char* preset : {"gain_fault", "dead_channel"}) {
        SCOPED_TRACE(preset);
        const sim::UnitSpec u = sim::unit_preset(preset, 1, 3);
        sim::NvRam nv;
        sim::nvmap::nv_defaults(nv, u);
        const sim::SpcRun run = sim::self_calibration(u, nv, 35);
        EXPECT_FALSE(run.ok());
        EXPECT_EQ(run.failed, (std::array<bool, 4>{false, false, true, false}));
        EXPECT_TRUE(run.data.valid[0] && run.data.valid[1] && !run.data.valid[2] && run.data.valid[3]);
    }
}

// The converter: 25 levels a division, codes -128..127, thresholds moved by
// the DNL but in order, and the mean of a noisy input follows the input.
TEST(Converter, CodesThresholdsAndTheMeanOfNoise) {
    const sim::UnitSpec u = sim::unit_preset("default", 1);
    const sim::Converter conv(u, 0);
    EXPECT_EQ(conv.code(-1000), -128);
    EXPECT_EQ(conv.code(1000), 127);
    int last = -128;
    for (double x = -130; x <= 130; x += 0.01) {
        const int c = conv.code(x);
        EXPECT_GE(c, last);
        last = c;
    }
    EXPECT_EQ(last, 127);
    // With noise well over a level the mean is the bowed input.
    for (double x : {-50.3, 0.27, 64.0, 100.8}) {
        const double bow = u.truth.get("inl_bow", 0) * std::sin(M_PI * x / 128);
        EXPECT_NEAR(conv.expected(x, 1.5), x + bow, 0.05) << x;  // the DNL, averaged
    }
}

}  // namespace
