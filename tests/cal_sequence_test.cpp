// The calibration sequence's first tests through the whole executive on the
// simulated station: the unit's set-up and serial number, then cold_start,
// spc and temperature_set with every step in the pass/fail table (TMODE D),
// the data-log file, and the calibration temperature the unit keeps in its
// NV RAM for the next run.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ports.h"
#include "sim/bench/bench.h"
#include "sim/bench/bench_file.h"
#include "sim/station.h"
#include "sim/vdx540/vdx540.h"
#include "tests/scenario.h"

namespace {

bool has(const std::string& s, const char* t) { return s.find(t) != std::string::npos; }

// The station's inventory without the instruments these tests never use
// (their drivers are not all there yet): the multimeter, the DC source,
// the relay scanner and the unit.
const char kInventory[] =
    "GVERSION \"$Revision: 1.1 $\"\n"
    "CEDAT ( ISYSTEMNO \"1\" INAME \"Dut\" IDDRIVER \"vdx540\" IUNIT \"1\" IADDRESS \"1\" IIDNO \"DUT\"\n"
    "  IDUEDATE \"n/a\" IMODELOPTION \"VDX540 4-channel DSO\" ITYPEID \"DUT\" )\n"
    "CEDAT ( ISYSTEMNO \"1\" INAME \"Dm\" IDDRIVER \"hp3456a\" IUNIT \"1\" IADDRESS \"22\" IIDNO \"CE-0412\"\n"
    "  IDUEDATE \"03/15/49\" ITYPEID \"DMM\" )\n"
    "CEDAT ( ISYSTEMNO \"1\" INAME \"Ps\" IDDRIVER \"dp4400\" IUNIT \"1\" IADDRESS \"5\" IIDNO \"CE-0388\"\n"
    "  IDUEDATE \"04/02/49\" ITYPEID \"DC SOURCE\" )\n"
    "CEDAT ( ISYSTEMNO \"1\" INAME \"Rt\" IDDRIVER \"si7220\" IUNIT \"1\" IADDRESS \"7\" IIDNO \"CE-0500\"\n"
    "  IDUEDATE \"n/a\" ITYPEID \"SCANNER\" )\n";

class CalSequence : public mosk_test::Scenario {
protected:
    void SetUp() override {
        station_files();
        file("g_config", kInventory);
        // Every step in the table, and a stop after each for the operator.
        env("TMODE", "DS");
        env("GPIB0", "PC2 1 5 87");
        std::filesystem::create_directories(drives.root() / "sim");
        sim::install_station_bench();
        plat::set_sim_ports(&sim::make_station_ports);
        ASSERT_EQ(plat::ports_open(), "") << sim::station_build_error();
    }
    void TearDown() override { plat::use_ports(nullptr); }

    // The list of the named tests by their numbers in the menu on screen
    // ("1.warm"), in the order given.
    static std::string list_of(const std::string& screen, const std::vector<std::string>& tests) {
        std::string list;
        for (const std::string& t : tests) {
            const size_t at = screen.find("." + t + " ");
            if (at == std::string::npos) continue;
            size_t b = at;
            while (b > 0 && std::isdigit(static_cast<unsigned char>(screen[b - 1]))) --b;
            list += (list.empty() ? "" : ",") + screen.substr(b, at - b);
        }
        return list;
    }

    // Answers the operator's questions of a CAL run of the named tests.
    void operate(const std::vector<std::string>& tests) {
        keys().responder = [this, tests](const std::string& s, plat::ScriptedKeys& k) {
            if (++answers_ > 200) return;  // the test fails with the screen it stopped at
            if (has(s, "PLEASE SELECT SEQUENCE TO EXECUTE")) k.text("1\n");
            else if (has(s, "PLEASE ENTER THE TEMPERATURE")) k.text("23\n");
            else if (has(s, "PLEASE ENTER THE HUMIDITY")) k.text("40\n");
            else if (has(s, "Enter DUT Serial Number")) k.text("b012345\n");
            else if (has(s, "Is this correct?")) k.text("1\n");
            else if (has(s, "RUN FULL SEQUENCE")) k.text("3\n");
            else if (has(s, "SPECIFY TEST(S) TO BE RUN")) {
                // The list once; asked again, the operator ends the sequence.
                if (listed_++ == 0) k.text(list_of(s, tests) + "\n");
                else k.add(plat::keys::F3);
            }
            else if (has(s, "SEQUENCE COMPLETED") && has(s, "LEAVE <GOOD BYE>")) k.text("1\n");
            else k.add(plat::keys::RETURN);
        };
    }
    std::string datalog() const {
        std::ifstream f(drives.host("KOVMOSK/VDX540/B012345.DLF"));
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    int count_screens(const char* text) const {
        int n = 0;
        for (const std::string& sc : screens()) n += has(sc, text);
        return n;
    }
    int answers_ = 0;
    int listed_ = 0;
};

TEST_F(CalSequence, WarmUpSelfCalibrationAndTemperatureRunAndAreLogged) {
    operate({"warm", "selfcal", "tempset"});
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(saw("MOSK SYSTEM ERROR")) << screens()[static_cast<size_t>(std::max(0, first_screen_with("MOSK SYSTEM ERROR")))];
    // Every step in the table, passed, with the running status beside it,
    // and the operator stopped after each.
    EXPECT_EQ(count_screens("Stop on Single Step"), 2);
    EXPECT_TRUE(saw(" P  | cold start"));
    EXPECT_TRUE(saw(" P  | signal path compensation"));
    EXPECT_TRUE(saw("*** INTERNAL CALIBRATION COMPLETED ***"));
    EXPECT_FALSE(saw(" F  |"));
    EXPECT_TRUE(saw("passing"));
    EXPECT_FALSE(saw("*** F A I L I N G ***"));
    // The calibration group was not completed by this partial run.
    EXPECT_TRUE(saw("Incomplete VERT calibration.  The following tests not run:"));

    const std::string log = datalog();
    EXPECT_TRUE(has(log, "TTSNM \"warm\""));
    EXPECT_TRUE(has(log, "TTSNM \"selfcal\""));
    EXPECT_TRUE(has(log, "TTSNM \"tempset\""));
    EXPECT_TRUE(has(log, "PSTPD \"cold start\""));
    EXPECT_TRUE(has(log, "PSTPD \"signal path compensation\""));
    EXPECT_TRUE(has(log, "TTSVN \"1.33\""));
    EXPECT_FALSE(has(log, "PRSLT \"F\""));

    // The unit switched on again holds what the run wrote into its NV RAM.
    const sim::BenchSpec bench = sim::read_bench(drives.root() / "sim");
    sim::Vdx540 again(1, bench.unit, drives.root() / "sim");
    EXPECT_EQ(again.nvram().get(sim::NvType::Long, 4108), 548.0);
    const double cal_temp = again.nvram().get(sim::NvType::Byte, 4400);
    EXPECT_GT(cal_temp, 20.0);
    EXPECT_LT(cal_temp, 60.0);
}

}  // namespace
