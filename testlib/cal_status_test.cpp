#include "testlib/cal_status.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "testlib/cal_const.h"
#include "testlib/dut_double.h"

namespace {

using namespace testlib_test;
using V = std::vector<std::string>;

// The DUT's long constants behind its NV RAM switch.
struct NvRam {
    std::map<long, long> longs;
    bool write_protected = false;
    bool handle(std::string_view m, std::string& r) {
        const std::string s(m);
        long a = 0, v = 0;
        if (std::sscanf(s.c_str(), "LONGCONSTANT:AT? %ld", &a) == 1) {
            r = std::to_string(a) + "," + std::to_string(longs[a]) + "\n";
            return true;
        }
        if (std::sscanf(s.c_str(), "LONGCONSTANT:AT %ld, %ld", &a, &v) == 2) {
            if (!write_protected) longs[a] = v;
            return true;
        }
        return false;
    }
};

class Constants : public DutBench {
protected:
    void SetUp() override {
        open_channel();
        dut.respond = [this](std::string_view m, std::string& r) { return nv.handle(m, r); };
    }
    NvRam nv;
};

TEST_F(Constants, CommandForms) {
    dut.respond = nullptr;
    ASSERT_EQ(word_const_write(4300, -1, 2048), 0);
    ASSERT_EQ(word_const_write(4300, 2, 1999), 0);
    ASSERT_EQ(long_const_write(4108, 548), 0);
    ASSERT_EQ(float_const_write(4200, -1, 1.00123), 0);
    ASSERT_EQ(float_const_write(4200, 2, 0.1), 0);
    ASSERT_EQ(setdac(12, 4095), 0);
    ASSERT_EQ(byte_const_write(4400, "25.3"), 0);
    EXPECT_EQ(dut.commands(), (V{"WORDCONSTANT:AT 4300,2048", "WORDCONSTANT:ATOFFSET 4300,2,1999",
                                 "LONGCONSTANT:AT 4108, 548", "FLOATCONST:AT 4200, 1.00123",
                                 "FLOATCONST:ATOFFSET 4200, 2, 0.1", "setdac 12, 4095", ":BYTECONSTANT:AT 4400, 25.3"}));
}

TEST_F(Constants, AQueryTakesTheLastFieldOfTheReply) {
    dut.respond = nullptr;
    dut.answer("WORDCONSTANT:AT? 4300", "2048\n");
    dut.answer("WORDCONSTANT:ATOFFSET? 4300,3", "4300,3,1777\n");
    dut.answer("FLOATCONST:ATOFFSET? 4200,1", "4200, 1, 9.95E-3\n");
    dut.answer("FLOATCONST:AT? 4200", "0.5\n");
    dut.answer("LONGCONSTANT:AT? 4108", "4108,NOT SET\n");
    int32_t w = 0;
    double f = 0.0;
    ASSERT_EQ(word_const_read(4300, -1, &w), 0);
    EXPECT_EQ(w, 2048);
    ASSERT_EQ(word_const_read(4300, 3, &w), 0);
    EXPECT_EQ(w, 1777);
    ASSERT_EQ(float_const_read(4200, 1, &f), 0);
    EXPECT_EQ(f, 9.95e-3);
    ASSERT_EQ(float_const_read(4200, -1, &f), 0);
    EXPECT_EQ(f, 0.5);
    int32_t l = 0;
    EXPECT_EQ(long_const_read(4108, &l), -1);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(long_const_read) NOT A NUMBER FROM DUT: 4108,NOT SET");
}

TEST_F(Constants, ThePasswordComesFromTheSetting) {
    EXPECT_EQ(cal_password_command(":"), ":PASSWORD JUNIPER");
    env("MOSKCALPASSWORD", "");
    EXPECT_EQ(cal_password_command(), "PASSWORD JUNIPER");
    env("MOSKCALPASSWORD", "OAK7");
    EXPECT_EQ(cal_password_command(), "PASSWORD OAK7");
    unenv("MOSKCALPASSWORD");
}

TEST_F(Constants, ProtectionIsSeenThroughAConstantAndTheOperatorMovesTheSwitch) {
    nv.longs[4100] = 548;
    nv.write_protected = true;
    // The operator opens the switch when the prompt comes.
    keys().responder = [this](const std::string& screen, plat::ScriptedKeys& k) {
        if (screen.find("CHANGE NV RAM Switch to UNPROTECTED Mode, before continuing.") != std::string::npos)
            nv.write_protected = false;
        k.add(plat::keys::RETURN);
    };
    const int beeps = beep_count();
    ASSERT_EQ(nvram_protect(1, 4100), 0) << last_error();
    EXPECT_EQ(nvram_state(), 1);
    EXPECT_EQ(beep_count(), beeps + 1);
    EXPECT_EQ(nv.longs[4100], 548) << "the constant is restored";

    // Already as wanted: no prompt.
    const size_t shown = screens().size();
    ASSERT_EQ(nvram_protect(1, 4100), 0);
    EXPECT_EQ(screens().size(), shown);

    // Protecting again: the operator closes the switch.
    keys().responder = [this](const std::string& screen, plat::ScriptedKeys& k) {
        if (screen.find("CHANGE NV RAM Switch to PROTECTED Mode, before continuing.") != std::string::npos)
            nv.write_protected = true;
        k.add(plat::keys::RETURN);
    };
    ASSERT_EQ(nvram_protect(0, 4100), 0);
    EXPECT_EQ(nvram_state(), 0);
    EXPECT_EQ(nv.longs[4100], 548);
}

TEST_F(Constants, AConstantThatHoldsTheProbeValueDoesNotLookProtected) {
    nv.longs[4100] = 555;
    ASSERT_EQ(nvram_protect(1, 4100), 0);
    EXPECT_FALSE(saw("CHANGE NV RAM Switch"));
    EXPECT_EQ(nv.longs[4100], 555);
    EXPECT_EQ(dut.count("LONGCONSTANT:AT 4100, 556"), 1);
}

const char kCalStart[] =
    "CONTROL ( TEST = CAL_START (\n"
    "  TEXT = CAL ( \"VERT\" \"HF\" )\n"
    "  TEXT = PV ( \"NONE\" )\n"
    "  TEXT = NV_RAM_SWITCH ( \"YES\" )\n"
    "  SECTION = VERT ( STEP = 1 ( VARIABLE = CALSTATUS_ADDR ( VALUE 4100 ) TEXT = TEST_NAMES ( \"cvr\" \"lfcal\" ) ) )\n"
    "  SECTION = HF ( STEP = 1 ( VARIABLE = CALSTATUS_ADDR ( VALUE 4110 ) TEXT = TEST_NAMES ( \"hfcal\" ) ) )\n"
    ") )\n";

class CalStatus : public Constants {
protected:
    void SetUp() override {
        Constants::SetUp();
        control(kCalStart);
        nv.longs[4100] = 547;
        nv.longs[4110] = 548;
        // The operator moves the switch as told.
        keys().responder = [this](const std::string& screen, plat::ScriptedKeys& k) {
            if (screen.find("UNPROTECTED Mode") != std::string::npos) nv.write_protected = false;
            else if (screen.find("to PROTECTED Mode") != std::string::npos) nv.write_protected = true;
            k.add(plat::keys::RETURN);
        };
    }
};

TEST_F(CalStatus, GroupsGetCompleteFailedOrIncomplete) {
    struct Case {
        std::vector<std::pair<const char*, int16_t>> marks;
        long vert;
        bool incomplete_message;
    };
    const Case cases[] = {
        {{{"cvr", kCalStarted}, {"cvr", kCalTestPassed}, {"lfcal", kCalStarted}, {"lfcal", kCalTestPassed}},
         kCalComplete, false},
        {{{"cvr", kCalStarted}, {"cvr", kCalTestFailed}, {"lfcal", kCalTestPassed}}, kCalFailed, false},
        {{{"cvr", kCalStarted}}, kCalFailed, false},  // started and never ended
        {{{"cvr", kCalTestPassed}}, kCalIncomplete, true},
        {{}, 547, true},  // none ran: the prior status stays
    };
    for (const Case& c : cases) {
        nv.longs[4100] = 547;
        ASSERT_EQ(cal_start(), 0) << last_error();
        EXPECT_EQ(cal_groups(), (std::vector<std::pair<std::string, int32_t>>{{"HF", 4110}, {"VERT", 4100}}));
        for (const auto& [test, code] : c.marks) {
            ASSERT_EQ(calteststatus(test, code), 0);
            if (code == kCalStarted) {
                EXPECT_EQ(nv.longs[4100], kCalStarted);
            }
        }
        const size_t shown = screens().size();
        ASSERT_EQ(cal_end(), 0) << last_error();
        EXPECT_EQ(nv.longs[4100], c.vert);
        EXPECT_EQ(nv.longs[4110], 548) << "HF did not run: its prior status is written back";
        bool vert_message = false;
        for (size_t k = shown; k < screens().size(); ++k)
            vert_message = vert_message ||
                           screens()[k].find("Incomplete VERT calibration.  The following tests not run:") !=
                               std::string::npos;
        EXPECT_EQ(vert_message, c.incomplete_message);
    }
}

TEST_F(CalStatus, TheTestsNotRunAreNamed) {
    ASSERT_EQ(cal_start(), 0);
    ASSERT_EQ(calteststatus("cvr", kCalTestPassed), 0);
    ASSERT_EQ(cal_end(), 0);
    std::string at_message;
    for (const std::string& screen : screens())
        if (screen.find("Incomplete VERT") != std::string::npos) at_message = screen;
    EXPECT_NE(at_message.find("lfcal"), std::string::npos);
    EXPECT_EQ(at_message.find("cvr "), std::string::npos);
}

TEST_F(CalStatus, TheSwitchIsOpenedAtTheStartAndClosedAtTheEnd) {
    nv.write_protected = true;
    ASSERT_EQ(cal_start(), 0) << last_error();
    EXPECT_FALSE(nv.write_protected);
    // The first group read names the constant probed.
    EXPECT_GE(dut.count("LONGCONSTANT:AT 4100, 555"), 1);
    EXPECT_EQ(dut.count("PASSWORD JUNIPER"), 1);
    ASSERT_EQ(calteststatus("hfcal", kCalTestPassed), 0);
    ASSERT_EQ(cal_end(), 0);
    EXPECT_TRUE(nv.write_protected);
    EXPECT_GE(dut.count("LONGCONSTANT:AT 4110, 555"), 1) << "the head of the list is probed at the end";
}

TEST_F(CalStatus, ASequenceWithoutGroupsWritesNothing) {
    g_run.sequence_name = "PV";
    ASSERT_EQ(cal_start(), 0);
    EXPECT_TRUE(cal_groups().empty());
    EXPECT_EQ(calteststatus("cvr", kCalStarted), -1);
    EXPECT_EQ(last_error(), "TEST ERROR->(calteststatus) TEST NAME NOT FOUND IN TEST LIST");
    dut.forget_messages();
    ASSERT_EQ(cal_end(), 0);
    EXPECT_TRUE(dut.commands().empty());
}

TEST_F(CalStatus, ATestNameMustMatchWhole) {
    ASSERT_EQ(cal_start(), 0);
    EXPECT_EQ(calteststatus("cv", kCalTestPassed), -1);
    EXPECT_EQ(calteststatus("cvr2", kCalTestPassed), -1);
    EXPECT_EQ(calteststatus("lfcal", kCalTestPassed), 0);
}

}  // namespace
