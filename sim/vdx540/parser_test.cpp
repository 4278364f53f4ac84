#include "sim/vdx540/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void mark(sim::Vdx540&, sim::Call&) {}

// A tree in the shape of the unit's, small enough to read.
const sim::HeaderNode& tree() {
    using sim::HeaderNode;
    static const HeaderNode root = [] {
        auto leaf = [](const char* n, int s) {
            HeaderNode h{n, s};
            h.set = &mark;
            h.query = &mark;
            return h;
        };
        HeaderNode r{"", 0};
        HeaderNode opc{"*OPC", 4};
        opc.set = &mark;
        HeaderNode data{"DATA", 3};
        data.children = {leaf("START", 4), leaf("STOP", 4), leaf("WIDTH", 3)};
        HeaderNode horiz{"HORIZONTAL", 3};
        HeaderNode main{"MAIN", 4};
        main.children = {leaf("SCALE", 3)};
        horiz.children = {main, leaf("SECDIV", 3), leaf("RECORDLENGTH", 4)};
        HeaderNode ch{"CH", 2};
        ch.suffix_max = 4;
        ch.children = {leaf("VOLTS", 4), leaf("POSITION", 3), leaf("OFFSET", 3)};
        HeaderNode imm{"IMMED", 3};
        HeaderNode src = leaf("SOURCE", 3);
        src.suffix_max = 2;
        src.suffix_needed = false;
        imm.children = {src, leaf("VALUE", 3)};
        HeaderNode meas{"MEASUREMENT", 5};
        meas.children = {imm};
        HeaderNode log = leaf("ERRLOG", 4);
        log.children = {leaf("ADD", 3)};
        r.children = {opc, data, horiz, ch, meas, log};
        return r;
    }();
    return root;
}

struct Parsed {
    std::vector<std::string> commands;  // path, "?" for a query, then the arguments
    std::vector<int> errors;
};

Parsed parse(const std::string& message) {
    Parsed p;
    sim::MessageParser mp(tree(), message);
    for (;;) {
        sim::Call c;
        try {
            if (!mp.next(c)) break;
        } catch (const sim::CommandError& e) {
            p.errors.push_back(e.code);
            continue;
        }
        std::string s = c.path + (c.query ? "?" : "");
        for (const sim::Arg& a : c.args) {
            s += a.kind == sim::Arg::Number ? " #" : a.kind == sim::Arg::String ? " \"" : " ";
            s += a.kind == sim::Arg::Number ? std::to_string(a.value) : a.text;
        }
        p.commands.push_back(s);
    }
    return p;
}

