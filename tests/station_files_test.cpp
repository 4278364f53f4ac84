// The station's own routines against odd station files and settings: each
// ends in the station's message or carries on with what the file holds.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

#include "executive/eve_seq.h"
#include "platform/clock.h"
#include "tests/scenario.h"
#include "tests/tmux_session.h"

namespace {

class StationFiles : public mosk_test::Scenario {
protected:
    ~StationFiles() override { plat::set_fast_clock(was_fast_); }

private:
    bool was_fast_ = plat::fast_clock();
};

// The simulated station runs on the fast clock unless MOSKSIMCLOCK says
// "real"; MOSKPORTS set but empty is the simulated station, as the port space
// takes it.
TEST_F(StationFiles, ClockFollowsThePortSpaceAndMoskSimClock) {
    struct Case {
        const char* ports;  // nullptr: not set
        const char* clock;
        bool fast;
    } cases[] = {
        {nullptr, nullptr, true}, {"sim", nullptr, true}, {"", nullptr, true},
        {"sim", "", true},        {nullptr, "fast", true}, {nullptr, "real", false},
        {"", "real", false},      {"io", nullptr, false},  {"io", "fast", false},
        {"sim", "Real", false},   {"sim", "FAST", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("MOSKPORTS=") + (c.ports ? c.ports : "(unset)") +
                     " MOSKSIMCLOCK=" + (c.clock ? c.clock : "(unset)"));
        reset_globals();
        if (c.ports) env("MOSKPORTS", c.ports);
        else unenv("MOSKPORTS");
        if (c.clock) env("MOSKSIMCLOCK", c.clock);
        else unenv("MOSKSIMCLOCK");
        plat::set_fast_clock(!c.fast);
        // No dutlist: the station says so and ends at once.
        keys().add(plat::keys::RETURN);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(plat::fast_clock(), c.fast);
    }
}

std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string station_control_file() {
    std::ifstream in(std::string(MOSK_SOURCE_DIR) + "/station/VDX540.CON", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Odd station files, met at start-up or when the device is chosen: each ends
// in the station's message, or in the sequence menu when the file still
// holds what is needed; LEAVE then ends the program with status 0.
TEST_F(StationFiles, OddStationFilesEndInTheStationsMessage) {
    namespace fs = std::filesystem;
    const std::string control = station_control_file();
    ASSERT_FALSE(control.empty());
    const std::string no_duts = "MOSK ERROR-> NO DUTS EITHER IN dutlist FILE OR IN DutList STRUCTURE";
    const std::string no_control =
        "CONTROL ERROR-> UNABLE TO OPEN CONTROL FILE '\\kovmosk\\control\\VDX540.CON'";
    const std::string menu = "PLEASE SELECT SEQUENCE TO EXECUTE";
    // Cut inside the first step, where the file ends.
    const std::string cut = control.substr(0, control.find("SPECTYPE = CAL"));
    struct Case {
        const char* name;
        std::optional<std::string> dutlist;  // none: no such file
        std::string control;      // "<folder>": a folder of that name; "<none>": no file
        std::string shown;
    } cases[] = {
        {"no dutlist", std::nullopt, control, no_duts},
        {"empty dutlist", "", control, no_duts},
        {"only comments", "# one\n   # two\n\n", control, no_duts},
        {"dutlist with DOS line ends", "\r\nVDX540  the scope\r\n# x\r\n", control, menu},
        {"a long dutlist line", "VDX540 " + std::string(100000, 'x') + "\n", control, menu},
        {"no control file", "VDX540\n", "<none>", no_control},
        {"control file is a folder", "VDX540\n", "<folder>", no_control},
        {"empty control file", "VDX540\n", "", "CONTROL ERROR-> LINE (1) -  CONTROL BLOCK NAME MISSING"},
        {"control file cut in a block", "VDX540\n", cut,
         "CONTROL ERROR-> LINE (" + std::to_string(std::count(cut.begin(), cut.end(), '\n') + 1) +
             ") -  STEP BLOCK MISSING ')'"},
        {"control file with DOS line ends", "VDX540\n", crlf(control), menu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_globals();
        reset_sequence_state();
        const fs::path files = drives.host("KOVMOSK/FILES");
        fs::remove_all(files);
        fs::create_directories(files);
        if (c.dutlist) file("dutlist", *c.dutlist);
        if (c.control == "<folder>") fs::create_directories(files / "VDX540.CON");
        else if (c.control != "<none>") file("VDX540.CON", c.control);

        bool left = false;
        int answers = 0;
        keys().screens.clear();
        keys().responder = [&](const std::string& sc, plat::ScriptedKeys& k) {
            if (++answers > 30) return;  // the test fails with the screen it stopped at
            if (sc.find("THESE ARE THE INTERRUPT SELECTIONS:") != std::string::npos) {
                left = true;
                k.text("4\n");
            } else if (sc.find(menu) != std::string::npos) {
                k.add(plat::keys::F2);
            } else {
                k.add(plat::keys::RETURN);  // a box, the clock check
            }
        };
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(saw(c.shown)) << last_screen();
        // No device type ends the program at once; every other case leaves
        // from the interrupt menu.
        EXPECT_EQ(left, c.shown != no_duts);
    }
}

// The program itself, before its screen: a bus trace file that cannot be
// written stops it with the reason and status 1 instead of running without
// the trace that was asked for.
TEST(StationProgram, UnwritableBusTraceStopsTheStart) {
    const std::string program = std::string(MOSK_BINARY_DIR) + "/bin/test";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    mosk_test::DriveTree drives;
    const std::string trace = (drives.root() / "no-folder" / "bus.txt").string();
    const std::string cmd = "MOSKSIMTRACE=" + mosk_test::sh_quoted(trace) + " MOSKSIM=" +
                            mosk_test::sh_quoted((drives.root() / "sim").string()) + " " +
                            mosk_test::sh_quoted(program) + " </dev/null 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_EQ(out.rfind("test: MOSKSIMTRACE=" + trace + ": the bus trace cannot be written there (", 0),
              0u)
        << out;
}

// Keys from standard input that run out inside a sequence (as a terminal that
// closes does): the open test and the sequence are logged as cut short, as
// at a hang-up, before the program ends with status 1. The log used to stop
// at the test's last step, without its end or the sequence's.
TEST(StationProgram, KeysRunningOutInASequenceCloseItInTheDataLog) {
    const std::string program = std::string(MOSK_BINARY_DIR) + "/bin/test";
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    mosk_test::DriveTree drives;
    drives.lay_station();
    // The PV sequence's set-up on the unit of the default bench, then dcbal
    // alone from SELECT TEST(S); the keys end before the next list.
    const std::string keys = "\n2\n\n\n23\n40\n\n\nB012345\n1\n3\n\n2\n";
    const std::string cmd = "printf " + mosk_test::sh_quoted(keys) +
                            " | USER=tech MOSKFILES='C:\\KOVMOSK\\FILES' MOSKSIMCLOCK=fast MOSKSIM=" +
                            mosk_test::sh_quoted((drives.root() / "sim").string()) + " " +
                            mosk_test::sh_quoted(program) + " >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string log = drives.read("KOVMOSK/VDX540/B012345.DLF");
    ASSERT_NE(log.find("TTSNM \"dcbal\""), std::string::npos) << log;
    EXPECT_NE(log.find("TTSES \"0:SYSTEM INTERRUPT\""), std::string::npos) << log;
    EXPECT_NE(log.find("SSQES \"0:SYSTEM INTERRUPT\""), std::string::npos) << log;
}

}  // namespace
