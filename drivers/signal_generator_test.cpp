// The signal-generator drivers: strings on the wire, the limits of every
// setting row, the Fluke generators' shared state with the correction
// table, and the manual generators' instructions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "datalog/datalog.h"
#include "drivers/fluke_sg.h"
#include "drivers/sg_common.h"
#include "drivers/sg_table.h"
#include "executive/os_err.h"
#include "instruments/classes.h"
#include "instruments/drvr_util.h"
#include "instruments/instr_fixture.h"

namespace {

using mosk_test::Msgs;

class SignalGenerator : public mosk_test::InstrScenario, public DataLogObserver {
protected:
    SignalGenerator() {
        fluke::reset_state();
        sgdrv::reference_flag("sg253") = false;
        sgdrv::reference_flag("sg254") = false;
        LogMode = LOG_OFF;  // the observer hears the characterization records
        set_datalog_observer(this);
    }
    ~SignalGenerator() override { set_datalog_observer(nullptr); }
    void call(std::string_view op, std::string_view arg) override {
        if (op == "Log_char_data") records.emplace_back(arg);
    }

    int16_t sg(const char* command, int16_t unit = 1) {
        clear_error();
        value = 0;
        return Sg(command, unit, &value);
    }
    // The messages a command sent.
    Msgs sent(mosk_test::StatusDevice& d, const char* command, int16_t unit = 1) {
        const size_t before = d.messages().size();
        EXPECT_EQ(sg(command, unit), 0) << command << ": " << last_error();
        return Msgs(d.messages().begin() + static_cast<long>(before), d.messages().end());
    }
    // A command refused with `message`, nothing sent.
    void refused(mosk_test::StatusDevice& d, const char* command, const std::string& message, int16_t unit = 1) {
        const size_t before = d.messages().size();
        EXPECT_EQ(sg(command, unit), -1) << command;
        EXPECT_EQ(last_error(), message) << command;
        EXPECT_EQ(d.messages().size(), before) << command;
    }

    static std::string table_text(int attenuation, double factor) {
        std::string t = "table\nfor tests\n\"$Revision: 1.2 $\"\ng_config_ver: 2.7\nDate: 01/02/24\n"
                        "Due_date: 01/02/25\nAttenuation = " + std::to_string(attenuation) + "X\nheading\n";
        for (int r = 0; r < sgtable::MAX_ROWS; ++r) {
            for (int k = 0; k < sgtable::COLUMNS; ++k) {
                char n[16];
                std::snprintf(n, sizeof n, "%s%.5f", k ? " " : "", factor + r / 10000.0 + k / 1000.0);
                t += n;
            }
            t += "\n";
        }
        return t;
    }

