// The real test program in a real terminal: an 80 x 25 tmux session, driven
// with keys as a technician would.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/drive_tree.h"
#include "tests/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using mosk_test::have_tmux;
using mosk_test::sh_quoted;

bool has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

TEST(Terminal, FrameNameDeviceInterruptAndLeave) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string program = std::string(MOSK_BINARY_DIR) + "/bin/test";
    ASSERT_TRUE(fs::exists(program)) << program;

    mosk_test::DriveTree drives;
    const fs::path files = drives.lay_station();
    if (!fs::exists(files / "dutlist")) std::ofstream(files / "dutlist") << "VDX540\n";
    const fs::path out = drives.root() / "out";
    fs::create_directories(out);

    // The terminal's settings before and after the run, and the exit status.
    const std::string script =
        "stty -g > " + sh_quoted((out / "before").string()) + "; env -u USER" +
        " MOSKDRIVES=" + sh_quoted(drives.root().string()) + " MOSKFILES=" +
        sh_quoted("C:\\KOVMOSK\\FILES") + " MOSKSIM=" + sh_quoted((drives.root() / "sim").string()) +
        " " + sh_quoted(program) + "; echo $? > " + sh_quoted((out / "status.tmp").string()) +
        "; stty -g > " + sh_quoted((out / "after").string()) + "; mv " +
        sh_quoted((out / "status.tmp").string()) + " " + sh_quoted((out / "status").string()) +
        "; exec sleep 600";
    mosk_test::TmuxSession term("term");
    ASSERT_TRUE(term.start(script)) << script;

    // The frame, the header fields and the soft keys.
    ASSERT_TRUE(term.wait_text("Enter your name or that of your organization.")) << term.screen();
    const std::string first = term.screen();
    for (const char* t : {"\u2554", "\u255d", "USER NAME:", "DUT NAME :", "SEQUENCE :", "STATION  : PC",
                          "SERIAL # :", "TEST LIST:", "TEST NAME:", " F1 ", " F2 ", "HELP",
                          "INTER-", "RUPT", "INPUT:"})
        EXPECT_TRUE(has(first, t)) << t << "\n" << first;

    term.text("tech");
    term.key("Enter");
    ASSERT_TRUE(term.wait_text("USER NAME: TECH")) << term.screen();

    // Start-up may stop at boxes (a system error of a missing piece, the
    // clock check); RETURN goes on from each. The device-type state then
    // picks the only device or asks for one.
    auto device_state = [](const std::string& s) {
        return has(s, "DUT NAME : VDX540") || has(s, "PLEASE SELECT DEVICE UNDER TEST (DUT)");
    };
    bool reached = false;
    for (int box = 0; box < 8 && !reached; ++box) {
        ASSERT_TRUE(term.wait_for([&](const std::string& s) {
            return device_state(s) || has(s, "PRESS RETURN KEY TO CONTINUE") ||
                   has(s, "Press RETURN KEY to continue");
        })) << term.screen();
        const std::string s = term.screen();
        if (device_state(s)) {
            reached = true;
        } else {
            if (has(s, "MOSK SYSTEM ERROR")) std::printf("start-up box:\n%s", s.c_str());
            term.key("Enter");
            // Wait until that box has gone before looking again.
            term.wait_for([&](const std::string& now) { return now != s; }, 5);
        }
    }
    ASSERT_TRUE(reached) << term.screen();

    // Ctrl-C leads to the interrupt menu; RETURN <RE-RUN> goes back.
    auto interrupt_menu = [&] { return term.wait_text("THESE ARE THE INTERRUPT SELECTIONS:"); };
    term.key("C-c");
    ASSERT_TRUE(interrupt_menu()) << term.screen();
    EXPECT_TRUE(has(term.screen(), "LEAVE <GOOD BYE>"));
    term.text("1");
    term.key("Enter");
    ASSERT_TRUE(term.wait_for([](const std::string& s) {
        return !has(s, "THESE ARE THE INTERRUPT SELECTIONS:");
    })) << term.screen();

    // So does F2; LEAVE ends the program.
    term.key("F2");
    ASSERT_TRUE(interrupt_menu()) << term.screen();
    term.text("4");
    term.key("Enter");
    const fs::path status = out / "status";
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!fs::exists(status) && Clock::now() < end) {
        // Closing down may show a box of its own.
        if (has(term.screen(), "PRESS RETURN KEY TO CONTINUE")) term.key("Enter");
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ASSERT_TRUE(fs::exists(status)) << term.screen();
    std::string code;
    std::ifstream(status) >> code;
    EXPECT_EQ(code, "0");

    // The terminal is as it was: same modes, the station's screen gone.
    std::string before, after;
    std::ifstream(out / "before") >> before;
    std::ifstream(out / "after") >> after;
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before, after);
    const std::string last = term.screen();
    EXPECT_FALSE(has(last, "USER NAME:")) << last;
}

}  // namespace
