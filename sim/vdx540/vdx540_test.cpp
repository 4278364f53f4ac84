// The simulated VDX540's core through the station's own GPIB driver: status
// and events, the parser's refusals, identity, reset and cold start.
#include "sim/vdx540/vdx540.h"

#include <gtest/gtest.h>

#include "sim/vdx540/dut_fixture.h"

namespace {

using sim_test::DutBench;

class Dut : public DutBench {
protected:
    void SetUp() override {
        DutBench::SetUp();
        attach();
    }
    // The station's service-request poll in status mode 2 (dut_poll_srq):
    // serial poll, "*ESR?", the event query. Returns the event reply.
    std::string poll_event(int* stb = nullptr, int* esr = nullptr) {
        const int s = poll();
        if (stb) *stb = s;
        const std::string e = query("*ESR?");
        if (esr) *esr = std::stoi(e);
        return query("evmsg?");
    }
    // As init_dut opens the channel, up to its wait for the reset.
    void open_channel() {
        write("evmsg?");  // the locate probe: written, never read
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(query("*STB?")[0])));
        gpib_clear(-2);
        gpib_clear(-2);
        write("DESE 255;*ESE 255;*SRE 32");
        write("HEADER OFF");
        query("*esr?");
    }
    // The whole of init_dut: after it the queue is empty and headers are off.
    void init() {
        open_channel();
        write("*RST;*OPC");
        while (!srq()) pass(10'000);
        EXPECT_EQ(poll_event(), "402,\"Operation complete\"");
        ASSERT_FALSE(srq());
    }
};