    double value = 0;
    std::vector<std::string> records;
};

// ---- Fluke 6060A / 6061A ----

TEST_F(SignalGenerator, FlukeStringsAndLimits) {
    mosk_test::StatusDevice& d = device(2);
    inventory(block("Sg", "fl6060a", 1, 2) + block("Sg", "fl6061a", 2, 3));
    mosk_test::StatusDevice& d2 = device(3);
    EXPECT_EQ(sent(d, "reset; out on; out off"), (Msgs{"AE0,AI0,FI0,FE0", "AP-120DB,FR1MZ,RO0", "RO1", "RO0"}));
    EXPECT_EQ(sent(d, "FREQ 50E6;DBM 0;VRMS 1;VOLTS 0.5;VPP 2.0"),
              (Msgs{"FR50.000000MZ", "AP0.000000DB", "AP1.000000V", "AP0.500000V", "AP0.707107V"}));
    // The attenuation factor raises every level at the generator.
    EXPECT_EQ(sent(d, "ATTEN 2;VPP 2.5;DBM -6;VRMS 1"), (Msgs{"AP1.767767V", "AP0.020600DB", "AP2.000000V"}));
    EXPECT_EQ(sent(d, "NATIVE fr 3 mz"), (Msgs{"FR 3 MZ "}));

    // The rows' limits: 6060A 0.1 .. 1050 MHz, -137 .. 15 dBm; 6061A from
    // 0.01 MHz and -127 dBm; volts 0 .. 2 rms at the generator.
    ASSERT_EQ(sg("ATTEN 1"), 0);
    EXPECT_EQ(sent(d, "FREQ 1E5;FREQ 1.05E9;DBM -137;DBM 15;VRMS 1E-6;VRMS 2"),
              (Msgs{"FR0.100000MZ", "FR1050.000000MZ", "AP-137.000000DB", "AP15.000000DB", "AP0.000001V",
                    "AP2.000000V"}));
    refused(d, "FREQ 9E4", "DRIVER ERROR-> 0.09 FREQ WOULD EXCEED SG RANGE");
    refused(d, "FREQ 1.06E9", "DRIVER ERROR-> 1060 FREQ WOULD EXCEED SG RANGE");
    refused(d, "DBM -137.5", "DRIVER ERROR-> -137.5 DBM WOULD EXCEED SG RANGE");
    refused(d, "DBM 15.1", "DRIVER ERROR-> 15.1 DBM WOULD EXCEED SG RANGE");
    refused(d, "VRMS 2.01", "DRIVER ERROR-> 2.01 VRMS WOULD EXCEED SG RANGE");
    // The generator refuses 0 V (and keeps its level): so does the driver.
    refused(d, "VRMS 0", "DRIVER ERROR-> 0 VRMS WOULD EXCEED SG RANGE");
    refused(d, "VPP 0", "DRIVER ERROR-> 0 VPP WOULD EXCEED SG RANGE");
    refused(d, "VPP -1", "DRIVER ERROR-> -0.353553 VPP WOULD EXCEED SG RANGE");
    refused(d, "ATTEN 2;VRMS 1.5", "DRIVER ERROR-> 3 VRMS WOULD EXCEED SG RANGE");
    ASSERT_EQ(sg("ATTEN 1"), 0);
    EXPECT_EQ(sent(d2, "FREQ 1E4;DBM -127", 2), (Msgs{"FR0.010000MZ", "AP-127.000000DB"}));
    refused(d2, "DBM -128", "DRIVER ERROR-> -128 DBM WOULD EXCEED SG RANGE", 2);
    refused(d2, "FREQ 9E3", "DRIVER ERROR-> 0.009 FREQ WOULD EXCEED SG RANGE", 2);

    struct Case {
        const char* command;
        const char* message;
    } cases[] = {
        {"FREQ", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR SG FREQ COMMAND."},
        {"VPP ONE", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR SG VPP COMMAND ONE"},
        {"OUT", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR SG OUT COMMAND."},
        {"OUT UP", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR SG OUT COMMAND UP"},
        {"TABLE", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR SG TABLE COMMAND."},
        {"TABLE MAYBE", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR SG TABLE COMMAND MAYBE"},
        {"ATTEN", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR SG ATTEN COMMAND."},
        {"SWEEP ON", "DRIVER ERROR-> Fluke 6060A COMMAND <SWEEP> NOT SUPPORTED"},
    };
    for (const Case& c : cases) refused(d, c.command, c.message);
}

TEST_F(SignalGenerator, FlukeAttenuationFactor) {
    mosk_test::StatusDevice& d = device(2);
    inventory(block("Sg", "fl6060a", 1, 2));
    // 0, text that reads as 0, a negative factor or one beyond 16 bits:
    // the factor goes back to 1 and the command fails.
    for (const char* bad : {"0", "NONE", "-2", "40000"}) {
        ASSERT_EQ(sg("ATTEN 3"), 0);
        EXPECT_EQ(sg((std::string("ATTEN ") + bad).c_str()), -1) << bad;
        EXPECT_EQ(last_error(), std::string("DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR SG ATTEN COMMAND ") + bad);
        EXPECT_EQ(fluke::state().attenuation, 1) << bad;
    }
    // A whole number is read from the leading digits.
    EXPECT_EQ(sent(d, "ATTEN 2.7;VRMS 0.5"), (Msgs{"AP1.000000V"}));
}

TEST_F(SignalGenerator, FlukeCorrectedLevels) {
    mosk_test::StatusDevice& d = device(2);
    inventory(block("Sg", "fl6060a", 1, 2));
    file("sg1.tbl", table_text(3, 1.02));
    sgtable::SgTable t;
    ASSERT_EQ(sgtable::parse_sg_table(table_text(3, 1.02), &t), 3);

    // Before the table: VPP 2.5 with factor 2 as in the worked example.
    EXPECT_EQ(sent(d, "ATTEN 2;VPP 2.5"), (Msgs{"AP1.767767V"}));
    // The table's line 7 makes 3 the factor; a level or frequency command
    // then sets both, the level corrected and in volts rms.
    EXPECT_EQ(sent(d, "TABLE ON"), Msgs{});
    EXPECT_EQ(fluke::state().attenuation, 3);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(sg("VPP 1.0"), 0) << last_error();
    const Msgs m = sent(d, "FREQ 10007500");
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], "FR10.007500MZ");
    const double c = sgtable::sg_correction(t, 10.0075, 1.0, 3);
    char want[32];
    std::snprintf(want, sizeof want, "AP%fV", 3 * 1.0 / 2.8284271 * c);
    EXPECT_EQ(m[1], want);
    EXPECT_GT(c, 1.02);

    // DBM with the table: the same two strings.
    const Msgs dbm = sent(d, "DBM -10");
    ASSERT_EQ(dbm.size(), 2u);
    EXPECT_EQ(dbm[0], "FR10.007500MZ");
    std::snprintf(want, sizeof want, "AP%fV",
                  3 * dbm_to_vpp(-10) / 2.8284271 * sgtable::sg_correction(t, 10.0075, dbm_to_vpp(-10), 3));
    EXPECT_EQ(dbm[1], want);

    // Outside the table's level range (here above 16.5 dBm at the
    // generator) the level goes uncorrected.
    ASSERT_EQ(sg("ATTEN 2"), 0);
    EXPECT_EQ(sent(d, "VPP 2.5"), (Msgs{"FR10.007500MZ", "AP1.767767V"}));

    // RESET and TABLE OFF clear the flag only; TABLE ON for the same unit
    // takes the table in memory without reading the file again.
    std::filesystem::remove(drives.host("KOVMOSK/FILES/sg1.tbl"));
    EXPECT_EQ(sent(d, "RESET;VPP 1"), (Msgs{"AE0,AI0,FI0,FE0", "AP-120DB,FR1MZ,RO0", "AP0.707107V"}));
    EXPECT_EQ(sg("TABLE ON;TABLE OFF;TABLE ON"), 0) << last_error();
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(fluke::state().requested_mhz, 10.0075);
    EXPECT_EQ(sent(d, "TABLE OFF;VPP 1").size(), 1u);
}

// A 6060B on the 6060A's driver: its own range, 10 kHz and -127 dBm.
TEST_F(SignalGenerator, Fluke6060bKeepsToItsRange) {
    mosk_test::StatusDevice& d = device(4);
    inventory(block("Sg", "fl6060b", 1, 4));
    EXPECT_EQ(sent(d, "RESET;FREQ 1E4;DBM -127"),
              (Msgs{"AE0,AI0,FI0,FE0", "AP-120DB,FR1MZ,RO0", "FR0.010000MZ", "AP-127.000000DB"}));
    refused(d, "DBM -130", "DRIVER ERROR-> -130 DBM WOULD EXCEED SG RANGE");
    refused(d, "FREQ 9E3", "DRIVER ERROR-> 0.009 FREQ WOULD EXCEED SG RANGE");
}

TEST_F(SignalGenerator, FlukeStateIsSharedAndTablesBelongToTheirUnit) {
    mosk_test::StatusDevice& d1 = device(2);
    mosk_test::StatusDevice& d2 = device(3);
    inventory(block("Sg", "fl6060a", 1, 2) + block("Sg", "fl6061a", 2, 3));
    file("sg1.tbl", table_text(2, 1.01));
    ASSERT_EQ(sg("TABLE ON;FREQ 1E8;VPP 0.5"), 0) << last_error();

    // The table of unit 1 says nothing about unit 2: refused, not applied.
    refused(d2, "VPP 0.5", "DRIVER ERROR-> SG TABLE IS NOT LOADED FOR SG UNIT 2", 2);
    // Unit 2 has no table file: the factor falls to 1, the flag stays on,
    // and the next TABLE ON reads a file again.
    EXPECT_EQ(sg("TABLE ON", 2), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> SG TABLE DOES NOT EXISTS");
    EXPECT_EQ(fluke::state().attenuation, 1);
    EXPECT_EQ(fluke::state().table_on, 1);
    EXPECT_EQ(fluke::state().loaded_unit, fluke::NO_UNIT);
    refused(d1, "VPP 0.5", "DRIVER ERROR-> SG TABLE IS NOT LOADED FOR SG UNIT 1", 1);
    file("sg2.tbl", table_text(4, 1.01));
    ASSERT_EQ(sg("TABLE ON", 2), 0) << last_error();
    EXPECT_EQ(fluke::state().attenuation, 4);
    EXPECT_EQ(records.size(), 2u);
    // The requested frequency and level carried over from unit 1's commands.
    EXPECT_EQ(sent(d2, "VPP 0.5", 2).front(), "FR100.000000MZ");
    ASSERT_EQ(sg("TABLE ON", 1), 0);
    EXPECT_EQ(fluke::state().attenuation, 2);
    EXPECT_EQ(records.size(), 3u);
}

TEST_F(SignalGenerator, FlukeFreqSpecAndAmplSpec) {
    device(2);
    inventory(block("Sg", "fl6060a", 1, 2));
    struct Case {
        const char* command;
        double value;
    } ok[] = {
        {"FREQ_SPEC 1E6 HIGH", 5.0}, {"FREQ_SPEC 10000 LOW", -5.0}, {"AMPL_SPEC 0 LOW", -6.0},
        {"AMPL_SPEC -127 HIGH", 6.0},
    };
    for (const Case& c : ok) {
        EXPECT_EQ(sg(c.command), 0) << c.command << ": " << last_error();
        EXPECT_EQ(value, c.value) << c.command;
    }
    struct Bad {
        const char* command;
        const char* message;
    } bad[] = {
        {"FREQ_SPEC", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR Specvalue COMMAND FREQ_SPEC"},
        {"AMPL_SPEC 0", "DRIVER ERROR-> NO TOLERANCE ARGUMENT FORSpecvalue COMMAND AMPL_SPEC"},
        {"AMPL_SPEC 0 MIDDLE", "DRIVER ERROR-> NO TOLERANCE ARGUMENT FORSpecvalue COMMAND AMPL_SPEC"},
        {"FREQ_SPEC 1E7 HIGH", "DRIVER ERROR-> NO SPEC'S VALUE FOR SG FREQ_SPEC COMMAND 10000000.000000"},
        {"AMPL_SPEC 13 LOW", "DRIVER ERROR-> NO SPEC'S VALUE FOR SG AMPL_SPEC COMMAND 13.000000"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(sg(b.command), -1) << b.command;
        EXPECT_EQ(last_error(), b.message);
    }
}

// ---- the other programmable generators ----

TEST_F(SignalGenerator, HewlettPackardGenerators) {
    mosk_test::StatusDevice& a = device(19);
    mosk_test::StatusDevice& b = device(20);
    inventory(block("Sg", "hp8642a", 1, 19) + block("Sg", "hp8656a", 2, 20));
    EXPECT_EQ(sent(a, "RESET;FREQ 50E6;DBM -10;VRMS 0.5;VOLTS 2.236;VPP 1;OUT ON;OUT OFF;TABLE ON"),
              (Msgs{"AP-120DB,FR1MZ,APOF", "FR50.000000MZ", "AP-10.000000DB", "AP0.500000VL", "AP2.236000VL",
                    "AP0.353553VL", "R1", "R0"}));
    EXPECT_EQ(sent(a, "FREQ 1E5;FREQ 1.0575E9;DBM -140;DBM 20"),
              (Msgs{"FR0.100000MZ", "FR1057.500000MZ", "AP-140.000000DB", "AP20.000000DB"}));
    refused(a, "FREQ 1.06E9", "DRIVER ERROR-> 1060 FREQ WOULD EXCEED SG RANGE");
    refused(a, "DBM 20.5", "DRIVER ERROR-> 20.5 DBM WOULD EXCEED SG RANGE");
    refused(a, "VRMS 2.3", "DRIVER ERROR-> 2.3 VRMS WOULD EXCEED SG RANGE");
    refused(a, "VPP 0", "DRIVER ERROR-> 0 VPP WOULD EXCEED SG RANGE");
    refused(a, "DBM", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR SG DBM COMMAND.");

    EXPECT_EQ(sent(b, "RESET;FREQ 990E6;DBM 13;DBM -127;VRMS 0.998", 2),
              (Msgs{"AP-120DM,FR1MZ", "FR990.000000MZ", "AP13.000000DM", "AP-127.000000DM", "AP0.998000VL"}));
    refused(b, "FREQ 991E6", "DRIVER ERROR-> 991 FREQ WOULD EXCEED SG RANGE", 2);
    refused(b, "DBM 13.5", "DRIVER ERROR-> 13.5 DBM WOULD EXCEED SG RANGE", 2);
    refused(b, "OUT ON", "DRIVER ERROR-> Hewlett-Packard 8656A COMMAND <OUT> NOT SUPPORTED", 2);
}

TEST_F(SignalGenerator, WiltronGeneratorsByModel) {
    mosk_test::StatusDevice& a = device(11);
    mosk_test::StatusDevice& b = device(12);
    mosk_test::StatusDevice& c = device(13);
    inventory(block("Sg", "wt6722a20", 1, 11) + block("Sg", "wt6747a20", 2, 12) + block("Sg", "wt6759b10", 3, 13));
    EXPECT_EQ(sent(a, "RESET;DBM 5;FREQ 2E9;VPP 0.632455532;VRMS 1;OUT ON;OUT OFF"),
              (Msgs{"RST,L1-110.000000DM,CF110.000000MH,RF0", "L15.000000DM", "CF12000.000000MH", "L10.000000DM",
                    "L113.010300DM", "RF1", "RF0"}));
    refused(a, "FREQ 9E9", "DRIVER ERROR-> 9000 FREQ WOULD EXCEED SG RANGE");
    refused(a, "FREQ 9E6", "DRIVER ERROR-> 9 FREQ WOULD EXCEED SG RANGE");
    refused(a, "DBM -111", "DRIVER ERROR-> -111 DBM WOULD EXCEED SG RANGE");
    refused(a, "VPP 0", "DRIVER ERROR-> 0 VPP WOULD EXCEED SG RANGE");
    EXPECT_EQ(sent(b, "FREQ 2E10;DBM 20", 2), (Msgs{"CF120000.000000MH", "L120.000000DM"}));
    refused(b, "FREQ 2.1E10", "DRIVER ERROR-> 21000 FREQ WOULD EXCEED SG RANGE", 2);
    EXPECT_EQ(sent(c, "FREQ 2.65E10;DBM 10", 3), (Msgs{"CF126500.000000MH", "L110.000000DM"}));
    refused(c, "DBM 15", "DRIVER ERROR-> 15 DBM WOULD EXCEED SG RANGE", 3);
    EXPECT_EQ(sg("FREQ", 3), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> NO ARGUMENT GIVEN FOR SG FREQ COMMAND.");
    EXPECT_EQ(sg("ZAP", 3), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> WILTRON 6759B COMMAND <ZAP> NOT SUPPORTED");
}

TEST_F(SignalGenerator, Sg7230AndItsAccuracy) {
    mosk_test::StatusDevice& d = device(8);
    mosk_test::StatusDevice& d2 = device(9);
    inventory(block("Sg", "sg7230", 1, 8) + block("Sg", "sg7230", 2, 9));
    EXPECT_EQ(sent(d, "RESET;FREQ 1E6;DBM -10;VPP 1;VRMS 2;OUT ON;OUT OFF"),
              (Msgs{"INIT", "FRE 1000000.000000", "AMP -10.000000:DBM", "AMP 0.353553", "AMP 2.000000", "OUT ON",
                    "OUT OFF"}));
    refused(d, "FREQ 9E3", "DRIVER ERROR-> 9000 FREQ WOULD EXCEED SG RANGE");
    refused(d, "FREQ 1.2E9", "DRIVER ERROR-> 1.2e+09 FREQ WOULD EXCEED SG RANGE");
    refused(d, "DBM 19.5", "DRIVER ERROR-> 19.5 DBM WOULD EXCEED SG RANGE");
    refused(d, "VRMS 0.0005", "DRIVER ERROR-> 0.0005 VRMS WOULD EXCEED SG RANGE");

    ASSERT_EQ(sg("DBM -10;ACCURACY"), 0) << last_error();
    EXPECT_EQ(value, 1.5);
    ASSERT_EQ(sg("DBM -30;ACCURACY"), 0);
    EXPECT_EQ(value, 2.5);
    ASSERT_EQ(sg("FREQ 6E8;DBM 0;ACCURACY"), 0);
    EXPECT_EQ(value, 4.0);
    // A refused setting leaves the last one sent.
    EXPECT_EQ(sg("FREQ 2E9"), -1);
    ASSERT_EQ(sg("ACCURACY"), 0);
    EXPECT_EQ(value, 4.0);
    // Another SG 7230's settings are its own.
    EXPECT_EQ(sent(d2, "RESET;FREQ 5E7;DBM -10", 2), (Msgs{"INIT", "FRE 50000000.000000", "AMP -10.000000:DBM"}));
    ASSERT_EQ(sg("ACCURACY"), 0);
    EXPECT_EQ(value, 4.0);
    ASSERT_EQ(sg("ACCURACY", 2), 0);
    EXPECT_EQ(value, 1.5);
    ASSERT_EQ(sg("RESET"), 0);
    EXPECT_EQ(sg("ACCURACY"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> SG ACCURACY NEEDS A FREQUENCY AND A LEVEL SET FIRST");
    ASSERT_EQ(sg("ACCURACY", 2), 0);
}

// ---- manual generators ----

TEST_F(SignalGenerator, ManualGeneratorInstructions) {
    inventory(block("*Sg", "sg253", 3, 0) + block("*Sg", "sg254", 4, 0));
    // RESET twice: the reference instructions once.
    ASSERT_EQ(sg("RESET", 3), 0);
    const size_t after_first = keys().screens.size();
    EXPECT_TRUE(saw("SET: sg253 (SG unit 3) AMPLITUDE control to 0.5 volts p-p."));
    EXPECT_TRUE(saw("SET: sg253 (SG unit 3) AMPLITUDE MULTIPLIER to X.01."));
    EXPECT_TRUE(saw("SET: sg253 (SG unit 3) RANGE to REFerence."));
    ASSERT_EQ(sg("RESET", 3), 0);
    EXPECT_EQ(keys().screens.size(), after_first);
    EXPECT_TRUE(sgdrv::reference_flag("sg253"));

    struct Case {
        const char* command;
        const char* shown;
    } cases[] = {
        {"DBM 0", "SET: sg253 (SG unit 3) AMPLITUDE control(s) to 632 mV p-p."},
        {"FREQ 100E6", "SET: sg253 (SG unit 3) FREQUENCY control(s) to 100 MHz."},
        {"VRMS 1", "SET: sg253 (SG unit 3) AMPLITUDE control(s) to 2.83 V p-p."},
        {"VPP 0.005", "SET: sg253 (SG unit 3) AMPLITUDE control(s) to 5.00 mV p-p."},
        {"FREQ 250E3", "SET: sg253 (SG unit 3) FREQUENCY control(s) to 250 kHz."},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(sg(c.command, 3), 0) << c.command << ": " << last_error();
        EXPECT_TRUE(saw(c.shown)) << c.shown << "\n" << last_screen();
    }
    // A setting clears the reference flag: the next RESET instructs again.
    EXPECT_FALSE(sgdrv::reference_flag("sg253"));
    const size_t before_reset = keys().screens.size();
    ASSERT_EQ(sg("OUT ON;TABLE ON;RESET", 3), 0);
    bool instructed_again = false;
    for (size_t i = before_reset; i < keys().screens.size(); ++i)
        instructed_again |= keys().screens[i].find("AMPLITUDE MULTIPLIER to X.01.") != std::string::npos;
    EXPECT_TRUE(instructed_again);
    EXPECT_TRUE(sgdrv::reference_flag("sg253"));

    struct Bad {
        const char* command;
        int16_t unit;
        const char* message;
    } bad[] = {
        {"FREQ 251E6", 3, "DRIVER ERROR-> SG 253 requested FREQUENCY setting out of range."},
        {"VPP 6", 3, "DRIVER ERROR-> SG 253 requested AMPLITUDE setting out of range."},
        {"DBM -60", 3, "DRIVER ERROR-> SG 253 requested AMPLITUDE setting out of range."},
        {"FREQ 244E6", 4, "DRIVER ERROR-> SG 254 requested FREQUENCY setting out of range."},
        {"VPP 5.5", 4, "DRIVER ERROR-> SG 254 requested AMPLITUDE setting out of range."},
        {"VPP", 4, "DRIVER ERROR-> NO ARGUMENT GIVEN FOR SG VPP COMMAND."},
        {"REF", 3, "DRIVER ERROR-> SG 253 COMMAND <REF> NOT SUPPORTED"},
        {"NATIVE X", 4, "DRIVER ERROR-> SG 254 COMMAND <NATIVE> NOT SUPPORTED"},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(sg(b.command, b.unit), -1) << b.command;
        EXPECT_EQ(last_error(), b.message);
    }

    ASSERT_EQ(sg("RESET", 4), 0);
    EXPECT_TRUE(saw("SET: sg254 (SG unit 4) AMPLITUDE control to 0.5 volts."));
    EXPECT_TRUE(saw("SET: sg254 (SG unit 4) RANGE to REFerence."));
    EXPECT_TRUE(saw("SET: sg254 (SG unit 4) FINE control to '0'."));
    ASSERT_EQ(sg("REF;FREQ 1E9", 4), 0);
    EXPECT_TRUE(saw("SET: sg254 (SG unit 4) for REF 6 MHz"));
    EXPECT_TRUE(saw("SET: sg254 (SG unit 4) FREQUENCY control(s) to 1.00 GHz."));
}

}  // namespace
