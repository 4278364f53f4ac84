// The station's own instrument layer and router against the simulated bench
// built from the shipped station files: what the procedures ask for arrives
// where the wiring says, within the instruments' accuracy.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "config/config.h"
#include "executive/globals.h"
#include "gpib/dutio.h"
#include "testlib/dut_helpers.h"
#include "config/r_config.h"
#include "executive/os_err.h"
#include "instruments/classes.h"
#include "instruments/init_instr.h"
#include "instruments/os_route.h"
#include "platform/key_watch.h"
#include "sim/bench/bench.h"
#include "sim/bench/operator.h"
#include "tests/bus_fixture.h"
#include "tests/station_bench.h"

namespace {

using mosk_test::StationBench;

// Closing PS_OUT:CH1 and setting the supply puts that voltage on the DUT's
// input and, with the meter on the same input, on the multimeter; opening
// it takes it away.
TEST_F(StationBench, ASupplyRoutedToTheDutReachesItsInputAndTheMultimeter) {
    const auto ch1 = term("DUT.CH1");
    // The DUT's own input: 1 MOhm.
    ASSERT_GT(DutWrite("CH1:IMPEDANCE MEG"), 0) << last_error();
    EXPECT_NEAR(net().load_resistance(ch1), 1e6, 0.01e6);
    for (double volts : {5.0, -0.75, 12.5}) {
        SCOPED_TRACE(volts);
        ASSERT_EQ(Route("CLOSE PS_OUT:CH1,DMM_IN:CH1"), 0) << last_error();
        char cmd[40];
        std::snprintf(cmd, sizeof cmd, "VOLT %g", volts);
        ASSERT_EQ(Ps(cmd, 1), 0) << last_error();
        // DP4400 +/-(15 ppm + 3 uV) and the HP 3456A's +/-(20 ppm + 2 counts),
        // on the 10 V or 100 V range.
        const double counts = std::fabs(volts) > 12 ? 2e-4 : 2e-5;
        const double meter = dmm();
        EXPECT_NEAR(meter, volts, std::fabs(volts) * 35e-6 + 3e-6 + counts * 1.5);
        EXPECT_NEAR(net().dc_at(ch1), volts, std::fabs(volts) * 15e-6 + 5e-6);

        ASSERT_EQ(Route("OPEN PS_OUT:CH1"), 0) << last_error();
        EXPECT_TRUE(net().signal_at(ch1).empty());
        EXPECT_NEAR(dmm(), 0.0, 1e-5);
        ASSERT_EQ(Route("OPEN DMM_IN:CH1"), 0) << last_error();
    }
}

// The DUT itself sees the routed voltage: its own mean of CH1 moves by the
// supply's voltage (within its uncalibrated gain of a few percent) and comes
// back when the path is opened.
TEST_F(StationBench, TheDutMeasuresWhatTheRouterBringsToItsInput) {
    ASSERT_GT(DutWrite("CH1:VOLTS 2;IMPEDANCE MEG;COUPLING DC;:ACQUIRE:MODE AVERAGE;NUMAVG 16"), 0) << last_error();
    auto dut_mean = [] {
        double v = NAN;
        EXPECT_EQ(read_dut_seq("MEAN", &v, "CH1", "HISTOGRAM", 20), 0) << last_error();
        return v;
    };
    const double open = dut_mean();
    ASSERT_EQ(Route("CLOSE PS_OUT:CH1,DMM_IN:CH1"), 0) << last_error();
    ASSERT_EQ(Ps("VOLT 5", 1), 0) << last_error();
    EXPECT_NEAR(dut_mean() - open, 5.0, 5.0 * 0.03);
    EXPECT_NEAR(dmm(), 5.0, 5.0 * 35e-6 + 3e-5);
    ASSERT_EQ(Route("OPEN PS_OUT:CH1"), 0) << last_error();
    EXPECT_NEAR(dut_mean(), open, 0.02);
}

// In 50 Ohm the DUT sees the tee's voltage less the drop across its input
// contact; the meter on the tee reads the tee.
TEST_F(StationBench, TheTeedMultimeterReadsTheDropAcrossTheInputContact) {
    const auto ch1 = term("DUT.CH1");
    // The DUT switches its input to 50 Ohm itself.
    ASSERT_GT(DutWrite("CH1:IMPEDANCE FIFTY"), 0) << last_error();
    ASSERT_EQ(Route("CLOSE PS_OUT:CH1_WDM"), 0) << last_error();
    ASSERT_EQ(Ps("AMP 0.02", 1), 0) << last_error();  // 20 mA into 50 Ohm: about 1 V
    const double at_dut = net().dc_at(ch1);
    EXPECT_NEAR(at_dut, 0.02 * net().load_resistance(ch1), 1e-4);
    EXPECT_NEAR(at_dut, 1.0, 0.01);  // the unit's own 50 Ohm, within its tolerance
    const double drop = 0.02 * bench->wiring().cable_resistance(1);
    EXPECT_NEAR(dmm() - at_dut, drop, 3e-5);
}

// A path made by the operator: the router's CONNECT message, acknowledged
// with Return, plugs the cable on the bench; the REMOVE message pulls it.
TEST_F(StationBench, TheOperatorPlugsWhatTheRouterAsksFor) {
    const auto ch1 = term("DUT.CH1");
    const auto sg253 = term("Sg3.OUT");
    ASSERT_EQ(Route("CLOSE SG253:CH1"), 0) << last_error();
    EXPECT_TRUE(saw("USING 50 OHM BNC CABLE W1"));
    EXPECT_TRUE(net().joined(sg253, ch1));
    ASSERT_EQ(Route("OPEN SG253:CH1"), 0) << last_error();
    EXPECT_TRUE(saw("REMOVE 50 OHM BNC CABLE W1"));
    EXPECT_FALSE(net().joined(sg253, ch1));
    EXPECT_EQ(bench->bench_operator().log(),
              (std::vector<std::string>{"plugged 50 OHM BNC CABLE W1", "pulled 50 OHM BNC CABLE W1"}));
}

}  // namespace

