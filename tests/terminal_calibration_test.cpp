// A technician at a real terminal calibrates the detuned unit: the CAL
// sequence runs from the cold start through the reference, the
// self-calibration and the LF trims to the DC checks, answering the set-up
// and the router's instructions as they come, and every test passes; the
// data-log file says so.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/drive_tree.h"
#include "tests/modelled_inventory.h"
#include "tests/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using mosk_test::sh_quoted;

bool has(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

std::string read(const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(TerminalCalibration, TheDetunedUnitIsCalibratedAndPassesItsDcChecks) {
    if (!mosk_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string program = std::string(MOSK_BINARY_DIR) + "/bin/test";
    ASSERT_TRUE(fs::exists(program)) << program;

    mosk_test::DriveTree drives;
    const fs::path files = drives.lay_station();
    mosk_test::keep_modelled_instruments(files / "g_config");
    fs::create_directories(drives.root() / "sim");
    std::ofstream(drives.root() / "sim" / "bench.toml") << "[unit]\npreset = \"detuned\"\nnvram = \"fresh\"\n";
    // As the README's run command starts it on the simulated station.
    const std::string command = "env USER=tech MOSKDRIVES=" + sh_quoted(drives.root().string()) +
                                " MOSKFILES=" + sh_quoted("C:\\KOVMOSK\\FILES") +
                                " MOSKSIM=" + sh_quoted((drives.root() / "sim").string()) +
                                " GPIB0=" + sh_quoted("PC2 1 5 87") + " " + sh_quoted(program) +
                                "; exec sleep 600";
    mosk_test::TmuxSession term("cal");
    ASSERT_TRUE(term.start(command));

    // The technician answers what the screen asks, until the sequence ends.
    bool done = false, refused = false;
    std::string last;
    for (int answers = 0; answers < 200 && !done; ++answers) {
        ASSERT_TRUE(term.wait_for([&](const std::string& s) { return s != last; }, 30)) << last;
        // Let the screen settle: the program writes a box in several steps.
        std::string s;
        do {
            s = term.screen();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        } while (s != term.screen());
        last = s;
        refused = refused || has(s, "Spurious SRQ") || has(s, "MOSK SYSTEM ERROR");
        if (has(s, "SEQUENCE COMPLETED")) {
            done = true;
            continue;
        }
        // A test failed (the station asks what to do next): the failing
        // test's records say why.
        if (has(s, "WHAT DO YOU WANT TO DO NEXT?")) {
            const std::string log = read(drives.host("KOVMOSK/VDX540/B010200.DLF"));
            const size_t test = log.rfind("TTSNM");
            FAIL() << s << (test == std::string::npos ? log : log.substr(test));
        }
        // What the screen asks, and the technician's answer ("" : RETURN).
        static const std::pair<const char*, const char*> kAnswers[] = {
            {"PLEASE SELECT SEQUENCE TO EXECUTE", "1"},  // CAL
            {"RUN FULL SEQUENCE", "1"},
            {"TEMPERATURE IN DEGREES", "23"},
            {"HUMIDITY PERCENTAGE", "45"},
            {"Enter DUT Serial Number", "B010200"},
            {"Is this correct?", "1"},
            {"PRESS RETURN KEY TO CONTINUE", ""},
            {"Press RETURN KEY to continue", ""},
            {"Verify date/time", ""},
        };
        for (const auto& [question, answer] : kAnswers) {
            if (!has(s, question)) continue;
            if (*answer) term.text(answer);
            term.key("Enter");
            break;
        }
        // Otherwise busy: the next screen is waited for.
    }
    ASSERT_TRUE(done) << last;
    EXPECT_FALSE(refused) << "the unit refused a command or a system error was shown";

    const std::string log = read(drives.host("KOVMOSK/VDX540/B010200.DLF"));
    ASSERT_FALSE(log.empty());
    for (const char* test : {"warm", "cvr", "selfcal", "lfcal", "dcbal", "dcgain", "offset", "tempset"})
        EXPECT_TRUE(has(log, std::string("TTSNM \"") + test + "\"")) << test;
    EXPECT_FALSE(has(log, "PRSLT \"F\""));
    EXPECT_FALSE(has(log, "TTSES \"5")) << "a test failed";
    EXPECT_TRUE(has(log, "SSQES \"1:PASS\""));

    term.text("1");  // LEAVE <GOOD BYE>
    term.key("Enter");
}

}  // namespace
