#include "testlib/get_sn.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "testlib/testlib_fixture.h"

namespace {

using namespace testlib_test;

TEST(SerialNumber, RulesForTheNameOfTheDataLogFile) {
    struct Case {
        const char* entry;
        const char* fault;  // "" valid
        bool standard;
    };
    const Case cases[] = {
        {"B012345", "", true},
        {"H054321", "", true},
        {"J000000", "", true},
        {"J0123456", "", false},  // eight characters: valid, not standard
        {"A012345", "", false},
        {"B112345", "", false},
        {"B01234X", "", false},
        {"", "SERIAL NUMBER MUST BE 1-8 CHARACTERS", false},
        {"B0123456X", "SERIAL NUMBER MUST BE 1-8 CHARACTERS", false},
        {"B01 345", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"B01.345", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"..", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"B01\t345", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"..\\X", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"A/B", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"A\\B", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"C:X", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"A*B?", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"A\"B", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"A<B>|", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"A;B", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"A+B=C,", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"A[1]", "INVALID CHARACTER IN SERIAL NUMBER", false},
        {"A-B_C", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serial_number_fault(c.entry), c.fault) << c.entry;
        EXPECT_EQ(serial_number_standard(c.entry), c.standard) << c.entry;
    }
}

class GetSn : public Station {};

TEST_F(GetSn, ALowerCaseEntryIsUpperCasedAndANonStandardOneIsWarnedAboutInACalSequence) {
    keys->text("j0123456\n").add(plat::keys::RETURN)  // confirm "Yes"
        .add(plat::keys::RETURN);                     // the warning box
    const int beeps = beep_count();
    ASSERT_EQ(get_sn(), 0);
    EXPECT_EQ(g_run.dut_serial, "J0123456");
    EXPECT_TRUE(saw("Current Serial Number is J0123456"));
    EXPECT_TRUE(saw("Is this correct?"));
    EXPECT_TRUE(saw("NON-STANDARD SERIAL NUMBER HAS BEEN ENTERED -> J0123456"));
    EXPECT_EQ(beep_count(), beeps + 1);
    EXPECT_EQ(keys->remaining(), 0u);
}

TEST_F(GetSn, AStandardNumberOrAnotherSequenceIsTakenWithoutWarning) {
    keys->text("b012345\n").add(plat::keys::RETURN);
    ASSERT_EQ(get_sn(), 0);
    EXPECT_EQ(g_run.dut_serial, "B012345");
    g_run.sequence_name = "BURNIN";
    keys->text("x1\n").add(plat::keys::RETURN);
    ASSERT_EQ(get_sn(), 0);
    EXPECT_EQ(g_run.dut_serial, "X1");
    EXPECT_FALSE(saw("NON-STANDARD"));
}

TEST_F(GetSn, AWrongEntryIsRefusedUntilTheOperatorEntersAGoodOne) {
    keys->text("..\\X\n").add(plat::keys::RETURN)  // Yes: refused
        .add(plat::keys::RETURN)                   // acknowledge the warning
        .text("2\n")                               // No
        .text("B054321\n")                         // the correct number
        .add(plat::keys::RETURN);                  // Yes
    ASSERT_EQ(get_sn(), 0);
    EXPECT_EQ(g_run.dut_serial, "B054321");
    EXPECT_TRUE(saw("INVALID CHARACTER IN SERIAL NUMBER"));
    EXPECT_TRUE(saw("Enter correct Serial Number"));
    EXPECT_EQ(keys->remaining(), 0u);
}

TEST_F(GetSn, ManualGeneratorModeAsksNothing) {
    set_tmode("M");
    ASSERT_EQ(get_sn(), 0);
    EXPECT_EQ(g_run.dut_serial, "NA");
    EXPECT_TRUE(screens().empty());
}

}  // namespace