namespace {

// Faults the bench file gives an instrument end in the driver's own message
// within the driver's time limit.
class BenchFaults : public StationBench {
protected:
    void SetUp() override {}
    // Builds the bench with `bench_toml` in MOSKSIM.
    void build(const std::string& bench_toml) {
        std::filesystem::create_directories(drives.root() / "sim");
        std::ofstream(drives.root() / "sim" / "bench.toml") << bench_toml;
        StationBench::SetUp();
    }
    double seconds_since(int64_t t0) { return static_cast<double>(plat::clock_us() - t0) / 1e6; }
};

struct FaultCase {
    const char* what;
    const char* bench_toml;
    std::function<int16_t()> act;
    const char* message;
    double limit_s;  // the driver's time limit, or the bus's
};
// The station's time limit of a bus transfer (30 s, gpib_set_timeout).
constexpr double kBus = 30.5;
double g_reading = 0;
int16_t reading() { return Dm("MODE DCV;RANGE 10 DCV;SEND", &g_reading, 1); }

class EachFault : public BenchFaults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(EachFault, EndsInTheDriversOwnMessageInTime) {
    const FaultCase& c = GetParam();
    build(c.bench_toml);
    const int64_t t0 = plat::clock_us();
    EXPECT_EQ(c.act(), -1);
    EXPECT_EQ(last_error().substr(0, std::string(c.message).size()), c.message);
    EXPECT_LE(seconds_since(t0), c.limit_s);
}

INSTANTIATE_TEST_SUITE_P(
    Bench, EachFault,
    ::testing::Values(
        FaultCase{"MultimeterOffTheBus", "[instruments.Dm1]\nfault = \"off_bus\"\n", reading,
                  "DRIVER ERROR-> Dm WON'T COMMUNICATE", kBus},
        FaultCase{"MuteMultimeter", "[instruments.Dm1]\nfault = \"mute\"\n", reading,
                  "DRIVER ERROR-> Dm WON'T COMMUNICATE", kBus},
        FaultCase{"SlowMultimeter", "[instruments.Dm1]\nfault = \"slow\"\ndelay = 60\n", reading,
                  "DRIVER ERROR-> TIME OUT OCCURED WHILE WAITING FOR DMM MEASUREMENT", 5.5},
        FaultCase{"MultimeterAnsweringGarbage", "[instruments.Dm1]\nfault = \"garbage\"\n", reading,
                  "DRIVER ERROR-> Dm REPLY <", 1.5},
        FaultCase{"SupplyOffTheBus", "[instruments.Ps1]\nfault = \"off_bus\"\n", [] { return Ps("VOLT 5", 1); },
                  "DRIVER ERROR-> Ps WON'T COMMUNICATE", kBus},
        FaultCase{"OverloadSupplyMute", "[instruments.Ps2]\nfault = \"mute\"\n", [] { return Ps("VOLT 5", 2); },
                  "DRIVER ERROR-> Ps WON'T COMMUNICATE", kBus},
        FaultCase{"RelayScannerOffTheBus", "[instruments.Rt1]\nfault = \"off_bus\"\n",
                  [] { return Route("CLOSE PS_OUT:CH1"); }, "DRIVER ERROR-> Rt WON'T COMMUNICATE", kBus},
        // The unit switched off: nothing on board 1 takes the search's writes.
        FaultCase{"DutOffTheBus", "[instruments.Dut1]\nfault = \"off_bus\"\n",
                  [] { return static_cast<int16_t>(DutWrite("*CLS")); }, "DUT I/O ERROR->  NO DUT FOUND ON THE BUS",
                  kBus},
        FaultCase{"MuteDut", "[instruments.Dut1]\nfault = \"mute\"\n",
                  [] { return static_cast<int16_t>(DutWrite("*CLS")); },
                  "DUT I/O ERROR-> CANNOT READ STRING FROM DUT!", 2 * kBus + 2}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.what); });

