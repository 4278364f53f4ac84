// The attenuator, counter, function-generator, power-meter,
// calibration-generator and 3780 oscilloscope drivers: strings on the wire,
// limits, replies and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "drivers/pm_common.h"
#include "executive/os_err.h"
#include "instruments/classes.h"
#include "instruments/instr_fixture.h"

namespace {

using mosk_test::Msgs;
using mosk_test::StatusDevice;

// The messages with the carriage return and line feed some models end theirs with.
Msgs crlf(Msgs m) {
    for (std::string& s : m) s += "\r\n";
    return m;
}

class Drivers : public mosk_test::InstrScenario {
protected:
    using Call = std::function<int16_t(const char*)>;
    // The messages a command sent (it must succeed).
    Msgs sent(StatusDevice& d, const Call& call, const char* command) {
        const size_t before = d.messages().size();
        clear_error();
        EXPECT_EQ(call(command), 0) << command << ": " << last_error();
        return Msgs(d.messages().begin() + static_cast<long>(before), d.messages().end());
    }
    // Commands refused with their message, nothing sent.
    struct Refusal {
        const char* command;
        const char* message;
    };
    void refused(StatusDevice& d, const Call& call, std::initializer_list<Refusal> cases) {
        for (const Refusal& c : cases) {
            const size_t before = d.messages().size();
            clear_error();
            EXPECT_EQ(call(c.command), -1) << c.command;
            EXPECT_EQ(last_error(), c.message) << c.command;
            EXPECT_EQ(d.messages().size(), before) << c.command;
        }
    }
    double value = 0;
};

// ---- attenuators ----

TEST_F(Drivers, Attenuators) {
    StatusDevice& at = device(9);
    StatusDevice& tm = device(10);
    inventory(block("Atten", "at7210", 1, 9) + block("Atten", "tm4471", 2, 10));
    const Call a = [](const char* c) { return Atten(c, 1); };
    const Call t = [](const char* c) { return Atten(c, 2); };
    EXPECT_EQ(sent(at, a, "RESET;DIVIDE 1;DIVIDE 20;DIVIDE 1000;INVERT ON;INVERT OFF;OUT ON;OUT OFF"),
              (Msgs{"INIT", "DIV 1", "DIV 20", "DIV 1000", "INV ON", "INV OFF", "OUT ON", "OUT OFF"}));
    refused(at, a,
            {{"DIVIDE 3", "DRIVER ERROR-> ATTEN DIVIDE 3 IS NOT A STEP OF 1-2-5 FROM 1 TO 1000"},
             {"DIVIDE 2000", "DRIVER ERROR-> ATTEN DIVIDE 2000 IS NOT A STEP OF 1-2-5 FROM 1 TO 1000"},
             {"DIVIDE", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR ATTEN DIVIDE COMMAND."},
             {"INVERT MAYBE", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR ATTEN INVERT COMMAND MAYBE"}});
    // The AT7210 reports a string it refused in its status byte.
    at.post(97);
    EXPECT_EQ(Atten("OUT ON", 1), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> AT7210 ATTEN HAS INTERNAL ERROR");
    at.post(0);

    EXPECT_EQ(sent(tm, t, "RESET;DIVIDE 1;DIVIDE 10;DIVIDE 1E6;INVERT ON;OUT ON;OUT OFF"),
              (Msgs{"R", "A000", "A020", "A120", "P1", "O1", "O0"}));
    refused(tm, t,
            {{"DIVIDE 2", "DRIVER ERROR-> ATTEN DIVIDE 2 IS NOT A WHOLE NUMBER OF DB"},
             {"DIVIDE 2E6", "DRIVER ERROR-> 2e+06 DIVIDE WOULD EXCEED ATTEN RANGE"},
             {"DIVIDE 0.5", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR ATTEN DIVIDE COMMAND 0.5"}});
}

// ---- counters ----

TEST_F(Drivers, Dc7210) {
    StatusDevice& d = device(14);
    inventory(block("Dc", "dc7210", 1, 14));
    const Call dc = [this](const char* c) { return Dc(c, &value, 1); };
    EXPECT_EQ(sent(d, dc,
                   "RESET;MODE FREQ;MODE PERIOD;ATT A 10;COUP B AC;LEVEL A 12.5;SLOPE B NEG;TERM A 50;TERM B 1M;"
                   "AUTO ON;AVGS 100;DIFF OFF;PRESCALE ON;START;STOP;CLEAR"),
              (Msgs{"INIT", "FUNC FREQ", "FUNC PER", "ATT A,10", "COUP B,AC", "LEV A,12.500000", "SLO B,NEG",
                    "TERM A,50", "TERM B,1M", "AUTO ON", "AVG 100", "DIFF OFF", "PRE ON", "START", "STOP", "CLR"}));
    refused(d, dc,
            {{"LEVEL B 6", "DRIVER ERROR-> 6 LEVEL WOULD EXCEED DC RANGE"},
             {"LEVEL C 1", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR DC LEVEL COMMAND C"},
             {"COUP A", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR DC COUP COMMAND."},
             {"TERM A 75", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR DC TERM COMMAND 75"},
             {"AVGS 0", "DRIVER ERROR-> 0 AVGS WOULD EXCEED DC RANGE"},
             {"AVGS 2.5", "DRIVER ERROR-> 2.5 AVGS WOULD EXCEED DC RANGE"},
             {"MODE SPEED", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR DC MODE COMMAND SPEED"}});
    // After RESET the level limits are those of x1 again.
    EXPECT_EQ(Dc("RESET;LEVEL A 12.5", &value, 1), -1);

    // A reading: "OPC ON;SEND", status 66, the reply, "OPC OFF".
    d.answer("OPC ON;SEND", "1.0007500E+07\n");
    d.status_after("OPC ON;SEND", 66);
    ASSERT_EQ(Dc("SEND", &value, 1), 0) << last_error();
    EXPECT_DOUBLE_EQ(value, 10007500);
    EXPECT_EQ(d.messages().back(), "OPC OFF");
    d.answer("READ?", "1.0007500E+07\n");
    ASSERT_EQ(Dc("ACCURACY", &value, 1), 0);
    EXPECT_NEAR(value, 10007500 * 1.01e-7, 1e-6);
    d.answer("AMPL? B", "0.512\n");
    ASSERT_EQ(Dc("AMPL B", &value, 1), 0);
    EXPECT_DOUBLE_EQ(value, 0.512);
    d.post(66);
    ASSERT_EQ(Dc("READY?", &value, 1), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(Dc("READY?", &value, 1), 0);
    EXPECT_EQ(value, 0);
    // No reading within the time-out.
    d.status_after("OPC ON;SEND", 0);
    EXPECT_EQ(Dc("SEND 1", &value, 1), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> TIME OUT OCCURED WHILE WAITING FOR COUNTER READING");
    EXPECT_EQ(d.messages().back(), "OPC OFF");
}

TEST_F(Drivers, Dc3780) {
    StatusDevice& d = device(15);
    inventory(block("Dc", "dc3780", 1, 15));
    const Call dc = [this](const char* c) { return Dc(c, &value, 1); };
    EXPECT_EQ(sent(d, dc, "RESET;MODE WIDTH;ATT B 10;COUP A DC;LEVEL B -20;SLOPE A POS;TERM B 50;AUTO OFF;AVGS 10;CLEAR"),
              (Msgs{"CTR INIT", "CTR FUNC:WIDTH", "CTR ATTB:X10", "CTR COUPA:DC", "CTR LEVB:-20", "CTR SLOPEA:PLUS",
                    "CTR TERMB:50", "CTR AUTO:OFF", "CTR AVG:10", "CTR CLEAR"}));
    refused(d, dc,
            {{"AVGS 1001", "DRIVER ERROR-> 1001 AVGS WOULD EXCEED DC RANGE"},
             {"MODE RATIO", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR DC MODE COMMAND RATIO"},
             {"FREQ_SPEC", "DRIVER ERROR-> NO ARGUMENT GIVEN FOR Specvalue COMMAND FREQ_SPEC"},
             {"PER_SPEC 1E-3", "DRIVER ERROR-> NO TOLERANCE ARGUMENT FORSpecvalue COMMAND PER_SPEC"},
             {"FREQ_SPEC 3E8 HIGH", "DRIVER ERROR-> NO SPEC'S VALUE FOR DC FREQ_SPEC COMMAND 300000000.000000"},
             {"DIFF ON", "DRIVER ERROR-> KOV 3780 COUNTER COMMAND <DIFF> NOT SUPPORTED"}});
    ASSERT_EQ(Dc("FREQ_SPEC 1E6 HIGH", &value, 1), 0);
    EXPECT_EQ(value, 0.001);
    ASSERT_EQ(Dc("PER_SPEC 1E-3 LOW", &value, 1), 0);
    EXPECT_EQ(value, -0.01);

    d.answer("RQS?", "RQS OFF\n");
    d.answer("RQS ON; OPC ON; CTRS?", "1.0E+06\n");
    d.status_after("RQS ON; OPC ON; CTRS?", 66);
    ASSERT_EQ(Dc("SEND", &value, 1), 0) << last_error();
    EXPECT_EQ(value, 1e6);
    EXPECT_EQ(d.messages().back(), "OPC OFF");
    EXPECT_EQ(d.messages()[d.messages().size() - 2], "RQS OFF");
}

// Each counter keeps its own inputs' attenuation: the trigger-level limit of
// one counter is not that of another, and one's reset leaves the other's.
TEST_F(Drivers, CountersKeepTheirOwnInputAttenuation) {
    StatusDevice& a = device(14);
    StatusDevice& b = device(15);
    inventory(block("Dc", "dc7210", 1, 14) + block("Dc", "dc3780", 2, 15) + block("Dc", "dc7210", 3, 16));
    StatusDevice& c = device(16);
    const Call dc1 = [this](const char* cmd) { return Dc(cmd, &value, 1); };
    const Call dc2 = [this](const char* cmd) { return Dc(cmd, &value, 2); };
    const Call dc3 = [this](const char* cmd) { return Dc(cmd, &value, 3); };
    EXPECT_EQ(sent(a, dc1, "RESET;ATT A 10;LEVEL A 20"), (Msgs{"INIT", "ATT A,10", "LEV A,20.000000"}));
    refused(b, dc2, {{"LEVEL A 20", "DRIVER ERROR-> 20 LEVEL WOULD EXCEED DC RANGE"}});
    refused(c, dc3, {{"LEVEL A 20", "DRIVER ERROR-> 20 LEVEL WOULD EXCEED DC RANGE"}});
    EXPECT_EQ(sent(b, dc2, "RESET"), (Msgs{"CTR INIT"}));
    EXPECT_EQ(sent(a, dc1, "LEVEL A -30"), (Msgs{"LEV A,-30.000000"}));
}

// ---- function generators ----

TEST_F(Drivers, Hp3325a) {
    StatusDevice& d = device(17);
    inventory(block("Fg", "hp3325a", 1, 17));
    const Call fg = [](const char* c) { return Fg(c, 1); };
    EXPECT_EQ(sent(d, fg, "RESET;FUNC SINE;FREQ 1E7;VPP 2;VRMS 1;DBM 0;VPK 1;OFFSET 1;OUT ON;OUT OFF"),
              (Msgs{"FU1,FR1000.000000HZ,AM0.001000VO,OF0.000000VO,RF1", "FU1", "FR10000000.000000HZ", "AM2.000000VO",
                    "AM2.828427VO", "AM0.632456VO", "AM2.000000VO", "OF1.000000VO", "RF1", "RF2"}));
    EXPECT_EQ(sent(d, fg, "OFFSET 0;FUNC SQUARE;VRMS 1;FREQ 1E3;FUNC TRIANGLE;VRMS 1;FUNC DC;OFFSET -5"),
              (Msgs{"OF0.000000VO", "FU2", "AM2.000000VO", "FR1000.000000HZ", "FU3", "AM3.464102VO", "FU0",
                    "OF-5.000000VO"}));
    EXPECT_EQ(sent(d, fg, "OFFSET 0;FUNC SINE;VPP 1;SWEEP LINEAR 1E3 1E6 2;SWEEP SINGLE;SWEEP LOG 10 1E7 10;SWEEP CONT"),
              (Msgs{"OF0.000000VO", "FU1", "AM1.000000VO", "ST1000.000000HZ", "SP1000000.000000HZ", "TI2.000000SE", "SM1", "SS",
                    "ST10.000000HZ", "SP10000000.000000HZ", "TI10.000000SE", "SM2", "SC"}));
    refused(d, fg,
            {{"FREQ 2.1E7", "DRIVER ERROR-> 2.1e+07 FREQ WOULD EXCEED FG RANGE"},
             {"VPP 11", "DRIVER ERROR-> 11 VPP WOULD EXCEED FG RANGE"},
             {"VPP 0.0005", "DRIVER ERROR-> 0.0005 VPP WOULD EXCEED FG RANGE"},
             {"OFFSET 4.6", "DRIVER ERROR-> 4.6 OFFSET WOULD EXCEED FG RANGE"},
             {"SWEEP LOG 0 1E6 1", "DRIVER ERROR-> 0 SWEEP WOULD EXCEED FG RANGE"},
             {"SWEEP LINEAR 1E3 1E6 200", "DRIVER ERROR-> 200 SWEEP TIME WOULD EXCEED FG RANGE"},
             {"FUNC NOISE", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR FG FUNC COMMAND NOISE"},
             {"DUTY 50", "DRIVER ERROR-> FG DUTY COMMAND NOT SUPPORTED BY THE HP 3325A"},
             {"NBURST 5", "DRIVER ERROR-> FG NBURST COMMAND NOT SUPPORTED BY THE HP 3325A"}});
    // A frequency a new function cannot reach keeps the function.
    ASSERT_EQ(Fg("FREQ 1E6", 1), 0);
    refused(d, fg, {{"FUNC TRIANGLE", "DRIVER ERROR-> 1e+06 FREQ WOULD EXCEED FG RANGE"}});
}

// Two generators of one model: each one's function, frequency, amplitude
// and offset limit what is asked of it, not of the other.
TEST_F(Drivers, FunctionGeneratorsKeepTheirOwnSettings) {
    struct Model {
        const char* driver;
        const char* narrow;    // a function that cannot reach 1 MHz (none: "")
        const char* big;       // an amplitude that leaves no room for the offset
        const char* offset;    // an offset a small amplitude allows
    } models[] = {
        {"hp3325a", "FUNC TRIANGLE", "VPP 10", "OFFSET 4.5"},
        {"fg7210", "FUNC TRIANGLE", "VPP 10", "OFFSET 4.5"},
        {"hp8116a", "", "VPP 16", "OFFSET 7.9"},
    };
    // Units 1 and 2 of the first model, 3 and 4 of the second, ...
    std::string blocks;
    for (int k = 0; k < 6; ++k) blocks += block("Fg", models[k / 2].driver, k + 1, 17 + k);
    std::vector<StatusDevice*> devices;
    for (int k = 0; k < 6; ++k) devices.push_back(&device(17 + k));
    inventory(blocks);
    for (int m = 0; m < 3; ++m) {
        const Model& model = models[m];
        SCOPED_TRACE(model.driver);
        const int16_t u1 = static_cast<int16_t>(2 * m + 1), u2 = static_cast<int16_t>(2 * m + 2);
        StatusDevice& a = *devices[2 * m];
        StatusDevice& b = *devices[2 * m + 1];
        const Call fg1 = [u1](const char* c) { return Fg(c, u1); };
        const Call fg2 = [u2](const char* c) { return Fg(c, u2); };
        sent(a, fg1, "RESET");
        sent(b, fg2, "RESET");
        sent(a, fg1, "FREQ 1E3");
        if (*model.narrow) sent(a, fg1, model.narrow);
        sent(a, fg1, model.big);
        EXPECT_EQ(sent(b, fg2, "FREQ 1E6").size(), 1u);
        EXPECT_EQ(sent(b, fg2, model.offset).size(), 1u);
        sent(b, fg2, "RESET");
        // The first one's amplitude still leaves it no room for an offset.
        clear_error();
        EXPECT_EQ(fg1(model.offset), -1);
        EXPECT_NE(last_error().find("OFFSET WOULD EXCEED FG RANGE"), std::string::npos) << last_error();
    }
}

TEST_F(Drivers, Hp8116a) {
    StatusDevice& d = device(16);
    inventory(block("Fg", "hp8116a", 1, 16));
    const Call fg = [](const char* c) { return Fg(c, 1); };
    EXPECT_EQ(sent(d, fg,
                   "RESET;FUNC SQUARE;FREQ 1E4;VPP 0.9;OFFSET 0;MODE TRIG;INVERT ON;OUT ON;WIDTH 1E-6;DUTY 50;"
                   "NBURST 10;OUT OFF"),
              crlf(Msgs{"M1,W1,FRQ 1.000000E+03 HZ,AMP 1.0000E-02 V,OFS 0.0000E+00 V,C0,D1", "W3", "FRQ 1.000000E+04 HZ",
                    "AMP 9.0000E-01 V", "OFS 0.0000E+00 V", "M2", "C1", "D0", "WID 1.0000E-06 S", "DTY 50.0 %",
                    "BUR 10 #", "D1"}));
    // Every string ends with carriage return and line feed, before the
    // bus's own terminator.
    EXPECT_EQ(d.raw_messages().back(), "D1\r\n\n");
    ASSERT_EQ(Fg("MTRIG", 1), 0);
    EXPECT_EQ(d.triggers(), 1);
    EXPECT_EQ(sent(d, fg, "SWEEP LOG 1E3 1E6 1"),
              crlf(Msgs{"STA 1.000000E+03 HZ", "STP 1.000000E+06 HZ", "SWT 1.0000E+00 S", "M5"}));
    refused(d, fg,
            {{"FREQ 5.1E7", "DRIVER ERROR-> 5.1e+07 FREQ WOULD EXCEED FG RANGE"},
             {"VPP 17", "DRIVER ERROR-> 17 VPP WOULD EXCEED FG RANGE"},
             {"WIDTH 5E-9", "DRIVER ERROR-> 5e-09 WIDTH WOULD EXCEED FG RANGE"},
             {"DUTY 95", "DRIVER ERROR-> 95 DUTY WOULD EXCEED FG RANGE"},
             {"NBURST 2000", "DRIVER ERROR-> 2000 NBURST WOULD EXCEED FG RANGE"},
             {"MODE SLOW", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR FG MODE COMMAND SLOW"},
             {"SWEEP LINEAR 1 2 1", "DRIVER ERROR-> FG SWEEP LINEAR NOT SUPPORTED BY THE HP 8116A (LOG ONLY)"}});
    ASSERT_EQ(Fg("VPP 15", 1), 0);
    refused(d, fg, {{"OFFSET 1", "DRIVER ERROR-> 1 OFFSET WOULD EXCEED FG RANGE"}});
}

TEST_F(Drivers, Fg7210) {
    StatusDevice& d = device(18);
    inventory(block("Fg", "fg7210", 1, 18));
    const Call fg = [](const char* c) { return Fg(c, 1); };
    EXPECT_EQ(sent(d, fg,
                   "RESET;SINE 1E6;SQUARE;TRIANGLE 1000;FUNC PULSE;WIDTH 1E-6;DUTY 20;SLOPE NEG;MODE BURST;NBURST 3;"
                   "MTRIG;VPP 2;OFFSET -1;INVERT ON;OUT ON;SWEEP LOG 10 1E5 2"),
              (Msgs{"INIT", "FUNC SINE", "FREQ 1.000000e+06", "FUNC SQUARE", "FUNC TRIANGLE", "FREQ 1.000000e+03",
                    "FUNC PULSE", "WIDTH 1.000000e-06", "DUTY 20.0", "SLOPE NEG", "MODE BURST", "BURST 3", "TRIG",
                    "AMPL 2.000000e+00", "OFFS -1.000000e+00", "INV ON", "OUT ON",
                    "SWP LOG,1.000000e+01,1.000000e+05,2.000000e+00"}));
    refused(d, fg,
            {{"TRIANGLE 2E6", "DRIVER ERROR-> 2e+06 FREQ WOULD EXCEED FG RANGE"},
             {"WIDTH 1E-8", "DRIVER ERROR-> 1e-08 WIDTH WOULD EXCEED FG RANGE"},
             {"SLOPE UP", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR FG SLOPE COMMAND UP"}});
    d.post(98);
    EXPECT_EQ(Fg("OUT OFF", 1), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> FG7210 FG HAS INTERNAL ERROR");
}

// ---- power meters ----

TEST_F(Drivers, Hp437bReadingsInEveryUnit) {
    StatusDevice& d = device(13);
    inventory(block("Pm", "hp437b", 1, 13));
    const Call pm = [this](const char* c) { return Pm(c, &value, 1); };
    EXPECT_EQ(sent(d, pm, "RESET;MODE DBM;RANGE AUTO;RANGE 3;AVG 16;SENSOR 2;FREQ 1E9;ZERO;CAL;CAL 98.5;REF ON;REF OFF"),
              (Msgs{"PR", "LG", "RA", "RM3EN", "FM4EN", "SE2EN", "FR1000.000000MZ", "ZE", "CL100.0EN", "CL98.5EN",
                    "OC1", "OC0"}));
    d.answer("TR1", "-1.0000E+01\n");
    ASSERT_EQ(Pm("MODE DBM;SEND", &value, 1), 0) << last_error();
    EXPECT_DOUBLE_EQ(value, -10.0);
    d.answer("TR1", "1.0000E-03\n");
    ASSERT_EQ(Pm("MODE WATTS;SEND", &value, 1), 0);
    EXPECT_DOUBLE_EQ(value, 1e-3);
    ASSERT_EQ(Pm("MODE VRMS;SEND", &value, 1), 0);
    EXPECT_NEAR(value, 0.2236068, 1e-6);
    ASSERT_EQ(Pm("MODE VPP;SEND", &value, 1), 0);
    EXPECT_NEAR(value, 0.632455532, 1e-6);
    refused(d, pm,
            {{"AVG 12", "DRIVER ERROR-> PM AVG 12 IS NOT A POWER OF TWO"},
             {"AVG 1024", "DRIVER ERROR-> 1024 AVG WOULD EXCEED PM RANGE"},
             {"RANGE 6", "DRIVER ERROR-> OVER RANGE VALUE 6 IS GIVEN FOR PM 'RANGE'"},
             {"SENSOR 3", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR PM SENSOR COMMAND 3"},
             {"MODE AMPS", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR PM MODE COMMAND AMPS"},
             {"FREQ 5E4", "DRIVER ERROR-> PM FREQ 50000 HZ IS OUTSIDE SENSOR 2'S DATA"}});
}

TEST_F(Drivers, OtherPowerMetersAndTheirCalibrationFactors) {
    StatusDevice& ma = device(21);
    StatusDevice& hu = device(23);
    StatusDevice& hp = device(24);
    inventory(block("Pm", "ma6960", 1, 21) + block("Pm", "hu47770h", 2, 23) + block("Pm", "hp436a", 3, 24));
    EXPECT_EQ(sent(ma, [this](const char* c) { return Pm(c, &value, 1); },
                   "RESET;MODE DBM;MODE WATTS;RANGE AUTO;RANGE 2;AVG 10;SENSOR 1;FREQ 1E8;ZERO;REF ON"),
              (Msgs{"IP", "UN0,SR-", "UN1,SR-", "AR1", "AR0,RG2", "AV10", "SE1", "FR100.000000MZ", "ZE", "PR1"}));
    // The Hughes takes the sensor's factor for the frequency, in per cent.
    char cf[16];
    std::snprintf(cf, sizeof cf, "K%.1f", pmdrv::cal_factor(1, 1e8));
    EXPECT_EQ(sent(hu, [this](const char* c) { return Pm(c, &value, 2); },
                   "RESET;MODE DBM;RANGE 4;AVG 5;FREQ 1E8;SENSOR 2;ZERO;REF OFF"),
              (Msgs{"I", "B", "G4", "N5", cf, "K100.0", "Z", "R0"}));
    EXPECT_DOUBLE_EQ(pmdrv::cal_factor(1, 1e8), 99.3);
    EXPECT_NEAR(pmdrv::cal_factor(1, 2e8), 99.3 + (98.6 - 99.3) * std::log(2.0) / std::log(3.0), 1e-9);
    EXPECT_EQ(pmdrv::cal_factor(1, 5e9), 0);

    // The HP 436A: its reply carries status, range and mode; the driver
    // averages and takes the factor out itself.
    const Call p3 = [this](const char* c) { return Pm(c, &value, 3); };
    EXPECT_EQ(sent(hp, p3, "RESET;DBM;WATT;MODE DBM;RANGE AUTO;RANGE 5;ZERO;FREQ 1E8;AVG 2"),
              (Msgs{"9D", "D", "A", "D", "9", "5", "Z"}));
    hp.answer("T", "P5D-1000E-02\r\n");
    ASSERT_EQ(Pm("SEND", &value, 3), 0) << last_error();
    EXPECT_NEAR(value, -10.0 - 10 * std::log10(0.993), 1e-9);
    EXPECT_EQ(hp.messages().size(), 9u);  // two readings
    hp.answer("T", "P3A+1000E-06\r\n");
    ASSERT_EQ(Pm("MODE WATTS;SEND", &value, 3), 0);
    EXPECT_NEAR(value, 1e-3 / 0.993, 1e-12);
    struct Reply {
        const char* reply;
        const char* message;
    } replies[] = {
        {"R5D+2000E-02\r\n", "DRIVER ERROR-> HP 436A PM OVER RANGED"},
        {"S1D-7000E-02\r\n", "DRIVER ERROR-> HP 436A PM UNDER RANGED"},
        {"garbage\r\n", "DRIVER ERROR-> UNEXPECTED RESPONSE FROM PM <garbage>"},
    };
    for (const Reply& r : replies) {
        hp.answer("T", r.reply);
        EXPECT_EQ(Pm("SEND", &value, 3), -1) << r.reply;
        EXPECT_EQ(last_error(), r.message);
    }
    refused(hp, p3, {{"REF ON", "DRIVER ERROR-> HP 436A PM POWER REFERENCE IS SET ON ITS FRONT PANEL"}});
}

// ---- calibration generators ----

TEST_F(Drivers, CalibrationGenerators) {
    StatusDevice& a = device(25);
    StatusDevice& b = device(26);
    inventory(block("Cg", "cg7210", 1, 25) + block("Cg", "cg7211", 2, 26));
    const Call c1 = [this](const char* c) { return Cg(c, 1, &value); };
    EXPECT_EQ(sent(a, c1,
                   "RESET;MODE DC;UNIT MV;MAG 600;MULT 10;POL NEG;CHOP ON;FREQ 1E3;TERM 1M;TRIG 10;OUT ON;ERROR_SET -1.5"),
              (Msgs{"INIT", "MODE DCV", "MAG 6.000000e-01", "MULT 10", "POL -", "CHOP ON", "FREQ 1.000000e+03",
                    "TERM 1M", "TRIG DIV10", "OUT ON", "DEV -1.50"}));
    // 6 V is more than the 5 V it gives into 50 ohms; 150 V more than its 100 V.
    refused(a, c1,
            {{"TERM 50", "DRIVER ERROR-> 6 MAG WOULD EXCEED CG RANGE"},
             {"MODE MARKER", "DRIVER ERROR-> CG MODE MARKER NOT SUPPORTED BY THE CG7201"},
             {"MODE SAW", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR CG MODE COMMAND SAW"},
             {"FREQ 2E5", "DRIVER ERROR-> 200000 FREQ WOULD EXCEED CG RANGE"},
             {"ERROR_SET 11", "DRIVER ERROR-> 11 ERROR_SET WOULD EXCEED CG RANGE"},
             {"UNIT KV", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR CG UNIT COMMAND KV"}});
    EXPECT_EQ(sent(a, c1, "UNIT V;MAG 1.5"), (Msgs{"MAG 1.500000e+00"}));
    refused(a, c1, {{"MULT 100", "DRIVER ERROR-> 150 MAG WOULD EXCEED CG RANGE"}});
    a.answer("DEV?", "DEV -1.50\n");
    ASSERT_EQ(Cg("ERROR_READ", 1, &value), 0) << last_error();
    EXPECT_EQ(value, -1.5);
    ASSERT_EQ(Cg("ACCURACY", 1, &value), 0);
    EXPECT_EQ(value, 0.025);
    a.answer("DEV?", "what\n");
    EXPECT_EQ(Cg("ERROR_READ", 1, &value), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> UNEXPECTED RESPONSE FROM CG <what\n>");

    const Call c2 = [](const char* c) { return Cg(c, 2); };
    EXPECT_EQ(sent(b, c2, "RESET;MODE MARKER;UNIT NS;MAG 10;FREQ 1E6;MODE CURRENT;UNIT MA;MAG 50;MODE EDGE;UNIT V;MAG 2;EDGE POS"),
              (Msgs{"INIT", "MODE MARK", "MAG 1.000000e-08", "FREQ 1.000000e+06", "MODE CURR", "MAG 5.000000e-02",
                    "MODE EDGE", "MAG 2.000000e+00", "EDGE RISE"}));
    refused(b, c2, {{"MAG 3", "DRIVER ERROR-> 3 MAG WOULD EXCEED CG RANGE"}});
    b.post(98);
    EXPECT_EQ(Cg("OUT ON", 2), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> CG7211 CG HAS INTERNAL ERROR");
}

// ---- the 3780 oscilloscope ----

TEST_F(Drivers, Osc3780) {
    StatusDevice& d = device(27);
    inventory(block("Osc", "osc3780", 1, 27));
    const Call osc = [this](const char* c) { return Osc(c, &value, 1); };
    EXPECT_EQ(sent(d, osc,
                   "RESET;VOLTDIV CH1 0.5;COUP CH2 AC;POSITION CH3 -2;SECDIV 2E-9;HOR_MODE ALT;DELAY 1E-6;"
                   "ATR_MODE NORM;BTR_MODE TRIG;LEVEL 0.25;SLOPE NEG;TRIGCOUP HFREJ;TRIGSOURCE CH4;DELTA_MODE TIME;"
                   "AUTOS;FIND;SAVE 3;RECALL 30"),
              (Msgs{"INIT", "CH1 VOLTS:0.5", "CH2 COUPL:AC", "CH3 POS:-2", "HOR ASEC:2e-09", "HOR MODE:ALT",
                    "DLYTIME:1.000000e-06", "ATR MODE:NORM", "BTR MODE:TRIG", "ATR LEVEL:0.25", "ATR SLOPE:MINUS",
                    "ATR COUPL:HFREJ", "ATR SOURCE:CH4", "DELTA MODE:DT", "AUTOSET", "FIND", "SAVE 3", "RECALL 30"}));
    refused(d, osc,
            {{"VOLTDIV CH1 0.3", "DRIVER ERROR-> OVER RANGE VALUE 0.3 IS GIVEN FOR OSC 'VOLTDIV'"},
             {"VOLTDIV CH5 1", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR OSC VOLTDIV COMMAND CH5"},
             {"SECDIV 1", "DRIVER ERROR-> OVER RANGE VALUE 1 IS GIVEN FOR OSC 'SECDIV'"},
             {"SAVE 31", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR OSC SAVE COMMAND 31"},
             {"VALUE? SPEED CH1", "DRIVER ERROR-> ILLEGAL ARGUMENT GIVEN FOR OSC VALUE? COMMAND SPEED"},
             {"PEAK_SPEC 1", "DRIVER ERROR-> NO TOLERANCE ARGUMENT FORSpecvalue COMMAND PEAK_SPEC"}});
    d.answer("MEAS?", "1.234E+00\n");
    ASSERT_EQ(Osc("VALUE? PK2PK CH2", &value, 1), 0) << last_error();
    EXPECT_DOUBLE_EQ(value, 1.234);
    EXPECT_EQ(d.messages()[d.messages().size() - 2], "MEAS PK2PK,CH2");
    ASSERT_EQ(Osc("PEAK_SPEC 1.0 HIGH", &value, 1), 0);
    EXPECT_EQ(value, 2.0);
    ASSERT_EQ(Osc("FREQ_SPEC 1E8 LOW", &value, 1), 0);
    EXPECT_EQ(value, -0.1);
    ASSERT_EQ(Osc("PER_SPEC 1E-3 HIGH", &value, 1), 0);
    EXPECT_EQ(value, 0.01);
}

}  // namespace
