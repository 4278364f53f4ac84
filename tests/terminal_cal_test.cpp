// A technician at a real terminal runs the calibration sequence's warm-up,
// self-calibration and temperature tests on the simulated station, started
// as the README's run command starts it (the station's files laid in a drive
// tree, the instrument board set up as on an installed station; the
// inventory keeps the instruments the station models): the unit's set-up,
// its serial number, the steps passing in the pass/fail table with the
// running status, the data-log file, and the unit's NV RAM holding what the
// run wrote when it is switched on again.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/bench/bench_file.h"
#include "sim/vdx540/vdx540.h"
#include "tests/drive_tree.h"
#include "tests/modelled_inventory.h"
#include "tests/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using mosk_test::sh_quoted;

bool has(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// "3.tempset" on the menu: the number of each named test, joined by commas.
std::string list_of(const std::string& screen, const std::vector<std::string>& tests) {
    std::string list;
    for (const std::string& t : tests) {
        const size_t at = screen.find("." + t + " ");
        if (at == std::string::npos) return "";
        size_t b = at;
        while (b > 0 && std::isdigit(static_cast<unsigned char>(screen[b - 1]))) --b;
        list += (list.empty() ? "" : ",") + screen.substr(b, at - b);
    }
    return list;
}

TEST(TerminalCal, TechnicianRunsWarmUpSelfCalibrationAndTemperature) {
    if (!mosk_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string program = std::string(MOSK_BINARY_DIR) + "/bin/test";
    ASSERT_TRUE(fs::exists(program)) << program;

    mosk_test::DriveTree drives;
    mosk_test::keep_modelled_instruments(drives.lay_station() / "g_config");
    const fs::path sim_dir = drives.root() / "sim";
    fs::create_directories(sim_dir);
    const fs::path status = drives.root() / "status";
    // As run-station sets it up; TMODE D shows every step, S stops after each.
    const std::string command =
        "env USER=tech TMODE=DS GPIB0=" + sh_quoted("PC2 1 5 87") + " MOSKDRIVES=" +
        sh_quoted(drives.root().string()) + " MOSKFILES=" + sh_quoted("C:\\KOVMOSK\\FILES") +
        " MOSKSIM=" + sh_quoted(sim_dir.string()) + " " + sh_quoted(program) + "; echo $? > " +
        sh_quoted(status.string() + ".tmp") + "; mv " + sh_quoted(status.string() + ".tmp") + " " +
        sh_quoted(status.string()) + "; exec sleep 600";
    mosk_test::TmuxSession term("cal");
    ASSERT_TRUE(term.start(command));

    const std::vector<std::string> tests = {"warm", "selfcal", "tempset"};
    std::vector<std::string> stops;  // the screens at "Stop on Single Step"
    bool listed = false, left = false;
    std::string last;
    for (int answer = 0; answer < 200 && !fs::exists(status); ++answer) {
        // The next screen that asks for something.
        const auto asks = [&](const std::string& s) {
            return s != last && (has(s, "PRESS RETURN") || has(s, "INPUT:") || has(s, "ENTER SELECTION") ||
                                 has(s, "ENTER LIST") || has(s, "Press RETURN") || has(s, "Stop on Single Step"));
        };
        term.wait_for([&](const std::string& s) { return fs::exists(status) || asks(s); }, 30);
        if (fs::exists(status)) break;
        // Only a screen that stands is answered: a prompt half cleared still
        // shows its "PRESS RETURN", and a key sent then would pass the next
        // stop before it is seen.
        const std::string s = term.settled();
        if (!asks(s)) continue;
        last = s;
        if (has(s, "MOSK SYSTEM ERROR")) {
            ADD_FAILURE() << s;
            term.key("Enter");
        } else if (has(s, "PLEASE SELECT SEQUENCE TO EXECUTE")) {
            term.text("1");
            term.key("Enter");
        } else if (has(s, "PLEASE ENTER THE TEMPERATURE")) {
            term.text("23");
            term.key("Enter");
        } else if (has(s, "PLEASE ENTER THE HUMIDITY")) {
            term.text("40");
            term.key("Enter");
        } else if (has(s, "Enter DUT Serial Number")) {
            term.text("b012345");
            term.key("Enter");
        } else if (has(s, "Is this correct?")) {
            term.text("1");
            term.key("Enter");
        } else if (has(s, "RUN FULL SEQUENCE")) {
            term.text("3");
            term.key("Enter");
        } else if (has(s, "SPECIFY TEST(S) TO BE RUN")) {
            // The three tests once; asked again, the technician ends the sequence.
            if (!listed) {
                const std::string list = list_of(s, tests);
                ASSERT_FALSE(list.empty()) << s;
                term.text(list);
                term.key("Enter");
                listed = true;
            } else {
                term.key("F3");
            }
        } else if (has(s, "SEQUENCE COMPLETED") && has(s, "LEAVE <GOOD BYE>")) {
            term.text("1");
            term.key("Enter");
            left = true;
        } else {
            if (has(s, "Stop on Single Step")) stops.push_back(s);
            term.key("Enter");
        }
    }
    ASSERT_TRUE(term.wait_for([&](const std::string&) { return fs::exists(status); }, 30)) << term.screen();
    EXPECT_TRUE(left);
    std::string code;
    std::ifstream(status) >> code;
    EXPECT_EQ(code, "0");

    // Each step stopped with its line in the table and the status beside it.
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_TRUE(has(stops[0], "P  | cold start")) << stops[0];
    EXPECT_TRUE(has(stops[1], "P  | signal path compensation")) << stops[1];
    for (const std::string& s : stops) {
        EXPECT_TRUE(has(s, "P/F | Step Description")) << s;
        EXPECT_TRUE(has(s, "passing")) << s;
        EXPECT_TRUE(has(s, "SERIAL # : B012345")) << s;
    }

    // The data log holds the run.
    std::ifstream f(drives.host("KOVMOSK/VDX540/B012345.DLF"));
    std::stringstream log;
    log << f.rdbuf();
    for (const char* record : {"SSRLN \"B012345\"", "TTSNM \"warm\"", "PSTPD \"cold start\"", "TTSNM \"selfcal\"",
                               "PSTPD \"signal path compensation\"", "TTSNM \"tempset\"", "SQFTR"})
        EXPECT_TRUE(has(log.str(), record)) << record << "\n" << log.str();
    EXPECT_FALSE(has(log.str(), "PRSLT \"F\""));

    // The unit switched on again holds what the run wrote.
    const sim::BenchSpec bench = sim::read_bench(sim_dir);
    sim::Vdx540 again(1, bench.unit, sim_dir);
    EXPECT_EQ(again.nvram().get(sim::NvType::Long, 4108), 548.0);
    const double cal_temp = again.nvram().get(sim::NvType::Byte, 4400);
    EXPECT_GT(cal_temp, 20.0);
    EXPECT_LT(cal_temp, 60.0);
}

}  // namespace