// A unit whose address switch is not where g_config says is found by the
// search, and the inventory's entry follows it.
TEST_F(BenchFaults, TheDutAtAnotherAddressIsFound) {
    build("[instruments.Dut1]\naddress = 7\n");
    ASSERT_GE(DutWrite("*CLS"), 0) << last_error();
    EXPECT_EQ(dut_channel().address, 107);
    InstrEntry* e = inventory();
    while (e && *e->name != "Dut") e = e->next;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->address, 7);
}

// A relay that does not close cannot be seen by the relay driver: the path
// delivers nothing, and the measurement through it reads what is there.
TEST_F(BenchFaults, ARelayThatDoesNotCloseLeavesTheInputWithNothing) {
    build("[instruments.Rt1]\nstuck_open = [101]\n");
    const auto ch1 = term("DUT.CH1");
    ASSERT_EQ(Route("CLOSE PS_OUT:CH1,DMM_IN:CH1"), 0) << last_error();
    ASSERT_EQ(Ps("VOLT 5", 1), 0) << last_error();
    EXPECT_TRUE(net().signal_at(ch1).empty());
    EXPECT_NEAR(dmm(), 0.0, 1e-5);
}

}  // namespace

namespace {

// A supply that is not on the bus: the manual supply driver tells the
// operator what to set, the operator sets it on the bench.
class ManualSupplyBench : public StationBench {
protected:
    void SetUp() override {
        station_files();
        g_config(block("Dm", "hp3456a", 1, 22) + block("*Ps", "hp6216a", 3, 0) + block("Dut", "vdx540", 1, 1));
        StationBench::SetUp();
    }
};

TEST_F(ManualSupplyBench, TheOperatorSetsWhatTheManualSupplyDriverShows) {
    const auto out = term("Ps3.OUT");
    net().set_load(out, 1e6);
    ASSERT_EQ(Ps("VOLTS 5;OUT ON", 3), 0) << last_error();
    EXPECT_TRUE(saw("SET: hp6216a (PS unit 3) VOLTAGE Control to 5.00000 V"));
    EXPECT_NEAR(net().dc_at(out), 5.0, 5.0 * 2e-3 + 5e-3);
    ASSERT_EQ(Ps("RESET", 3), 0) << last_error();
    EXPECT_EQ(net().dc_at(out), 0.0);
}

}  // namespace

