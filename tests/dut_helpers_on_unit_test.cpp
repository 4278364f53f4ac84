// The DUT helpers against the simulated VDX540 with a signal on its input:
// an acquisition, its record transferred and converted to volts by the
// station, and the unit's own measurements of that record checked against a
// computation made here on the transferred points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "executive/globals.h"
#include "gpib/dutio.h"
#include "sim/bench/signal_net.h"
#include "sim/vdx540/dut_fixture.h"
#include "sim/vdx540/vdx540.h"
#include "testlib/dut_helpers.h"
#include "tests/bus_fixture.h"

namespace {

class HelpersOnTheUnit : public mosk_test::BusScenario {
protected:
    void SetUp() override {
        gpib_set_timeout(30000);
        g_config(block("Dut", "vdx540", 1, 1));
        g_run.event_query = "evmsg?";
        dut_channel_reset_all();
        dut_ = std::make_unique<sim::Vdx540>(1, sim::unit_preset("default", 1), dir_.path(), &net_);
        board1().bus().attach(*dut_);
        gen_ = net_.terminal("Gen.OUT");
        const auto cable = net_.link(gen_, net_.terminal("DUT.CH1"), 0.01, "cable");
        net_.set_closed(cable, true);
    }
    void TearDown() override {
        dut_channel_reset_all();
        board1().bus().detach(*dut_);
    }
    int16_t send(const std::string& c) { return DutWrite(c) < 0 ? -1 : 0; }
    sim_test::TempDir dir_;
    sim::SignalNet net_;
    sim::SignalNet::Terminal gen_ = sim::SignalNet::kNone;
    std::unique_ptr<sim::Vdx540> dut_;
};

TEST_F(HelpersOnTheUnit, TheUnitsMeasurementsAgreeWithTheTransferredRecord) {
    sim::Signal s = sim::Signal::constant(0.05);
    s.sines.push_back({0.3, 1e6, 0.4});
    net_.drive_voltage(gen_, s, 0.005);
    // The encoding the turn-on sets: signed, least significant byte first.
    ASSERT_EQ(send("DATA:ENCDG SRIBINARY"), 0) << last_error();
    ASSERT_EQ(send("CH1:VOLTS 0.1;IMPEDANCE MEG;COUPLING DC"), 0);
    ASSERT_EQ(send("HORIZONTAL:MAIN:SCALE 2e-6"), 0);
    ASSERT_EQ(send("TRIGGER:MAIN:EDGE:SOURCE CH1;SLOPE RISE;:TRIGGER:MAIN:LEVEL 0.05;MODE NORMAL"), 0);
    ASSERT_EQ(send("DATA:SOURCE CH1"), 0);
    ASSERT_EQ(doacquire(10), 0) << last_error();

    std::vector<int16_t> points(wfm_buffer_bytes(500) / 2);
    ASSERT_EQ(read_dut_wfm(points.data(), 2, wfm_buffer_bytes(500)), 0) << last_error();
    ASSERT_EQ(wfm_point_count(), 500);
    std::vector<double> v;
    for (int j = 0; j < 500; ++j) {
        double x = points[j];
        ASSERT_EQ(raw_to_volts(&x), 0) << last_error();
        v.push_back(x);
    }
    ASSERT_EQ(read_preamble(), 0) << last_error();
    double xincr = 0.0;
    ASSERT_EQ(parsepreamble("XINCR", &xincr), 0) << preamble_text();

    const double mx = *std::max_element(v.begin(), v.end());
    const double mn = *std::min_element(v.begin(), v.end());
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    double sq = 0.0;
    for (double x : v) sq += (x - mean) * (x - mean);
    const double rms = std::sqrt(sq / static_cast<double>(v.size()));
    const double mid = (mx + mn) / 2;
    std::vector<double> rising;
    for (size_t k = 1; k < v.size(); ++k)
        if (v[k - 1] < mid && v[k] >= mid) rising.push_back(static_cast<double>(k - 1) + (mid - v[k - 1]) / (v[k] - v[k - 1]));
    ASSERT_GE(rising.size(), 10u);
    const double freq = static_cast<double>(rising.size() - 1) / ((rising.back() - rising.front()) * xincr);

    // The unit measures the same record: no acquisition in between.
    double value = 0.0;
    ASSERT_EQ(read_dut_immed("AMPLITUDE", &value, "CH1", "MINMAX"), 0) << last_error();
    EXPECT_NEAR(value, mx - mn, 1e-9);
    ASSERT_EQ(read_dut_immed("RMS", &value, "CH1", "HISTOGRAM"), 0);
    EXPECT_NEAR(value, rms, 1e-9);
    ASSERT_EQ(read_dut_immed("FREQUENCY", &value, "CH1", "MINMAX"), 0);
    EXPECT_NEAR(value, freq, freq * 5e-4);
    ASSERT_EQ(immedmeasure(&value, 1, 5, 0), 0) << last_error();  // MEAN by number
    EXPECT_NEAR(value, mean, 1e-9);
    // And the record is the signal: 0.6 V peak to peak at 1 MHz, within the
    // unit's uncalibrated gain.
    EXPECT_NEAR(mx - mn, 0.6, 0.6 * 0.1);
    EXPECT_NEAR(freq, 1e6, 1e6 * 0.01);
    EXPECT_FALSE(saw("Spurious SRQ"));
}

}  // namespace