// A power-on event that nobody waits for must not reach init_dut after
// its "*RST;*OPC": the operation-complete event is the first it reads.
TEST_F(Dut, InitReadsOperationCompleteAfterPowerOn) {
    open_channel();
    const int64_t t0 = plat::clock_us();
    write("*RST;*OPC");
    while (!srq()) pass(10'000);
    EXPECT_GE(plat::clock_us() - t0, sim::Vdx540::kResetUs);
    int stb = 0, esr = 0;
    EXPECT_EQ(poll_event(&stb, &esr), "402,\"Operation complete\"");
    EXPECT_EQ(stb & 0x40, 0x40);
    EXPECT_EQ(esr, 1);
    EXPECT_FALSE(srq());
    EXPECT_EQ(dut().status_system().queued(), 0u);
}

// Two events in one service request: the first is one the station ignores;
// the second "*ESR?" still answers nonzero and 402 is still fetched.
TEST_F(Dut, SecondEventOfOneRequestIsStillFetched) {
    init();
    write("BOGUS;*OPC");
    ASSERT_TRUE(srq());
    int stb = 0, esr = 0;
    EXPECT_EQ(poll_event(&stb, &esr).substr(0, 4), "113,");
    EXPECT_EQ(stb & 0x40, 0x40);
    EXPECT_EQ(esr, 0x21);  // CME and OPC
    ASSERT_TRUE(srq());   // 402 still waits
    EXPECT_EQ(poll_event(&stb, &esr), "402,\"Operation complete\"");
    EXPECT_EQ(stb & 0x40, 0x40);
    EXPECT_EQ(esr, 0x01);
    EXPECT_FALSE(srq());
    // An empty queue answers code 0, never under a service request.
    EXPECT_EQ(query("evmsg?").substr(0, 2), "0,");
}

// Events become readable only through "*ESR?"; "EVENT?" answers the code alone.
TEST_F(Dut, EventsAreReadableAfterEsr) {
    init();
    write("*OPC");
    EXPECT_EQ(query("evmsg?"), "0,\"No events to report - new events pending *ESR?\"");
    query("*ESR?");
    EXPECT_EQ(query("EVENT?"), "402");
    EXPECT_EQ(query("EVENT?"), "0");
}

// With *SRE or *ESE clear the unit queues events but asks for no service.
TEST_F(Dut, EnablesGateTheServiceRequest) {
    write("*ESE 0;*SRE 32;BOGUS");
    EXPECT_FALSE(srq());
    write("*ESE 32");
    EXPECT_TRUE(srq());
    EXPECT_EQ(query("*STB?"), "96");  // ESB and MSS
    write("*CLS");
    EXPECT_FALSE(srq());
    EXPECT_EQ(query("*STB?"), "0");
    write("DESE 0;*OPC");  // DESE masks the event itself
    EXPECT_EQ(query("*ESR?"), "0");
}

// A malformed command queues a command error; the rest of the message runs.
TEST_F(Dut, BadCommandsQueueTheirErrors) {
    init();
    struct Case {
        const char* message;
        const char* event;
    } cases[] = {
        {"CH?:COUPLING GND", "113,\"Undefined header - CH?:COUPLING\""},
        {"DATA:WIDTH 3", "222,\"Data out of range - DATA:WIDTH\""},
        {"DATA:WIDTH", "109,\"Missing parameter - DATA:WIDTH\""},
        {"DATA:WIDTH 1, 2", "108,\"Parameter not allowed - DATA:WIDTH\""},
        {"DATA:ENCDG NONSENSE", "224,\"Illegal parameter value NONSENSE - DATA:ENCDG\""},
        {"DATA:WIDTH ON", "104,\"Data type error; a number is wanted - DATA:WIDTH\""},
        {"HEADER OFF;DATA:START 1,,2", "102,\"Syntax error; an argument is missing - DATA:START\""},
        {"DATA:ENCDG SRI$BINARY", "102,\"Syntax error; invalid character in SRI$BINARY - DATA:ENCDG\""},
        // A password, even a mistyped one, is not repeated.
        {"PASSWORD juni$per", "102,\"Syntax error; invalid character in the argument - PASSWORD\""},
        {"PASSWORD nonsuch", "200,\"Execution error; wrong password - PASSWORD\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        write(c.message);
        EXPECT_TRUE(srq());
        query("*ESR?");
        EXPECT_EQ(query("evmsg?"), c.event);
        EXPECT_FALSE(srq());
    }
    write("DATA:START 3;BOGUS 1;STOP 7");
    EXPECT_EQ(query("DATA:START?;STOP?"), "3;7");
    // An empty message after a text that ends in a line feed is no command.
    write("DATA:WIDTH 2\n");
    EXPECT_EQ(query("DATA:WIDTH?"), "2");
    query("*ESR?");
    EXPECT_EQ(query("evmsg?").substr(0, 4), "113,");  // BOGUS only
    EXPECT_FALSE(srq());
}

// Replies carry a header only with HEADER ON, and never those of the status
// and event queries; *RST and a cold start keep HEADER and DATA:ENCDG.
TEST_F(Dut, HeadersAndWhatResetKeeps) {
    write("HEADER ON;DATA:ENCDG SRIBINARY;WIDTH 2");
    EXPECT_EQ(query("DATA:WIDTH?"), ":DATA:WIDTH 2");
    EXPECT_EQ(query("DATA:START?;WIDTH?"), ":DATA:START 1;:DATA:WIDTH 2");
    EXPECT_EQ(query("*STB?"), "0");
    EXPECT_EQ(query("*ESR?"), "128");
    EXPECT_EQ(query("evmsg?"), "401,\"Power on\"");
    write("*RST");
    EXPECT_EQ(query("HEADER?;:DATA:ENCDG?;WIDTH?"), ":HEADER 1;:DATA:ENCDG SRIBINARY;:DATA:WIDTH 1");
    write("HEADER OFF;COLDSTART");
    EXPECT_EQ(query("HEADER?;:DATA:ENCDG?"), "0;SRIBINARY");
    // A power cycle keeps them too (they live in NV RAM).
    dut().power_off();
    dut().power_on();
    pass(sim::Vdx540::kBootUs + 100'000);
    EXPECT_EQ(query("HEADER?;:DATA:ENCDG?"), "0;SRIBINARY");
}

// A new message throws away a reply that was not read, without an event.
TEST_F(Dut, NewMessageDiscardsAnUnreadReply) {
    write("HEADER OFF;ID?");
    write("DATA:STOP?");
    EXPECT_EQ(read(), "500");
    EXPECT_EQ(query("*ESR?"), "128");  // PON only
}

// DCL empties the input and output, not the status.
TEST_F(Dut, DeviceClearKeepsTheStatus) {
    write("*ESE 255;*SRE 32;*OPC;DATA:STOP?");
    EXPECT_EQ(dut().output_pending(), 14u);  // ":DATA:STOP 500"
    gpib_clear(-2);
    EXPECT_TRUE(srq());
    EXPECT_EQ(query("*ESR?"), "129");
}

// An *OPC that waits for a sequence which never ends is forgotten by DCL,
// *RST and *CLS: a later sequence run without *OPC asks for no service.
TEST_F(Dut, DeviceClearResetAndClsForgetAWaitingOpc) {
    for (const char* forget : {"DCL", "*RST", "*CLS"}) {
        SCOPED_TRACE(forget);
        init();
        // NORMAL mode on an input with nothing on it: no trigger, no end.
        write("TRIGGER:MAIN:MODE NORMAL;:acquire:stopa seq;state run;*opc");
        pass(2'000'000);
        EXPECT_FALSE(srq());
        if (std::string(forget) == "DCL") {
            gpib_clear(-2);
        } else {
            write(forget);
            pass(2'000'000);
        }
        write("TRIGGER:MAIN:MODE AUTO;:ACQUIRE:STOPAFTER SEQUENCE;STATE RUN");
        pass(2'000'000);
        EXPECT_EQ(query("ACQUIRE:STATE?"), "0");  // the sequence ended
        EXPECT_FALSE(srq());
        EXPECT_EQ(query("*ESR?"), "0");
    }
}

TEST_F(Dut, Identity) {
    write("HEADER OFF");
    const std::string id = query("ID?");
    EXPECT_NE(id.find("540"), std::string::npos);
    EXPECT_EQ(id.substr(id.find("FV")), "FV:1.3");
    EXPECT_EQ(query("*IDN?"), "VDX,VDX540,B010100,CF:91.1CT FV:1.3");
}

// While the unit is busy its input waits: the query right after a cold start
// is answered when the cold start is done.
TEST_F(Dut, ColdStartHoldsTheNextQuery) {
    write("HEADER OFF;PASSWORD JUNIPER;LONGCONSTANT:AT 4108, 548");
    EXPECT_EQ(query("LONGCONSTANT:AT? 4108"), "548");
    const int64_t t0 = plat::clock_us();
    write("COLDSTART");
    EXPECT_EQ(query("LONGCONSTANT:AT? 4108"), "547");
    EXPECT_GE(plat::clock_us() - t0, sim::Vdx540::kColdStartUs);
    // The password is gone, the constants stay, the log says so.
    write("*ESE 255;*SRE 32;LONGCONSTANT:AT 4108, 1");
    EXPECT_TRUE(srq());
    EXPECT_EQ(query("LONGCONSTANT:AT? 4108"), "547");
    ASSERT_FALSE(dut().error_log().empty());
    EXPECT_EQ(dut().error_log().back().rfind("Calibration constants restored, ", 0), 0u);
}

// The internal calibration takes its time, then the *OPC after it reports.
TEST_F(Dut, InternalCalibrationCompletes) {
    init();
    const int64_t t0 = plat::clock_us();
    write("CALIBRATE INTERNAL; *OPC");
    while (!srq()) pass(1'000'000);
    EXPECT_GE(plat::clock_us() - t0, sim::Vdx540::kSelfCalUs);
    EXPECT_EQ(poll_event(), "402,\"Operation complete\"");
    EXPECT_EQ(query("LONGCONSTANT:AT? 4108"), "548");
}

// Power cycle: with *PSC 0 the enables stay and the power-on event asks for
// service; with *PSC 1 they are cleared.
TEST_F(Dut, PowerOnEventFollowsThePowerOnStatusClear) {
    for (int psc : {0, 1}) {
        SCOPED_TRACE(psc);
        write("HEADER OFF;*ESE 255;*SRE 32;*PSC " + std::to_string(psc));
        query("*ESR?");
        dut().power_off();
        EXPECT_FALSE(dut().booted());
        dut().power_on();
        pass(sim::Vdx540::kBootUs + 100'000);
        EXPECT_EQ(srq(), psc == 0);
        EXPECT_EQ(query("*ESR?"), "128");
        EXPECT_EQ(query("evmsg?"), "401,\"Power on\"");
        EXPECT_EQ(query("*SRE?"), psc == 0 ? "32" : "0");
    }
}

}  // namespace

namespace {

// Every command the station's procedures send, in the forms they send it:
// none is refused.
TEST_F(Dut, TheStationsCommandsAreAllAccepted) {
    init();
    const char* const kSent[] = {
        "acquire:stopa seq;state run;*opc", ":ACQUIRE:STOPAFTER SEQUENCE", ":ACQUIRE:STATE RUN; *OPC",
        ":ACQUIRE:STOPAFTER RUNSTOP", ":ACQUIRE:STATE RUN", "ACQUIRE:STATE RUN", "ACQUIRE:MODE SAMPLE; STOPAFTER RUNSTOP",
        "ACQUIRE:MODE AVERAGE;NUMAVG 16", "ACQUIRE:MODE SAMPLE", "ACQUIRE:MODE HIRES", ":ACQUIRE:MODE AVERAGE",
        ":ACQUIRE:NUMAVG 32", ":ACQUIRE:MODE AVERAGE;NUMAVG 128", "ACQUIRE:NUMAVG 16",
        "SELECT:CH1 ON;CH2 ON", ":SELECT:CH1 OFF;CH2 OFF;CH3 OFF;CH4 OFF", ":SELECT:CH1 OFF;CH2 OFF;CH3 OFF;CH4 OFF;",
        ":SELECT:CH2 ON", "SELECT:CH1 ON; CH2 OFF; CH3 OFF; CH4 OFF", ":SELECT:CH1 ON;CH2 ON;CH3 ON",
        ":CH1:COUPLING DC", ":CH2:COUPLING AC", "CH3:COUPLING DC", ":CH1:IMPEDANCE MEG;COUPLING DC",
        ":CH1:SCALE 0.1;IMPEDANCE FIFTY;COUPLING DC", ":CH1:COUPLING DC;IMPEDANCE FIFTY", ":CH4:IMPEDANCE FIFTY",
        "CH1:IMPEDANCE FIFTY; VOLTS 0.05", ":CH1:BANDWIDTH TWENTY", "CH1:BANDWIDTH FULL", "CH2:NOISYGAIN ON",
        "CH2:NOISYGAIN OFF", ":ZOOM:STATE ON", ":ZOOM:STATE OFF", ":ZOOM:VERTICAL:SCALE 100", "ZOOM:STATE ON",
        "CH1:VOLTS 0.010", ":CH1:VOLTS 0.001000", ":CH2:VOLTS 100e-3", "CH1:VOLTS 1.000000e+00", "CH1:OFFSET 0e+00",
        "CH1:OFFSET -5e-01", "CH1:OFFSET 0.200", "CH1:OFFSET 2.1600e-01", "CH1:OFFSET 0.2160", "CH1:OFFSET 0",
        "CH1:OFFSET 5.000000e-01", "CH1:POSITION 0.0; OFFSET 0.0", "CH1:POSITION -3.000e+00", "CH1:POSITION 0",
        "CH1:VOLTS 1.0;COUPLING GND", ":HORIZONTAL:MAIN:SCALE 5.000000e-08", "HORIZONTAL:MAIN:SCALE 5e-08",
        ":HORIZONTAL:MAIN:SCALE 1e-9", ":HORIZONTAL:MAIN:SCALE 500e-12", "HORIZONTAL:MAIN:SCALE 1E-3",
        "HORIZONTAL:MAIN:SCALE 1.0e-9", ":HORIZ:MAIN:SCALE 500e-9", "HORIZ:MAIN:SCALE 1.0e-9", "HORIZONT:SECDIV 5e-08",
        "HORIZONTAL:MODE MAIN; SECDIV 50e-9", ":HORIZONTAL:TRIGGER:POSITION 50", ":HORIZONTAL:TRIGGER:POSITION 5",
        ":HORIZONTAL:RECORDLENGTH 1000", "HORIZON:RECORDLEN 2500", "TRIGGER:MAIN:MODE NORMAL",
        ":TRIGGER:MAIN:MODE NORMAL", "TRIGGER:MAIN:MODE NORMAL; TYPE PULSE", ":TRIGGER:MAIN:TYPE EDGE",
        ":TRIGGER:MAIN:TYPE PULSE", "TRIGGER:MAIN:EDGE:SOURCE LINE", ":TRIGGER:MAIN:EDGE:SOURCE CH2",
        ":TRIGGER:MAIN:EDGE:SOURCE CH1;COUPLING DC", ":TRIGGER:MAIN:EDGE:COUPLING DC", "TRIGGER:MAIN:EDGE:SLOPE FALL",
        ":TRIGGER:MAIN:EDGE:SLOPE RISE", "TRIGGER:MAIN:LEVEL 0.0", ":TRIGGER:MAIN:LEVEL -0.15", "TRIGGER:MAIN SETLEVEL",
        ":TRIGGER:MAIN SETLEVEL", "TRIGGER:DELAY:LEVEL 3.500000e-01", "TRIGGER:MAIN:PULSE:SOURCE CH1",
        ":TRIGGER:MAIN:PULSE:SOURCE CH1", "TRIGGER:MAIN:PULSE:CLASS GLITCH", ":TRIGGER:MAIN:PULSE:CLASS RUNT",
        "TRIGGER:MAIN:PULSE:GLITCH:FILTER ACCEPT", ":TRIGGER:MAIN:PULSE:GLITCH:POLARITY POSITIVE",
        "trigger:main:pulse:glitch:polarity positive", "trigger:main:pulse:glitch:polarity either",
        "TRIGGER:MAIN:PULSE:GLITCH:POLARITY NEGATIVE", "TRIGGER:MAIN:PULSE:GLITCH:WIDTH 8e-09",
        "TRIGGER:MAIN:PULSE:GLITCH:WIDTH 2.4e-09", "TRIGGER:MAIN:PULSE:GLITCH:WIDTH 3.600000e-08",
        ":TRIGGER:MAIN:PULSE:GLITCH:WIDTH 8e-9", ":TRIGGER:MAIN:PULSE:RUNT:POLARITY POSITIVE",
        ":TRIGGER:MAIN:PULSE:RUNT:THRESHOLD:HIGH 0.40", ":TRIGGER:MAIN:PULSE:RUNT:THRESHOLD:LOW 0.0",
        "sigcompslope negative, noinvert, alpha", "MEASUREMENT:METHOD MINMAX\n", "MEASUREMENT:METHOD HISTOGRAM\n",
        "MEASUREMENT:IMMED:SOURCE1 CH1", "MEASUREMENT:IMMED:TYPE amplitude", "MEASUREMENT:IMMED:TYPE PK2PK",
        ":MEASUREMENT:METHOD MINMAX", ":MEASUREMENT:IMMED:SOURCE1 CH2", ":MEASUREMENT:IMMED:TYPE FREQUENCY",
        "MEASUREMENT:IMMED:TYPE RMS", "MEASUREMENT:IMMED:TYPE MEAN", "DATA:START 1;STOP 500;WIDTH 1",
        "DATA:START 1;STOP 500", ":DATA:START 1;STOP 1000", "DATA:START 1", "DATA:STOP 1000", "DATA:WIDTH 2",
        "DATA:ENCDG SRIBINARY", ":DATA:SOURCE CH1", ":DATA:SOURCE CH3", "HEADER ON", "HEADER OFF",
        "RECALL:SETUP FACTORY", "SAVE:SETUP 1", "CLEARMENU", "DESE 255", "*ESE 255", "*SRE 32",
        "PASSWORD JUNIPER", ":PASSWORD JUNIPER", "password juniper", "CALIBRATE CVRSETUP", "CALIBRATE:REFSELECT 1",
        "CALIBRATE:REFSELECT 3", "CH1:COUPLING DC", "setdac 12, 3000", "setdac 12, -1024", "setdac 20, 2048",
        "setdac 183, 0", "WORDCONSTANT:ATOFFSET 4500,1,2048", "WORDCONSTANT:AT 4300,2048", "LONGCONSTANT:AT 4100, 552",
        "LONGCONSTANT:AT 4800, -120", "FLOATCONST:ATOFFSET 4200, 3, 1", "FLOATCONST:ATOFFSET 4200, 2, 0.1",
        "FLOATCONST:AT 4760, 0", "FLOATCONST:AT 4660, 3e-07", ":BYTECONSTANT:AT 4400, 31.4", "ERRLOG CLEAR",
        "ERRLOG:ADD \"cvr, Tue Nov 15 10:00:00 1994\n\"", "ERRLOG:ADD \"Test Sequence CAL Failed Tue Nov 15 10:00:00 1994\n\"",
        "*PSC 1", "DELETE:WAVEFORM REF1", "DELETE:WAVEFORM REF4", "*RST;*OPC"};
    for (const char* m : kSent) {
        SCOPED_TRACE(m);
        write(m);
        if (srq()) {
            poll();
            query("*ESR?");
            const std::string e = query("evmsg?");
            EXPECT_TRUE(e.rfind("402,", 0) == 0) << e;
        }
        while (dut().busy()) pass(100'000);
    }
    // And the queries answer in the forms the station parses.
    write(":TRIGGER:MAIN:EDGE:SOURCE CH2;:DATA:SOURCE CH1");
    EXPECT_EQ(query("TRIG:MAIN:EDGE:SOURCE?"), "CH2");
    EXPECT_EQ(query("DATA:SOURCE?"), "CH1");
    // The second source of a measurement leaves the measured one alone.
    write("MEASUREMENT:IMMED:SOURCE1 CH3;SOURCE2 REF2");
    EXPECT_EQ(query("MEASUREMENT:IMMED:SOURCE1?;SOURCE?;SOURCE2?"), "CH3;CH3;REF2");
    EXPECT_EQ(query("data:width?"), "1");  // as *RST left it
    EXPECT_EQ(query("CH1:POSITION?"), "0.0E+0");
    EXPECT_EQ(query(":HORIZONTAL:RECORDLENGTH?"), "500");
    EXPECT_EQ(query(":HORIZONTAL:MAIN:SCALE?"), "5.0E-4");
    EXPECT_EQ(query(":HORIZONTAL:TRIGGER:POSITION?"), "5.0E+1");
    EXPECT_EQ(query(":BUSY?"), "0");
    EXPECT_EQ(query("BYTECONSTANT:AT? 4400"), "31");
}

}  // namespace
