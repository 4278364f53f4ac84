// The command frame: how a command text reaches a driver's handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/os_err.h"
#include "instruments/drvr_parse.h"
#include "instruments/instr_fixture.h"

namespace {

using mosk_test::Msgs;

// What the handlers of the test table were given: one line per sub-command,
// the words joined by "|".
std::vector<std::string> g_seen;

int16_t record(const Words& w) {
    std::string line;
    for (size_t i = 0; i < w.size(); ++i) line += (i ? "|" : "") + std::string(w[i]);
    g_seen.push_back(line);
    return 0;
}
int16_t fail(const Words& w) {
    record(w);
    post_error("FAILED");
    return -1;
}
int16_t inner(const Words& w);

constexpr CommandRow kTable[] = {{"MODE", record}, {"RANGE", record}, {"SEND", record}, {"FAIL", fail},
                                 {"OPEN", record}, {"RESET", record}, {"INNER", inner}};
constexpr CommandRow kInner[] = {{"X", record}};

// A handler that runs another command text, as the router does when it
// resets the relay scanners: its own words must survive.
int16_t inner(const Words& w) {
    run_driver("INNER", "x one;x two", kInner);
    return record(w);
}

class CommandFrame : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        clear_error();
    }
};

TEST_F(CommandFrame, SubCommandsAndWords) {
    struct Case {
        const char* label;
        const char* text;
        Msgs seen;
    } cases[] = {
        {"DMM", "mode dcv; range auto", {"MODE|DCV", "RANGE|AUTO"}},
        {"DMM", "MODE\tDCV;RANGE  10\r\nDCV ;SEND", {"MODE|DCV", "RANGE|10|DCV", "SEND"}},
        {"DMM", ";;mode acv;;", {"MODE|ACV"}},
        {"DMM", "", {}},
        {"DMM", "OPEN A:B, C:D", {"OPEN|A:B,|C:D"}},
        // The router's arguments are separated by commas only.
        {"ROUTER", "open ps_out:ch1, dmm_in : ch1,x y", {"OPEN|PS_OUT:CH1|DMM_IN : CH1|X Y"}},
        {"ROUTER", "RESET", {"RESET"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        g_seen.clear();
        EXPECT_EQ(run_driver(c.label, c.text, kTable), 0);
        EXPECT_EQ(g_seen, c.seen);
    }
}

TEST_F(CommandFrame, UnknownKeywordStopsAfterTheSubCommandsBefore) {
    EXPECT_EQ(run_driver("HP 3456A", "MODE DCV;RANG 10 DCV;SEND", kTable), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> HP 3456A COMMAND <RANG> NOT SUPPORTED");
    EXPECT_EQ(g_seen, (Msgs{"MODE|DCV"}));
}

TEST_F(CommandFrame, FailingSubCommandStopsTheRest) {
    EXPECT_EQ(run_driver("DMM", "MODE DCV;FAIL;SEND", kTable), -1);
    EXPECT_EQ(last_error(), "FAILED");
    EXPECT_EQ(g_seen, (Msgs{"MODE|DCV", "FAIL"}));
}

TEST_F(CommandFrame, TooManySubCommandsOrWordsRunNothing) {
    std::string text;
    for (int i = 0; i < 25; ++i) text += "SEND;";
    EXPECT_EQ(run_driver("DMM", text.c_str(), kTable), 0);
    EXPECT_EQ(g_seen.size(), 25u);
    g_seen.clear();
    EXPECT_EQ(run_driver("DMM", (text + "SEND").c_str(), kTable), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> DMM COMMAND TEXT HAS MORE THAN 25 SUB-COMMANDS");
    EXPECT_TRUE(g_seen.empty());

    EXPECT_EQ(run_driver("DMM", "MODE 1 2 3 4 5 6 7 8 9 10 11 12 13 14", kTable), 0);
    EXPECT_EQ(run_driver("DMM", "MODE 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", kTable), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> DMM COMMAND <MODE> HAS MORE THAN 15 WORDS");
}

TEST_F(CommandFrame, NestedRunKeepsTheOuterWords) {
    EXPECT_EQ(run_driver("DMM", "INNER outer words;MODE DCV", kTable), 0);
    EXPECT_EQ(g_seen, (Msgs{"X|ONE", "X|TWO", "INNER|OUTER|WORDS", "MODE|DCV"}));
}

class NativeCommand : public mosk_test::InstrScenario {};

TEST_F(NativeCommand, ArgumentsUpperCasedEachFollowedByABlank) {
    sim::ScriptedDevice& dmm = device(22);
    inventory(block("Dm", "hp3456a", 1, 22));
    ASSERT_TRUE(find_instrument("Dm", 1));
    constexpr CommandRow table[] = {{"NATIVE", native_command}};
    EXPECT_EQ(run_driver("DMM", "native f1 r3\tz0", table), 0);
    EXPECT_EQ(dmm.messages().back(), "F1 R3 Z0 ");

    EXPECT_EQ(run_driver("DMM", "NATIVE", table), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> NO ARGUMENT GIVEN FOR NATIVE COMMAND.");
    // A text longer than the 99 characters NATIVE sends is refused whole.
    EXPECT_EQ(run_driver("DMM", ("NATIVE " + std::string(98, 'A') + " B").c_str(), table), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> NATIVE COMMAND TEXT LONGER THAN 99 CHARACTERS");
    EXPECT_EQ(run_driver("DMM", ("NATIVE " + std::string(98, 'A')).c_str(), table), 0);
    EXPECT_EQ(dmm.messages().size(), 2u);
}

}  // namespace
