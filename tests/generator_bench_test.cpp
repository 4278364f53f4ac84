// The generators against the simulated bench built from the shipped station
// files: what the station asks of the leveled sine generator arrives at the
// DUT's input, right within the generator's accuracy through the correction
// table, and measurably off without it.
#include <gtest/gtest.h>

#include <cmath>

#include "datalog/datalog.h"
#include "drivers/fluke_sg.h"
#include "gpib/dutio.h"
#include "instruments/classes.h"
#include "instruments/drvr_util.h"
#include "instruments/os_route.h"
#include "sim/bench/bench.h"
#include "testlib/dut_helpers.h"
#include "tests/station_bench.h"

namespace {

class GeneratorBench : public mosk_test::StationBench {
protected:
    void SetUp() override {
        fluke::reset_state();
        // No data-log file is open: the table's characterization record is
        // not written.
        LogMode = LOG_OFF;
        StationBench::SetUp();
    }
    // The sine's rms at DUT.CH1 (its fundamental), and its frequency.
    double ch1_vrms() {
        const sim::Signal& s = net().signal_at(term("DUT.CH1"));
        if (s.sines.empty()) return 0;
        return s.sines[0].amplitude / std::sqrt(2.0);
    }
    double ch1_hz() {
        const sim::Signal& s = net().signal_at(term("DUT.CH1"));
        return s.sines.empty() ? 0 : s.sines[0].frequency;
    }
};

// 100 MHz at 0 dBm (0.2236 V rms into the DUT's 50 ohms).
TEST_F(GeneratorBench, ACorrectedLevelArrivesWithinTheTablesAccuracy) {
    net().set_load(term("DUT.CH1"), 50.0, 11e-12);
    ASSERT_EQ(Route("CLOSE SG_OUT:CH1"), 0) << last_error();
    const double want = dbm_to_vpp(0) / 2.8284271;

    ASSERT_EQ(Sg("RESET;TABLE ON;FREQ 100E6;DBM 0;OUT ON", 1), 0) << last_error();
    EXPECT_EQ(fluke::state().attenuation, 2);
    const double corrected = ch1_vrms();
    EXPECT_NEAR(corrected / want, 1.0, 0.0035) << corrected;
    // The time base within +-2 ppm.
    EXPECT_NEAR(ch1_hz(), 100e6, 200.0);

    ASSERT_EQ(Sg("TABLE OFF;ATTEN 2;DBM 0", 1), 0) << last_error();
    const double uncorrected = ch1_vrms();
    EXPECT_GT(std::fabs(uncorrected / want - 1), 0.03) << uncorrected;

    // Switched off, the generator stays on the line as 50 ohms at 0 V.
    ASSERT_EQ(Sg("OUT OFF", 1), 0);
    EXPECT_EQ(ch1_vrms(), 0.0);
}

// The DUT's own reading of the input: its gain error is the same for both
// levels, so the ratio of its readings shows the correction that the table
// makes, and the corrected level reads true within the DUT's own accuracy.
TEST_F(GeneratorBench, TheDutSeesTheCorrection) {
    ASSERT_GT(DutWrite("CH1:VOLTS 0.1;IMPEDANCE FIFTY;COUPLING DC;:HORIZONTAL:MAIN:SCALE 10e-9;"
                       ":ACQUIRE:MODE AVERAGE;NUMAVG 16"),
              0)
        << last_error();
    ASSERT_EQ(Route("CLOSE SG_OUT:CH1"), 0) << last_error();
    auto dut_rms = [] {
        double v = NAN;
        EXPECT_EQ(read_dut_seq("RMS", &v, "CH1", "MINMAX", 20), 0) << last_error();
        return v;
    };
    ASSERT_EQ(Sg("RESET;TABLE ON;FREQ 100E6;DBM 0;OUT ON", 1), 0) << last_error();
    const double at_input_corrected = ch1_vrms();
    const double corrected = dut_rms();
    ASSERT_EQ(Sg("TABLE OFF;ATTEN 2;DBM 0", 1), 0) << last_error();
    const double at_input_uncorrected = ch1_vrms();
    const double uncorrected = dut_rms();
    const double want = dbm_to_vpp(0) / 2.8284271;
    EXPECT_NEAR(corrected / want, 1.0, 0.05) << corrected;
    EXPECT_NEAR(uncorrected / corrected, at_input_uncorrected / at_input_corrected, 0.005);
    EXPECT_GT(std::fabs(uncorrected / corrected - 1), 0.03) << uncorrected << " " << corrected;
}

}  // namespace
