// The executive with the station's own routines and files, answered like an
// operator would: start-up reaches the device and sequence choice, F2 brings
// up the interrupt menu and LEAVE ends the run.
#include <gtest/gtest.h>

#include "tests/scenario.h"

namespace {

class StationRun : public mosk_test::Scenario {};

bool has(const std::string& s, const char* t) { return s.find(t) != std::string::npos; }

TEST_F(StationRun, StartUpToTheSequenceChoiceThenLeave) {
    station_files();
    unenv("USER");
    int answers = 0;
    bool interrupted = false;
    keys().responder = [&](const std::string& s, plat::ScriptedKeys& k) {
        if (++answers > 40) return;  // the test fails with the screen it stopped at
        if (has(s, "Enter your name or that of your organization.")) {
            k.text("bench op\n");
        } else if (has(s, "PLEASE SELECT SEQUENCE TO EXECUTE") && !interrupted) {
            interrupted = true;
            k.add(plat::keys::F2);
        } else if (has(s, "THESE ARE THE INTERRUPT SELECTIONS:")) {
            k.text("4\n");  // LEAVE <GOOD BYE>
        } else if (has(s, "PRESS RETURN KEY TO CONTINUE") || has(s, "Verify date/time")) {
            k.add(plat::keys::RETURN);
        }
    };
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(g_run.operator_name, "BENCH OP");
    EXPECT_EQ(g_run.dut_name, "VDX540");
    EXPECT_EQ(g_run.info[INFO_STATION_SERIAL], "TS540-0001");
    const int menu = first_screen_with("PLEASE SELECT SEQUENCE TO EXECUTE");
    ASSERT_GE(menu, 0);
    EXPECT_TRUE(has(screens()[menu], "DUT NAME : VDX540"));
    EXPECT_TRUE(has(screens()[menu], "USER NAME: BENCH OP"));
    EXPECT_GT(first_screen_with("THESE ARE THE INTERRUPT SELECTIONS:"), menu);
    // The station's files hold everything start-up reads: no system error on
    // the way to the menus (the router's file among them).
    const int box = first_screen_with("MOSK SYSTEM ERROR");
    EXPECT_TRUE(box < 0 || box > menu) << screens()[box];
    EXPECT_EQ(g_run.info[INFO_ROUTER_REVISION], "1.3");
}

}  // namespace
