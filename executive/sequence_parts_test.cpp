// The pieces of device and sequence selection and of the sequence run that
// need no operator: the dutlist rule, the catalogue look-up, the test list,
// the LOOPING text and the sequence's end code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "executive/globals.h"
#include "executive/os_endmenu.h"
#include "executive/os_sel_dut.h"
#include "executive/os_sel_list.h"
#include "executive/os_sel_mode.h"
#include "executive/states.h"
#include "procedures/func_list.h"

namespace fs = std::filesystem;

TEST(Dutlist, FirstWordOfEveryLineThatIsNotAComment) {
    struct Case {
        const char* line;
        const char* name;
    } cases[] = {
        {"VDX540", "VDX540"},
        {"  VDX540   four channels, 500 MHz", "VDX540"},
        {"\tVDX540\r", "VDX540"},
        {"# VDX540", ""},
        {"   # indented comment", ""},
        {"", ""},
        {"  \t ", ""},
        {"VDX#540 x", "VDX#540"},
    };
    for (const auto& c : cases) EXPECT_EQ(dutlist_name(c.line), c.name) << c.line;
}

TEST(Dutlist, CountsTheDeviceLinesOfTheFileFoundFirst) {
    fs::path root = fs::temp_directory_path() / ("dutlist_" + std::to_string(::getpid()));
    fs::create_directories(root / "C" / "FILES");
    ::setenv("MOSKDRIVES", root.c_str(), 1);
    // A line longer than a read buffer is still one line: the tail of a long
    // note or comment is no device of its own.
    const std::string note(150, 'x');
    std::ofstream(root / "C" / "FILES" / "dutlist")
        << "# station devices " << note << "\n\nVDX540 scope " << note
        << "\n  VDX520\r\n   # old\nVDX510";
    g_moskfiles = "C:\\FILES";
    g_moskfiles_set = true;
    EXPECT_EQ(count_duts(), 3);
    EXPECT_TRUE(duts_from_file());
    EXPECT_EQ(dut_count(), 3);
    fs::remove(root / "C" / "FILES" / "dutlist");
    // No file: the built-in table, which holds no device.
    EXPECT_EQ(count_duts(), 0);
    EXPECT_FALSE(duts_from_file());
    g_moskfiles.clear();
    g_moskfiles_set = false;
    ::unsetenv("MOSKDRIVES");
    fs::remove_all(root);
}

TEST(FuncList, ExactNamesOnlyAndTheTableEndsAfterThirtyTwo) {
    EXPECT_EQ(find_function("cvr_calibration"), 0);
    EXPECT_EQ(find_function("dc_gains"), 3);
    EXPECT_EQ(find_function("temperature_set"), 31);
    EXPECT_EQ(find_function("DC_GAINS"), -1);
    EXPECT_EQ(find_function("dc_gain"), -1);
    EXPECT_EQ(find_function(""), -1);
    EXPECT_EQ(FuncList[kFuncCount].name, nullptr);
}

TEST(TestList, ExpandsNumbersAndRangesInTheirOwnDirection) {
    struct Case {
        const char* text;
        int16_t ntests;
        std::vector<int16_t> list;
    } cases[] = {
        {"1-5", 5, {1, 2, 3, 4, 5}},
        {"3-5", 5, {3, 4, 5}},
        {"5", 5, {5}},
        {"5-3,1", 5, {5, 4, 3, 1}},
        {"1,4-6,8-", 9, {1, 4, 5, 6, 8, 9}},
        {"2-0", 4, {2, 3, 4}},
        {"2,2,1-1", 4, {2, 2, 1}},
        {"3,", 4, {3}},
        {"", 4, {}},
    };
    for (const auto& c : cases) {
        auto list = make_test_list(c.text, c.ntests);
        ASSERT_TRUE(list) << c.text;
        EXPECT_EQ(*list, c.list) << c.text;
    }
}

TEST(Looping, HeaderTextBeforeAndDuringTheRun) {
    struct Case {
        LoopSpec loop;
        int16_t fail_mode;
        int16_t pass;
        std::optional<std::string> text;
    } cases[] = {
        {{1, -1, 0}, 0, 0, std::nullopt},
        {{1, -1, 1}, 1, 2, std::nullopt},
        {{1, -1, 1}, 0, 0, "1"},
        {{1, -1, 1}, 0, 1, "1 OF 1"},
        {{3, -1, 1}, 0, 0, "3"},
        {{3, -1, 1}, 0, 2, "2 OF 3"},
        {{-1, -1, 2}, 0, 0, "INFINITE, ABORT ON FAIL"},
        {{-1, -1, 2}, 0, 7, "7 OF INF. , ABORT ON FAIL"},
        {{4, 0, 0}, 0, 1, "1 OF 4, ASK ON PASS"},
        {{1, 0, 0}, 0, 0, "1, ASK ON PASS"},
        {{-1, -1, 1}, 1, 3, "3 OF INF. "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looping_text(c.loop, c.fail_mode, c.pass), c.text)
            << c.loop.count << " " << c.loop.condition << " " << c.loop.action << " pass "
            << c.pass;
}

TEST(SequenceEndCode, FirstTestNotPassedDecides) {
    using V = std::vector<uint8_t>;
    EXPECT_EQ(sequence_end_code(V{1, 1, 1}), END_PASS);
    EXPECT_EQ(sequence_end_code(V{}), END_PASS);
    EXPECT_EQ(sequence_end_code(V{1, 0, 2}), END_FAIL);
    EXPECT_EQ(sequence_end_code(V{1, 2, 0}), END_OPERATOR_INTERRUPT);
}
