// A technician at a real terminal with the station's own files: the device
// type is taken from the dutlist, a sequence is chosen from the control file,
// and the unit's set-up begins with its instructions; the interrupt key there
// brings the interrupt menu, which backs up to the sequence choice and leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/drive_tree.h"
#include "tests/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using mosk_test::sh_quoted;

bool has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

TEST(TerminalSequence, ChooseASequenceMeetTheUnitSetUpBackUpAndLeave) {
    if (!mosk_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string program = std::string(MOSK_BINARY_DIR) + "/bin/test";
    ASSERT_TRUE(fs::exists(program)) << program;

    mosk_test::DriveTree drives;
    drives.lay_station();
    const fs::path status = drives.root() / "status";
    const std::string command =
        "env USER=tech MOSKDRIVES=" + sh_quoted(drives.root().string()) +
        " MOSKFILES=" + sh_quoted("C:\\KOVMOSK\\FILES") +
        " MOSKSIM=" + sh_quoted((drives.root() / "sim").string()) + " " + sh_quoted(program) +
        "; echo $? > " + sh_quoted(status.string() + ".tmp") + "; mv " +
        sh_quoted(status.string() + ".tmp") + " " + sh_quoted(status.string()) + "; exec sleep 600";
    mosk_test::TmuxSession term("seq");
    ASSERT_TRUE(term.start(command));

    // Start-up boxes (a missing piece's system error, the clock check) are
    // acknowledged until the sequence menu shows.
    auto sequence_menu = [](const std::string& s) {
        return has(s, "PLEASE SELECT SEQUENCE TO EXECUTE");
    };
    for (int box = 0; box < 8; ++box) {
        ASSERT_TRUE(term.wait_for([&](const std::string& s) {
            return sequence_menu(s) || has(s, "PRESS RETURN KEY TO CONTINUE") ||
                   has(s, "Press RETURN KEY to continue");
        })) << term.screen();
        const std::string s = term.screen();
        if (sequence_menu(s)) break;
        term.key("Enter");
        term.wait_for([&](const std::string& now) { return now != s; }, 5);
    }
    std::string menu = term.screen();
    ASSERT_TRUE(sequence_menu(menu)) << menu;
    // The only device type of the dutlist was taken without a menu.
    EXPECT_TRUE(has(menu, "DUT NAME : VDX540")) << menu;
    EXPECT_TRUE(has(menu, "1.CAL")) << menu;
    EXPECT_TRUE(has(menu, "2.PV")) << menu;

    // CAL: the unit's set-up shows the sequence's instructions first.
    term.text("1");
    term.key("Enter");
    ASSERT_TRUE(term.wait_text("20 minutes before a calibration.")) << term.screen();
    EXPECT_TRUE(has(term.screen(), "SEQUENCE : CAL")) << term.screen();
    term.key("F2");
    ASSERT_TRUE(term.wait_text("THESE ARE THE INTERRUPT SELECTIONS:")) << term.screen();

    // BACK UP <ONE MENU>: the device state takes its only device again and
    // the sequence menu returns.
    term.text("2");
    term.key("Enter");
    ASSERT_TRUE(term.wait_for(sequence_menu)) << term.screen();

    // PV has its own instructions; LEAVE ends the program with status 0.
    term.text("2");
    term.key("Enter");
    ASSERT_TRUE(term.wait_text("20 minutes before a verification.")) << term.screen();
    EXPECT_TRUE(has(term.screen(), "SEQUENCE : PV")) << term.screen();
    term.key("F2");
    ASSERT_TRUE(term.wait_text("THESE ARE THE INTERRUPT SELECTIONS:")) << term.screen();
    term.text("4");
    term.key("Enter");
    ASSERT_TRUE(term.wait_for([&](const std::string&) { return fs::exists(status); }))
        << term.screen();
    std::string code;
    std::ifstream(status) >> code;
    EXPECT_EQ(code, "0");
}

}  // namespace
