// Scenario tests: the whole executive in this process, on the in-memory
// screen with scripted keys and a temporary drive tree.
//
//   class MyTest : public mosk_test::Scenario {};
//   TEST_F(MyTest, Something) {
//       station_files();                  // the shipped station files
//       file("dutlist", "VDX540\n");      // or files of the test's own
//       keys().text("OPERATOR\n");        // what the operator types
//       EXPECT_EQ(run(), 0);              // mosk_main until it terminates
//       EXPECT_TRUE(saw("PLEASE SELECT DEVICE UNDER TEST (DUT)"));
//   }
//
// keys().responder answers what comes up instead of a fixed script:
//   keys().responder = [](const std::string& screen, plat::ScriptedKeys& k) {
//       if (screen.find("PRESS RETURN KEY TO CONTINUE") != std::string::npos)
//           k.add(plat::keys::RETURN);
//   };
//
// The station files live in C:\KOVMOSK\FILES, which MOSKFILES names. USER is
// "TESTER" unless a test changes it; every other station setting is unset.
// The screen is recorded each time the executive waits for a key (screens());
// running out of keys fails the test with the screen it stopped at.
// routines() starts as the station's own; a test may replace any of them.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "executive/os_main.h"
#include "help/help.h"
#include "platform/brk.h"
#include "platform/keyboard.h"
#include "platform/wkit.h"
#include "tests/drive_tree.h"

namespace mosk_test {

// The 25 rows of the display, one line each.
inline std::string screen_text() {
    std::string s;
    for (int r = 0; r < plat::wk::ROWS; ++r) {
        s += plat::wk::row_text(r);
        s += '\n';
    }
    return s;
}

// Keys that note the screen whenever the executive waits for one. When the
// script is used up, the responder (if set) may look at the screen and add
// the next keys; it is asked again at every wait.
class RecordingKeys : public plat::ScriptedKeys {
public:
    int next(bool wait) override {
        if (wait && plat::wk::is_open()) {
            screens.push_back(screen_text());
            if (remaining() == 0 && responder) responder(screens.back(), *this);
        }
        return plat::ScriptedKeys::next(wait);
    }
    std::vector<std::string> screens;
    std::function<void(const std::string& screen, plat::ScriptedKeys& keys)> responder;
};

struct Exited {
    int status;
};
struct KeysEnded {};

class Scenario : public ::testing::Test {
protected:
    Scenario() {
        static const char* const kSettings[] = {
            "MOSKFILES", "MOSKSTATION", "MOSKLOG", "MOSKTRACE", "MOSKPRINT", "MOSKLEEP",
            "MOSKFAIL", "MOSKHARDCOPY", "MOSKCALFAC", "USER", "MOSKPORTS", "MOSKSIMCLOCK",
            "MOSKSIM", "MOSKSIMTRACE", "MOSKBORDCOLOR", "MOSKCHARCOLOR", "MOSKHIGHCOLOR",
            "MOSKWARNCOLOR", "MOSKREPORT", "MOSKPRINTER", "TMODE", "GPIB0", "GPIB1", "GPIB2"};
        for (const char* name : kSettings) {
            env_.push_back(std::make_unique<EnvGuard>(name));
            env_.back()->unset();
        }
        std::filesystem::create_directories(drives.host("KOVMOSK/FILES"));
        drives.lay_help();
        env("MOSKFILES", "C:\\KOVMOSK\\FILES");
        env("MOSKSIM", (drives.root() / "sim").string());
        env("USER", "TESTER");
        routines_ = station_routines();
        reset_globals();
    }

    ~Scenario() override {
        if (console_is_open()) console_close();
        MOSKCLOSEALL();
        plat::kbd_set_source(nullptr);
        plat::kbd_set_help_handler(nullptr);
        plat::kbd_remove();
        plat::kbd_reset();
        plat::break_clear();
        plat::critical_reset();
        plat::set_key_end_handler(nullptr);
        set_exit_handler(nullptr);
        set_executive_routines(nullptr);
        for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGPIPE})
            std::signal(sig, SIG_DFL);
        reset_globals();
    }

    // The state the executive starts from in a fresh process.
    static void reset_globals() {
        g_run = RunInfo{};
        MainState = STATE_SELECT_DUT;
        g_datalog_root = "\\kovmosk\\";
        g_moskfiles.clear();
        g_moskfiles_set = false;
        g_help_topic = "Introduction to Help";
        g_settings = RunSettings{};
        g_trace = TraceFlags{};
        FailMode = FAIL_ASK;
        LogMode = LOG_ON;
        reset_help();
        clear_error();
    }

    void env(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
    void unenv(const char* name) { ::unsetenv(name); }

    // A file in the MOSKFILES folder.
    void file(const std::string& name, const std::string& text) {
        drives.write("KOVMOSK/FILES/" + name, text);
    }
    // Copies the station files as they ship into the MOSKFILES folder.
    void station_files() { drives.lay_station(); }

    RecordingKeys& keys() { return keys_; }
    ExecutiveRoutines& routines() { return routines_; }

    // Opens the console on the in-memory screen with the script as keys, for
    // tests that call the executive's routines one by one.
    void open_console() {
        plat::wk::select_backend(plat::wk::Backend::Memory);
        plat::wk::set_memory_monochrome(false);
        plat::kbd_set_source(&keys_);
        plat::set_key_end_handler([] { throw KeysEnded{}; });
        console_open();
        // As at start-up: the system's help topics (from MOSKFILES, which the
        // run settings are not read here to find).
        const std::string kept = g_moskfiles;
        const bool kept_set = g_moskfiles_set;
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        load_topic_index("system");
        g_moskfiles = kept;
        g_moskfiles_set = kept_set;
    }

    // Runs mosk_main until terminate; the exit status, or -1 (test failed)
    // when the executive ran out of keys.
    int run(std::vector<std::string> args = {}) {
        args.insert(args.begin(), "test");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        plat::wk::select_backend(plat::wk::Backend::Memory);
        plat::wk::set_memory_monochrome(false);
        plat::kbd_set_source(&keys_);
        plat::set_key_end_handler([] { throw KeysEnded{}; });
        set_exit_handler([](int status) { throw Exited{status}; });
        set_executive_routines(&routines_);
        try {
            mosk_main(static_cast<int>(argv.size() - 1), argv.data());
        } catch (const Exited& e) {
            return e.status;
        } catch (const KeysEnded&) {
            ADD_FAILURE() << "the executive waited for another key at:\n" << last_screen();
            if (console_is_open()) console_close();
            return -1;
        }
        ADD_FAILURE() << "mosk_main returned";
        return -1;
    }

    const std::vector<std::string>& screens() const { return keys_.screens; }
    std::string last_screen() const { return screens().empty() ? "" : screens().back(); }
    // Some screen the operator was shown held the text.
    bool saw(std::string_view text) const {
        for (const std::string& s : screens())
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // The first screen that held the text, or -1.
    int first_screen_with(std::string_view text) const {
        for (size_t i = 0; i < screens().size(); ++i)
            if (screens()[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    DriveTree drives;

private:
    std::vector<std::unique_ptr<EnvGuard>> env_;
    RecordingKeys keys_;
    ExecutiveRoutines routines_{};
};

}  // namespace mosk_test