namespace {

// Every model of the bench answers its driver: a station with one of each,
// reset as init_instr resets them, then set and read through the class
// functions. A string a model refused would show at the driver's next
// status check, or as a reading that never comes.
class EveryModel : public StationBench {
protected:
    void SetUp() override {
        station_files();
        g_config(block("Dm", "hp3456a", 1, 22) + block("Dm", "hp3478a", 2, 23) + block("Dm", "fl8840a", 3, 24) +
                 block("Dm", "fl8842a", 4, 25) + block("Dm", "dm7210", 5, 26) + block("Dm", "dm7310", 6, 27) +
                 block("Dm", "dm3780", 7, 28) + block("Ps", "dp4400", 1, 5) + block("Ps", "ps7210", 2, 6) +
                 block("Ps", "ps7204", 3, 8) + block("Rt", "si7220", 1, 7) + block("Rt", "rx3100", 2, 9) +
                 block("Rt", "msx6150", 3, 10) + block("Sm", "rx3100", 1, 11) + block("Relay", "mi7210", 1, 12) +
                 block("Dut", "vdx540", 1, 1));
        StationBench::SetUp();
    }
};

TEST_F(EveryModel, EachAnswersItsDriver) {
    EXPECT_TRUE(bench->missing().empty());
    ASSERT_EQ(Gp_reset(), 0) << last_error();
    EXPECT_FALSE(saw("DRIVER ERROR"));
    for (int16_t unit = 1; unit <= 7; ++unit) {
        SCOPED_TRACE(unit);
        double v = 1;
        EXPECT_EQ(Dm("MODE DCV;RANGE 10 DCV;SEND", &v, unit), 0) << last_error();
        EXPECT_NEAR(v, 0.0, 1e-3);  // nothing at its input
        EXPECT_EQ(Dm("MODE OHMS;RANGE AUTO", &v, unit), 0) << last_error();
    }
    for (int16_t unit = 1; unit <= 3; ++unit) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(Ps("VOLT 1.5;OUT ON", unit), 0) << last_error();
        EXPECT_NEAR(net().dc_at(term(("Ps" + std::to_string(unit) + ".OUT").c_str())), 1.5, 0.02);
    }
    EXPECT_EQ(Rt("CLOSE 101,102", 1), 0) << last_error();
    EXPECT_TRUE(bench->instrument("Rt", 1)->relay_closed(102));
    EXPECT_EQ(Rt("CLOSE 3,4", 2), 0) << last_error();
    EXPECT_TRUE(bench->instrument("Rt", 2)->relay_closed(4));
    EXPECT_EQ(Rt("CLOSE 5", 3), 0) << last_error();
    EXPECT_TRUE(bench->instrument("Rt", 3)->relay_closed(5));
    EXPECT_EQ(Sm("C1,2;Z1"), 0) << last_error();
    EXPECT_TRUE(bench->instrument("Sm", 1)->relay_closed(2));
    EXPECT_FALSE(bench->instrument("Sm", 1)->relay_closed(1));
    // Gp_reset passes the Relay class over; its RESET makes port 3 an output.
    EXPECT_EQ(Relay("RESET", nullptr, 1), 0) << last_error();
    EXPECT_EQ(Relay("ON", nullptr, 1), 0) << last_error();
    EXPECT_TRUE(bench->instrument("Relay", 1)->relay_closed(1));
    EXPECT_EQ(Relay("OFF", nullptr, 1), 0) << last_error();
    EXPECT_FALSE(bench->instrument("Relay", 1)->relay_closed(1));
}

}  // namespace
