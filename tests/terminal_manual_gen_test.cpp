// A technician at a real terminal in manual-generator mode (TMODE=M): the
// station routes the SG253 to the DUT and guides the simulated operator,
// who sets its dials against the DUT's readings, through the reference
// step and the frequency step of a high-frequency calibration at 100 MHz
// (tests/station_check/manual_gen_check.cpp). A careful operator gets
// there and the station says what was set; a careless one never does, and
// the interrupt key leaves the guidance to the interrupt menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/drive_tree.h"
#include "tests/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using mosk_test::sh_quoted;

bool has(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// The screen's row holding `text` (frame characters and all), or "".
std::string row_with(const std::string& screen, const std::string& text) {
    std::istringstream in(screen);
    for (std::string row; std::getline(in, row);)
        if (has(row, text)) return row;
    return "";
}

// The number after `tag` in the screen's row that holds it, or NaN.
double number_after(const std::string& screen, const std::string& tag) {
    const std::string row = row_with(screen, tag);
    if (row.empty()) return NAN;
    return std::strtod(row.c_str() + row.find(tag) + tag.size(), nullptr);
}

class TerminalManualGenerator : public ::testing::Test {
protected:
    // Starts the check with the bench file `bench_toml` and TMODE `tmode`
    // (`args`: the step's frequency in MHz and the channel).
    void start(const std::string& bench_toml, const std::string& tmode, const std::string& args = "") {
        if (!mosk_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
        const std::string program = std::string(MOSK_BINARY_DIR) + "/bin/manual_gen_check";
        ASSERT_TRUE(fs::exists(program)) << program;
        drives.lay_station();
        const fs::path sim = drives.root() / "sim";
        fs::create_directories(sim);
        std::ofstream(sim / "bench.toml") << bench_toml;
        status = drives.root() / "status";
        trace = drives.root() / "bus.trace";
        // As run-station starts test on the simulated station.
        const std::string command =
            "env USER=tech TMODE=" + tmode + " GPIB0=" + sh_quoted("PC2 1 5 87") + " MOSKDRIVES=" +
            sh_quoted(drives.root().string()) + " MOSKFILES=" + sh_quoted("C:\\KOVMOSK\\FILES") +
            " MOSKSIM=" + sh_quoted(sim.string()) + " MOSKSIMTRACE=" + sh_quoted(trace.string()) + " " +
            sh_quoted(program) + (args.empty() ? "" : " " + args) + "; echo $? > " +
            sh_quoted(status.string() + ".tmp") + "; mv " + sh_quoted(status.string() + ".tmp") + " " +
            sh_quoted(status.string()) + "; exec sleep 600";
        ASSERT_TRUE(term.start(command));
    }
    // Waits until every one of `texts` stands on the screen and the screen
    // has settled; the screen then, or "" after `seconds`. The program
    // writes its lines first and its prompt last, dropping the keys typed
    // before it: a key is sent only once the prompt is among `texts`.
    std::string when(const std::vector<std::string>& texts, int seconds = 30) {
        auto all = [&](const std::string& screen) {
            for (const std::string& t : texts)
                if (!has(screen, t)) return false;
            return true;
        };
        if (!term.wait_for(all, seconds)) return "";
        for (;;) {
            const std::string s = term.screen();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (s == term.screen() && all(s)) return s;
        }
    }

    // The cable to the DUT, as the router asks for it.
    void plug_the_cable(const std::string& generator = "SG253", const std::string& channel = "CH1") {
        const std::string s = when({"CONNECT " + generator + " SINE GENERATOR OUTPUT", "PRESS RETURN KEY TO CONTINUE"});
        ASSERT_FALSE(s.empty()) << term.screen();
        EXPECT_TRUE(has(s, "TO DUT " + channel + " INPUT")) << s;
        term.key("Enter");
    }
    // The program ended, with status 0.
    void ended() {
        ASSERT_TRUE(term.wait_for([&](const std::string&) { return fs::exists(status); })) << term.screen();
        std::string code;
        std::ifstream(status) >> code;
        EXPECT_EQ(code, "0");
    }

    // The bus trace's lines holding `text` (the bench notes what the
    // simulated operator does there).
    int traced(const std::string& text) const {
        std::ifstream in(trace);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += has(line, text);
        return n;
    }

    mosk_test::DriveTree drives;
    mosk_test::TmuxSession term{"mgen"};
    fs::path status, trace;
};

// The reference step guides level and frequency and sums up what is set;
// the frequency step (frequency only, 0.075 % above) likewise; the DUT
// reads the target and the generator on the bench stands there.
TEST_F(TerminalManualGenerator, TheCarefulOperatorIsGuidedToTheTargetAndItIsReported) {
    start("[operator]\nbehaviour = \"careful\"\n", "M");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(plug_the_cable());

    std::string s = when({"SG253 AMPLITUDE IS SET FOR 6.00 DIVISIONS ?", "Confirm Signal Source Setup",
                          "PRESS RETURN TO CONTINUE"});
    ASSERT_FALSE(s.empty()) << term.screen();
    EXPECT_TRUE(has(s, "SG253 FREQUENCY SET TO <100.000> MHz MIN=98.000 MAX=102.000 ?")) << s;
    term.key("Enter");

    s = when({"SG253 FREQUENCY SET TO <100.075> MHz MIN=97.073 MAX=103.077 ?", "Confirm Signal Source Setup",
              "PRESS RETURN TO CONTINUE"});
    ASSERT_FALSE(s.empty()) << term.screen();
    EXPECT_FALSE(has(s, "AMPLITUDE IS SET FOR")) << s;  // frequency only
    term.key("Enter");

    s = when({"SG253 SET BY THE OPERATOR", "PRESS RETURN TO END"});
    ASSERT_FALSE(s.empty()) << term.screen();
    // What the DUT reads: within both steps' tolerances of their targets
    // and the level in the +-10 % band of 6 divisions.
    const double reads_mhz = number_after(s, "DUT CH1 READS ");
    EXPECT_NEAR(reads_mhz / 100.0, 1.0, 0.02) << s;
    EXPECT_NEAR(number_after(s, " AND ") / 6.0, 1.0, 0.10) << s;
    EXPECT_TRUE(has(s, "DIVISIONS OF 100 mV")) << s;
    // The generator as it stands on the bench.
    const double bench_mhz = number_after(s, "ON THE BENCH: ");
    EXPECT_NEAR(bench_mhz / 100.0, 1.0, 0.02) << s;
    const std::string bench = row_with(s, "ON THE BENCH: ");
    const double vpp = bench.find(", ") == std::string::npos ? NAN
                                                              : std::strtod(bench.c_str() + bench.find(", ") + 2, nullptr);
    EXPECT_GT(vpp, 0.45) << s;
    EXPECT_LT(vpp, 0.75) << s;
    term.key("Enter");
    ended();
    // The operator plugged the cable and turned both dials as the station
    // asked (the bench notes it in the bus trace).
    EXPECT_EQ(traced("bench: operator plugged 50 OHM BNC CABLE W1"), 1);
    EXPECT_GE(traced("bench: operator set Sg3 FREQUENCY to "), 1);
    EXPECT_GE(traced("bench: operator set Sg3 AMPLITUDE to "), 1);
}

// From 245 MHz up the SG254: its reference step is the 6 MHz reference
// output (the operator pushes its REF button), levelled to 6 divisions;
// then the step's frequency.
TEST_F(TerminalManualGenerator, TheSg254IsGuidedThroughItsReferenceToTheFrequency) {
    start("[operator]\nbehaviour = \"careful\"\n", "M", "500 2");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(plug_the_cable("SG254", "CH2"));

    std::string s = when({"SG254 AMPLITUDE IS SET FOR 6.00 DIVISIONS ?", "PRESS RETURN TO CONTINUE"});
    ASSERT_FALSE(s.empty()) << term.screen();
    EXPECT_TRUE(has(s, "SG254 REF BUTTON IN FOR 6.00 MHz ?")) << s;
    term.key("Enter");
    ASSERT_FALSE(when({"SG254 FREQUENCY SET TO <500.375> MHz MIN=485.364 MAX=515.386 ?", "PRESS RETURN TO CONTINUE"})
                     .empty())
        << term.screen();
    term.key("Enter");

    s = when({"SG254 SET BY THE OPERATOR", "PRESS RETURN TO END"});
    ASSERT_FALSE(s.empty()) << term.screen();
    EXPECT_NEAR(number_after(s, "DUT CH2 READS ") / 500.375, 1.0, 0.03) << s;
    EXPECT_NEAR(number_after(s, "ON THE BENCH: ") / 500.375, 1.0, 0.03) << s;
    term.key("Enter");
    ended();
    EXPECT_EQ(traced("bench: operator pushed Sg4 REF button in"), 1);
}

// The careless operator sets the dial several per cent off every time:
// the station shows the target's bounds and each reading outside them, and
// goes round; the interrupt key leaves it to the interrupt menu, and LEAVE
// ends the program.
TEST_F(TerminalManualGenerator, TheCarelessOperatorGoesRoundUntilTheInterruptKey) {
    start("[operator]\nbehaviour = \"careless\"\n", "M");
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(plug_the_cable());

    const std::string bounds = "SET SG253 FREQUENCY FOR <100.000> MHz MIN=98.000 MAX=102.000";
    std::set<std::string> outside;  // the readings shown outside the bounds
    bool summed_up = false;
    ASSERT_TRUE(term.wait_for(
        [&](const std::string& s) {
            summed_up = summed_up || has(s, "FREQUENCY SET TO");
            if (!has(s, bounds)) return false;
            const std::string row = row_with(s, "SG253 FREQUENCY IS NOW  <");
            const double mhz = number_after(s, "SG253 FREQUENCY IS NOW  <");
            if (!row.empty() && (mhz < 98.0 || mhz > 102.0)) outside.insert(row);
            return outside.size() >= 3;
        },
        30))
        << term.screen();
    EXPECT_FALSE(summed_up);

    term.key("F2");
    const std::string s = when({"THESE ARE THE INTERRUPT SELECTIONS:", "ENTER SELECTION NUMBER:"});
    ASSERT_FALSE(s.empty()) << term.screen();
    EXPECT_TRUE(has(s, "LEAVE <GOOD BYE>")) << s;
    EXPECT_FALSE(has(s, "FREQUENCY IS NOW")) << s;
    EXPECT_FALSE(has(s, "FREQUENCY SET TO")) << s;
    term.text("4");  // LEAVE <GOOD BYE>
    term.key("Enter");
    ended();
}

// TMODE without M: the station programs its generator; nothing is guided
// and the cable to the manual generator is never asked for.
TEST_F(TerminalManualGenerator, WithoutMInTheTestModeNothingIsGuided) {
    start("", "D");
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string s = when({"TMODE HAS NO M", "PRESS RETURN KEY TO CONTINUE"});
    ASSERT_FALSE(s.empty()) << term.screen();
    EXPECT_FALSE(has(s, "CONNECT SG253")) << s;
    term.key("Enter");
    ended();
}

}  // namespace