// What the station sends, as the unit must take it.
TEST(Parser, HeadersResolveAsTheStationSendsThem) {
    struct Case {
        std::string message;
        std::vector<std::string> commands;
    } cases[] = {
        {"DATA:START 1;STOP 500;WIDTH 1", {":DATA:START #1.000000", ":DATA:STOP #500.000000", ":DATA:WIDTH #1.000000"}},
        {"data:width?", {":DATA:WIDTH?"}},
        {":DATA:STOP?", {":DATA:STOP?"}},
        {"CH1:POSITION 0.0; OFFSET 0.0", {":CH1:POSITION #0.000000", ":CH1:OFFSET #0.000000"}},
        {":CH3:VOLTS 100e-3;:DATA:START 2", {":CH3:VOLTS #0.100000", ":DATA:START #2.000000"}},
        {"HORIZ:MAIN:SCALE 1.0e-9", {":HORIZONTAL:MAIN:SCALE #0.000000"}},
        {"HORIZON:RECORDLEN 2500", {":HORIZONTAL:RECORDLENGTH #2500.000000"}},
        {"HORIZONT:SECDIV 5e-08", {":HORIZONTAL:SECDIV #0.000000"}},
        {"HORIZONTAL:MAIN:SCALE 1E-3; :HORIZ:SECDIV -5e-01", {":HORIZONTAL:MAIN:SCALE #0.001000", ":HORIZONTAL:SECDIV #-0.500000"}},
        // Common commands stand alone and keep the level.
        {"DATA:START 1; *OPC;STOP 4", {":DATA:START #1.000000", "*OPC", ":DATA:STOP #4.000000"}},
        // Empty commands and a trailing ";" are nothing.
        {"DATA:START 1;;STOP 2;", {":DATA:START #1.000000", ":DATA:STOP #2.000000"}},
        // A number suffix; a missing one is 1 where the mnemonic allows it.
        {"MEASUREMENT:IMMED:SOURCE1 CH2;SOURCE2 REF1;SOURCE ch4",
         {":MEASUREMENT:IMMED:SOURCE1 CH2", ":MEASUREMENT:IMMED:SOURCE2 REF1", ":MEASUREMENT:IMMED:SOURCE1 CH4"}},
        // Arguments with and without blanks after the comma; strings keep ; , and LF.
        {"ERRLOG:ADD \"a, b; c\nd\"", {":ERRLOG:ADD \"a, b; c\nd"}},
        {"ERRLOG:ADD 'it''s'", {":ERRLOG:ADD \"it's"}},
        {"DATA:START 1,2, 3", {":DATA:START #1.000000 #2.000000 #3.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Parsed p = parse(c.message);
        EXPECT_EQ(p.commands, c.commands);
        EXPECT_TRUE(p.errors.empty());
    }
}

// A command that cannot be parsed is refused on its own; the others run and
// the level stays where the last good header left it.
TEST(Parser, BadCommandsAreRefusedOneByOne) {
    struct Case {
        std::string message;
        std::vector<std::string> commands;
        std::vector<int> errors;
    } cases[] = {
        {"CH?:COUPLING GND", {}, {113}},
        {"CH1:VOLTS 1.0;CH?:COUPLING GND", {":CH1:VOLTS #1.000000"}, {113}},
        // A header from the root after ";" needs its ":".
        {"CH1:VOLTS 1.0;CH1:OFFSET 0", {":CH1:VOLTS #1.000000"}, {113}},
        {"DATA:START 3;BOGUS 1;STOP 7", {":DATA:START #3.000000", ":DATA:STOP #7.000000"}, {113}},
        {"CH5:VOLTS 1", {}, {113}},
        {"CH:VOLTS 1", {}, {113}},
        {"H:MAIN:SCALE 1", {}, {113}},          // shorter than the short form
        {"HORIZONTALS:MAIN:SCALE 1", {}, {113}},  // longer than the word
        {"DATA:START", {":DATA:START"}, {}},    // the handler checks the count
        {"DATA:START 1,,2", {}, {102}},
        {"DATA:START 1.2.3", {}, {102}},
        {"DATA:START 1e", {}, {102}},
        {"ERRLOG:ADD \"open", {}, {102}},
        {"*OPC?X", {}, {113}},
        {"*BOGUS", {}, {113}},
        {"DATA:START? ;DATA:STOP?", {":DATA:START?"}, {113}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Parsed p = parse(c.message);
        EXPECT_EQ(p.commands, c.commands);
        EXPECT_EQ(p.errors, c.errors);
    }
}

TEST(Parser, MessagesEndAtLineFeedsOutsideQuotes) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(sim::split_messages("MEASUREMENT:METHOD HISTOGRAM\n"), (V{"MEASUREMENT:METHOD HISTOGRAM", ""}));
    EXPECT_EQ(sim::split_messages("ERRLOG:ADD \"x, Mon\n\"\r\nA"), (V{"ERRLOG:ADD \"x, Mon\n\"", "A"}));
}

TEST(Parser, Abbreviations) {
    EXPECT_TRUE(sim::mnemonic_matches("horiz", "HORIZONTAL", 3));
    EXPECT_TRUE(sim::mnemonic_matches("HOR", "HORIZONTAL", 3));
    EXPECT_FALSE(sim::mnemonic_matches("HO", "HORIZONTAL", 3));
    EXPECT_FALSE(sim::mnemonic_matches("HORIZX", "HORIZONTAL", 3));
    EXPECT_TRUE(sim::mnemonic_matches("seq", "SEQUENCE", 3));
}

}  // namespace

#include <random>

#include "sim/vdx540/dut_fixture.h"

namespace {

// Messages made of the language's pieces in any order: the unit refuses what
// it must, never stops answering, and keeps its settings within their ranges.
class ParserAtRandom : public sim_test::DutBench {};

TEST_F(ParserAtRandom, AnyMessageLeavesTheUnitAnswering) {
    attach();
    static const char* const kPieces[] = {
        "CH1", "CH5", ":", "VOLTS", "OFFSET", "?", " ", "1e3", "-0.5", ",", ";", "\"", "'x'", "*OPC", "*ESR?",
        "CURVE?", "ACQUIRE", "STATE", "RUN", "DATA", "START", "STOP", "WIDTH", "2", "0", "HORIZ", "MAIN", "SCALE",
        "1e-9", "MEASUREMENT", "IMMED", "VALUE?", "TYPE", "FREQ", "SAVE", "WAVEFORM", "REF1", "ERRLOG", "ADD",
        "\n", "\t", "#", "ZOOM", "CALIBRATE", "CVRSETUP", "setdac", "12", "99999999", "nan", "1e400", "WFMPRE?"};
    std::mt19937 rng(99);
    for (int m = 0; m < 3000; ++m) {
        std::string text;
        const int n = std::uniform_int_distribution<int>(1, 12)(rng);
        for (int k = 0; k < n; ++k) text += kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(rng)];
        if (text.find("CALIBRATE") != std::string::npos) continue;  // 150 s each
        dut().on_message(text);
        dut().clear_output();
        pass(20'000);
    }
    write("HEADER OFF;*CLS");
    EXPECT_EQ(query("*IDN?"), "VDX,VDX540,B010100,CF:91.1CT FV:1.3");
    for (int c = 1; c <= 4; ++c) {
        const double v = std::stod(query("CH" + std::to_string(c) + ":VOLTS?"));
        EXPECT_GE(v, 1e-3);
        EXPECT_LE(v, 10);
    }
}

}  // namespace
