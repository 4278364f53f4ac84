// dc_gains, offset_accuracy, dc_balances and lf_cal against a scripted DUT
// whose measurements the test chooses, with the station's supply, relay
// scanner and multimeter models on the instrument bus: the values the
// procedures derive from given readings, the commands they send, the steps
// they log.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "config/r_config.h"
#include "instruments/os_route.h"
#include "procedures/procedures.h"
#include "sim/instruments/twin.h"
#include "sim/scripted_device.h"
#include "testlib/dut_double.h"

namespace {

using namespace testlib_test;
using V = std::vector<std::string>;

std::string station_file(const char* name) {
    std::ifstream in(std::string(MOSK_SOURCE_DIR) + "/station/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An HP 3456A that is always ready and reads, at each trigger, the next
// value the test gave it.
class MeterDouble : public sim::ScriptedDevice {
public:
    explicit MeterDouble(int address) : ScriptedDevice(address) { set_status(0x04); }
    std::deque<double> readings;
    void on_message(std::string_view text) override {
        ScriptedDevice::on_message(text);
        if (text == "T2" && !readings.empty()) {
            reply(std::to_string(readings.front()) + "\r\n");
            readings.pop_front();
        }
    }
};

class ScriptedUnit : public DutBench {
protected:
    ScriptedUnit() {
        g_config(block("Dut", "vdx540", 1, 1) + block("Ps", "dp4400", 1, 5) + block("Rt", "si7220", 1, 7) +
                 block("Dm", "hp3456a", 1, 22));
        file("r_config", station_file("r_config"));
        for (auto [driver, cls, address] : {std::tuple{"dp4400", "Ps", 5}, std::tuple{"si7220", "Rt", 7}}) {
            sim::TwinSetup s;
            s.cls = cls;
            s.address = address;
            twins_.push_back(sim::make_twin(driver, s));
            board0().bus().attach(*twins_.back());
        }
        board0().bus().attach(meter);
        station().trace().set_sink([this](std::string_view line) { bus_.emplace_back(line); });
        dut.respond = [this](std::string_view m, std::string& r) {
            if (m == "MEASUREMENT:IMMED:VALUE?") {
                if (means.empty()) {
                    ADD_FAILURE() << "a measurement more than the test gave";
                    r = "0\n";
                } else {
                    r = means.front() + "\n";
                    means.pop_front();
                }
                return true;
            }
            if (m == "ERRLOG:FIRST?") {
                r = "\"\"\n";
                return true;
            }
            return false;
        };
    }
    ~ScriptedUnit() override {
        station().trace().set_sink(nullptr);
        free_r_config();
    }
    void SetUp() override {
        ASSERT_EQ(read_r_config(), 0) << last_error();
        router_forget();
        open_channel();
    }
    int16_t run(const char* test, int16_t (*procedure)()) {
        g_test_name = test;
        log.calls.clear();
        clear_error();
        dut.forget_messages();
        return procedure();
    }
    // The DUT's answers to its MEAN measurements, in order.
    void answer_means(std::initializer_list<double> values, int times = 1) {
        for (double v : values)
            for (int i = 0; i < times; ++i) means.push_back(std::to_string(v));
    }
    // The texts the station sent the instrument at `address` on board 0.
    V sent_to(int address) const {
        V out;
        std::string cur;
        bool to_it = false;
        for (const std::string& l : bus_) {
            if (l.find("gpib0 ") == std::string::npos) continue;
            if (l.find("LAD ") != std::string::npos) to_it = l.find("LAD " + std::to_string(address)) != std::string::npos;
            const size_t dat = l.find("DAT ");
            if (dat == std::string::npos || l.find("status byte") != std::string::npos || !to_it) continue;
            const int byte = std::stoi(l.substr(dat + 4, 2), nullptr, 16);
            if (byte == '\n') {
                out.push_back(cur);
                cur.clear();
            } else {
                cur += static_cast<char>(byte);
            }
        }
        return out;
    }
    // Where the DUT command first came among those sent (their count: never).
    size_t sent_at(const std::string& command) const {
        const V c = dut.commands();
        return static_cast<size_t>(std::find(c.begin(), c.end(), command) - c.begin());
    }
    // The DUT commands sent, from the first that begins with `from`.
    V commands_from(const std::string& from) const {
        const V all = dut.commands();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rfind(from, 0) == 0) return V(all.begin() + static_cast<long>(i), all.end());
        return {};
    }

    std::deque<std::string> means;
    MeterDouble meter{22};

private:
    std::vector<std::unique_ptr<sim::Twin>> twins_;
    std::vector<std::string> bus_;
};

const char kErrorLog[] =
    "  TEST = ERROR_LOG ( TEXT = OK_LOG_ERRORS ( \"Calibration constants restored\" )\n"
    "                     TEXT = OK_DIAG_ERRORS ( \"Front panel\" ) )\n";

std::string gains(const std::string& section, const std::string& channels, const std::string& vars) {
    return std::string("CONTROL (\n") + kErrorLog +
           "  TEST = dcgain ( TEXT = HELPTOPIC ( \"NONE\" ) TEXT = DUT_SET ( \"NONE\" )\n"
           "    VARIABLE = ACQ_DELAY ( VALUE 2 ) VARIABLE = SEC_STEP_OFFSET ( VALUE 100 )\n"
           "    TEXT = SECTIONS ( \"" + section + "\" )\n"
           "    SECTION = " + section + " ( TEXT = TIMEPERDIV ( \"HORIZONTAL:MAIN:SCALE 1E-3\" )\n"
           "      VARIABLE = DC_RANGE ( VALUE 6 ) TEXT = CHANNELS ( \"" + channels + "\" )\n"
           "      STEP = 1 ( NAME \"gain\" TEXT = VARS ( " + vars + " )\n"
           "        SPECTYPE = CAL ( UNITS \"%\" ABSOLUTE -1.5, 1.5 ) )\n"
           "      STEP = 2 ( NAME \"no limits\" TEXT = VARS ( " + vars + " ) ) ) )\n)\n";
}

// 0.3 V either side of the centre at 0.1 V/div; the DUT measures 1 % short.
TEST_F(ScriptedUnit, GainErrorIsTheMeasuredAgainstTheAppliedDifference) {
    control(gains("GAIN", "1 2", "\"0.1\" \"0\" \"0\" \"4\""));
    answer_means({0.297, -0.297}, 4);
    answer_means({0.303, -0.303}, 4);
    ASSERT_EQ(run("dcgain", dc_gains), 0) << last_error();
    // A step without limits is neither measured nor logged; the second
    // channel's step number is raised by the offset.
    EXPECT_EQ(log.of("Logd"), (V{"P;1;-1.000;%;-1.50;;1.50;;CH1 gain;", "P;101;1.000;%;-1.50;;1.50;;CH2 gain;"}));
    EXPECT_TRUE(means.empty());
    const V supply = sent_to(5);
    // RESET, then +0.3 V, RESET and -0.3 V: the supply's own strings.
    EXPECT_NE(std::find(supply.begin(), supply.end(), "V1+0030000"), supply.end());
    EXPECT_NE(std::find(supply.begin(), supply.end(), "V1-0030000"), supply.end());
    // A section without "50" never reads the multimeter.
    const V m = meter.messages();
    EXPECT_EQ(std::count(m.begin(), m.end(), "T2"), 0);
    const V c = commands_from("CH1:VOLTS");
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(c[0], "CH1:VOLTS 0.100");
    EXPECT_EQ(c[1], "CH1:OFFSET 0e+00");
    EXPECT_EQ(c[2], "CH1:POSITION 0.000e+00");
    // The second channel's supply path replaces the first's.
    const V relays = sent_to(7);
    EXPECT_NE(std::find(relays.begin(), relays.end(), "OP 101"), relays.end());
}

// Position 2 at 10 mV/div: the screen centre sits at -20 mV, and the two
// voltages lie symmetric about it.
TEST_F(ScriptedUnit, VoltagesLieAboutTheScreenCentre) {
    control(gains("GAIN", "3", "\"0.01\" \"2\" \"0\" \"1\""));
    answer_means({0.0103, -0.0497});
    ASSERT_EQ(run("dcgain", dc_gains), 0) << last_error();
    const V supply = sent_to(5);
    EXPECT_NE(std::find(supply.begin(), supply.end(), "V1+0001000"), supply.end());  // -20 mV + 30 mV
    EXPECT_NE(std::find(supply.begin(), supply.end(), "V1-0005000"), supply.end());  // -20 mV - 30 mV
    // A channel list of one.
    EXPECT_EQ(log.of("Logd"), V{"P;201;0.000;%;-1.50;;1.50;;CH3 gain;"});
}

// In 50 ohm the supply drives x / 50 and the multimeter across the input
// reads what arrived: the applied difference is the meter's.
TEST_F(ScriptedUnit, FiftyOhmSectionsReadTheMultimeter) {
    control(gains("GAIN50", "1", "\"0.1\" \"0\" \"0\" \"1\""));
    meter.readings = {0.2985, -0.2985};
    answer_means({0.297, -0.297});
    ASSERT_EQ(run("dcgain", dc_gains), 0) << last_error();
    EXPECT_EQ(log.of("Logd"), V{"P;1;-0.503;%;-1.50;;1.50;;CH1 gain;"});
    const V supply = sent_to(5);
    EXPECT_NE(std::find(supply.begin(), supply.end(), "A+006000"), supply.end());  // +0.3 V / 50 ohm
    EXPECT_NE(std::find(supply.begin(), supply.end(), "A-006000"), supply.end());
    // The HP meter, auto-zeroed, reads on its external trigger; the tee is
    // opened after each reading.
    const V m = meter.messages();
    EXPECT_NE(std::find(m.begin(), m.end(), "Z1"), m.end());
    EXPECT_EQ(std::count(m.begin(), m.end(), "T2"), 4);
    const V relays = sent_to(7);
    EXPECT_EQ(std::count(relays.begin(), relays.end(), "OP 601,602,603,604"), 2);
}

// A meter that reads the same at both voltages saw nothing arrive.
TEST_F(ScriptedUnit, AMultimeterThatReadsNoDifferenceEndsTheTest) {
    control(gains("GAIN50", "1", "\"0.1\" \"0\" \"0\" \"1\""));
    meter.readings = {0.0, 0.0};
    answer_means({0.297, -0.297});
    EXPECT_EQ(run("dcgain", dc_gains), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(dcgain) DMM READ ZERO VOLTS AT DUT INPUT");
    EXPECT_TRUE(log.of("Logd").empty());
}

TEST_F(ScriptedUnit, VarsOfFewerThanFourLinesEndTheTest) {
    control(gains("GAIN", "1", "\"0.1\" \"0\" \"0\""));
    EXPECT_EQ(run("dcgain", dc_gains), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(dcgain) BAD VALUE IN CONTROL TEXT 'VARS'");
    EXPECT_TRUE(log.of("Logd").empty());
}

std::string offsets(const std::string& offset, const std::string& units) {
    return std::string("CONTROL (\n") + kErrorLog +
           "  TEST = offset ( TEXT = HELPTOPIC ( \"NONE\" ) TEXT = MF_SET ( \"NONE\" )\n"
           "    VARIABLE = SEC_STEP_OFFSET ( VALUE 10 ) TEXT = SECTIONS ( \"OFS\" )\n"
           "    SECTION = OFS ( TEXT = CHANNELS ( \"2\" )\n"
           "      STEP = 1 ( NAME \"offset\" VARIABLE = VOLTSPERDIV ( VALUE 0.1 )\n"
           "        VARIABLE = OFFSET ( VALUE " + offset + " )\n"
           "        SPECTYPE = PV ( UNITS \"" + units + "\" ABSOLUTE -6, 6 ) ) ) )\n)\n";
}

TEST_F(ScriptedUnit, OffsetResidualIsInTheStepsUnit) {
    g_run.sequence_name = "PV";
    control(offsets("0.5", "mV"));
    answer_means({0.002, 0.507});
    ASSERT_EQ(run("offset", offset_accuracy), 0) << last_error();
    EXPECT_EQ(log.of("Logd"), V{"P;11;5.000;mV;-6.00;;6.00;;CH2 offset;"});
    const V c = commands_from("CH2:VOLTS");
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c[0], "CH2:VOLTS 0.100");
    EXPECT_EQ(c[1], "CH2:OFFSET 0");
    EXPECT_FALSE(commands_from("CH2:OFFSET 5.000000e-01").empty());
    const V supply = sent_to(5);
    EXPECT_NE(std::find(supply.begin(), supply.end(), "V1+0050000"), supply.end());
}

TEST_F(ScriptedUnit, AnImpossibleMeanIsAFailedMeasurementNotAFailedStep) {
    g_run.sequence_name = "PV";
    control(offsets("0.5", "mV"));
    answer_means({0, 500});
    EXPECT_EQ(run("offset", offset_accuracy), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(offset) MEAN MEASUREMENT FAILED");
    EXPECT_TRUE(log.of("Logd").empty());
}

std::string balances(const std::string& sections, const std::string& channels) {
    return std::string("CONTROL (\n") + kErrorLog +
           "  TEST = dcbal ( TEXT = HELPTOPIC ( \"NONE\" ) TEXT = DUT_SET ( \"NONE\" )\n"
           "    VARIABLE = SEC_STEP_OFFSET ( VALUE 10 ) TEXT = SECTIONS ( " + sections + " )\n"
           "    SECTION = BAL ( TEXT = TIMEPERDIV ( \"HORIZONTAL:MAIN:SCALE 1E-6\" )\n"
           "      TEXT = CHANNELS ( \"" + channels + "\" )\n"
           "      STEP = 1 ( NAME \"balance\" TEXT = VARS ( \"0.005\" \"DC\" \"FIFTY\" \"4\" )\n"
           "        SPECTYPE = PV ( UNITS \"mV\" ABSOLUTE -2, 2 ) ) )\n"
           "    SECTION = SHIFT ( TEXT = TIMEPERDIV ( \"HORIZONTAL:MAIN:SCALE 1E-6\" )\n"
           "      TEXT = CHANNELS ( \"" + channels + "\" )\n"
           "      STEP = 1 ( NAME \"shift\" TEXT = VARS ( \"1.0\" \"DC\" \"MEG\" \"1\" )\n"
           "        TEXT = SETUP1 ( \"CH?:POSITION 1\" ) TEXT = SETUP2 ( \"CH?:VOLTS 1.0;COUPLING GND\" )\n"
           "        SPECTYPE = PV ( UNITS \"mV\" ABSOLUTE -2, 2 ) ) ) )\n)\n";
}

// All channels are measured when the first channel's step comes up; the
// others' values are handed out at their own steps.
TEST_F(ScriptedUnit, BalanceMeasuresEveryChannelAtTheFirstChannelsStep) {
    g_run.sequence_name = "PV";
    control(balances("\"BAL\"", "1 3"));
    // Four acquisitions, each measuring CH1 then CH3.
    for (double ch1 : {1.0e-3, 1.2e-3, 0.8e-3, 1.0e-3}) answer_means({ch1, -0.5e-3});
    ASSERT_EQ(run("dcbal", dc_balances), 0) << last_error();
    EXPECT_EQ(log.of("Logd"), (V{"P;1;1.000;mV;-2.00;;2.00;;CH1 balance;", "P;21;-0.500;mV;-2.00;;2.00;;CH3 balance;"}));
    // Zoomed in while the section measures.
    EXPECT_LT(sent_at(":ZOOM:STATE ON"), sent_at("MEASUREMENT:IMMED:VALUE?"));
    EXPECT_LT(sent_at("MEASUREMENT:IMMED:VALUE?"), sent_at(":ZOOM:STATE OFF"));
    EXPECT_LT(sent_at(":ZOOM:STATE OFF"), dut.commands().size());
}

// The shift is the first set-up's mean less the second's; the first "CH?"
// of each set-up becomes each channel's.
TEST_F(ScriptedUnit, ShiftComparesTheTwoSetUps) {
    g_run.sequence_name = "PV";
    control(balances("\"SHIFT\"", "1 3"));
    answer_means({2.0e-3, 1.0e-3, 2.5e-3, 1.5e-3});
    ASSERT_EQ(run("dcbal", dc_balances), 0) << last_error();
    EXPECT_EQ(log.of("Logd"), (V{"P;1;-0.500;mV;-2.00;;2.00;;CH1 shift;", "P;21;-0.500;mV;-2.00;;2.00;;CH3 shift;"}));
    EXPECT_LT(sent_at("CH1:POSITION 1"), sent_at("CH3:POSITION 1"));
    EXPECT_LT(sent_at("CH3:POSITION 1"), sent_at("CH1:VOLTS 1.0;COUPLING GND"));
    EXPECT_LT(sent_at("CH1:VOLTS 1.0;COUPLING GND"), sent_at("CH3:VOLTS 1.0;COUPLING GND"));
    EXPECT_LT(sent_at("CH3:VOLTS 1.0;COUPLING GND"), dut.commands().size());
}

// The same step number in two sections: each later channel's step takes the
// value its own section measured.
TEST_F(ScriptedUnit, KeptValuesAreTakenFromTheirOwnSection) {
    g_run.sequence_name = "PV";
    control(balances("\"BAL\" \"SHIFT\"", "2 4"));
    for (int i = 0; i < 4; ++i) answer_means({0.1e-3, 0.2e-3});
    answer_means({1.0e-3, 3.0e-3, 1.0e-3, 2.0e-3});
    ASSERT_EQ(run("dcbal", dc_balances), 0) << last_error();
    EXPECT_EQ(log.of("Logd"),
              (V{"P;11;0.100;mV;-2.00;;2.00;;CH2 balance;", "P;31;0.200;mV;-2.00;;2.00;;CH4 balance;",
                 "P;11;0.000;mV;-2.00;;2.00;;CH2 shift;", "P;31;1.000;mV;-2.00;;2.00;;CH4 shift;"}));
}

}  // namespace
