// The terminal backend on a real terminal: the probe program runs in a tmux
// session of 80 x 25, the test reads the screen and presses keys.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Checks the terminal backend from outside, through what a real terminal shows and what the probe
// program reports. Tests start the probe in a detached tmux server of their own, poll the captured
// screen until an expected text appears, then press keys or resize the window. TmuxProbe serves
// the runs where the probe comes up, and reads its verdict from a result file. refused_run serves
// those where it must give up, and reads message and exit status off the screen. Without tmux the
// tests are skipped.
std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

// A file that does not exist reads as an empty string, which result() takes as "not written yet".
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TmuxProbe {
public:
    TmuxProbe(const std::string& env, const std::string& tag) {
        // The process number and the tag give each probe its own server, so test programs running
        // side by side do not reach each other's screens.
        sock_ = "mosk_probe_" + std::to_string(::getpid()) + "_" + tag;
        result_ = fs::temp_directory_path() / (sock_ + ".out");
        // A file left from an earlier run would be taken by result() as this run's answer.
        fs::remove(result_);
        const std::string probe = MOSK_BINARY_DIR "/bin/wkit_term_probe";
        // No user configuration is loaded, so personal tmux settings cannot change the outcome.
        // The sleep keeps the pane, and with it the server, alive after the probe has ended.
        run("env -u TMUX tmux -L " + sock_ + " -f /dev/null new-session -d -x 80 -y 25 "
            "'env " + env + " " + probe + " " + result_.string() + "; sleep 30'");
    }
    ~TmuxProbe() {
        run("tmux -L " + sock_ + " kill-server 2>/dev/null");
        fs::remove(result_);
    }
    // With `escapes` the capture keeps the colour sequences; without it, text only.
    std::string screen(bool escapes = false) {
        return run("tmux -L " + sock_ + " capture-pane -p " + (escapes ? "-e " : "") + "-t 0");
    }
    // Waits (a few seconds at most) until the screen shows `text`.
    bool wait_for(const std::string& text) {
        for (int i = 0; i < 100; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void keys(const std::string& k) { run("tmux -L " + sock_ + " send-keys -t 0 " + k); }
    // The terminal's bell rang in the window (tmux flags it), waiting a
    // moment for it when `wait`.
    bool bell(bool wait) {
        for (int i = 0; i < (wait ? 100 : 1); ++i) {
            // The command's output keeps its line end, so the flag is compared with it.
            if (run("tmux -L " + sock_ + " display-message -p -t 0 '#{window_bell_flag}'") == "1\n") return true;
            if (wait) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void resize(int cols, int rows) {
        run("tmux -L " + sock_ + " resize-window -t 0 -x " + std::to_string(cols) + " -y " +
            std::to_string(rows));
    }
    std::string result() {
        // Polls for about five seconds; an empty string means that the probe never reported.
        for (int i = 0; i < 100; ++i) {
            const std::string s = slurp(result_);
            if (!s.empty()) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

private:
    std::string sock_;
    fs::path result_;
};

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TEST(TerminalBackend, FrameColoursAndBreakKeyOnARealTerminal) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    // Locale names are spelt differently between systems: the pattern takes both C.UTF-8 and
    // C.utf8.
    if (run("locale -a 2>/dev/null | grep -i -x 'c.utf-\\?8'").empty())
        GTEST_SKIP() << "no C.UTF-8 locale";
    TmuxProbe t("TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8", "utf8");
    ASSERT_TRUE(t.wait_for("PROBE READY")) << t.screen();
    std::istringstream rows(t.screen());
    std::string row0, row1;
    std::getline(rows, row0);
    std::getline(rows, row1);
    // Searching backwards from position 0 can match only at the start of the row.
    EXPECT_EQ(row0.rfind("\u2554\u2550\u2550", 0), 0u) << row0;  // top-left corner, double line
    EXPECT_NE(row1.find("USER NAME: PROBE"), std::string::npos) << row1;
    const std::string coloured = t.screen(true);
    // Colour 5 becomes curses magenta, sent as 30 + 5. Colour 32 is 0x20: its background bits give
    // 2, green, sent as 40 + 2.
    EXPECT_NE(coloured.find("35m"), std::string::npos);  // magenta frame (border colour 5)
    EXPECT_NE(coloured.find("42m"), std::string::npos);  // green background (highlight colour 32)
    t.keys("F2");
    EXPECT_EQ(t.result(), "PROBE BREAK 2 HELP 0\n");
}

TEST(TerminalBackend, LineDrawingWithoutUnicodeBellAndReturnKey) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    // The C locale makes utf8_locale() false, so the frame is drawn through acs_for().
    TmuxProbe t("TERM=screen LANG=C LC_ALL=C", "ascii");
    ASSERT_TRUE(t.wait_for("PROBE READY")) << t.screen();
    // The flag must be clear first, or the check after the key would prove nothing.
    EXPECT_FALSE(t.bell(false));
    t.keys("x");  // not RETURN: the terminal's bell
    EXPECT_TRUE(t.bell(true));
    t.keys("Enter");
    EXPECT_EQ(t.result(), "PROBE KEY 10\n");
}

TEST(TerminalBackend, ResizedBelowTheScreenShowsANoticeAndComesBackWhole) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TmuxProbe t("TERM=screen", "resize");
    ASSERT_TRUE(t.wait_for("PROBE READY")) << t.screen();
    t.resize(60, 20);
    // 60 is below the 80 columns needed, so the notice replaces the screen.
    ASSERT_TRUE(t.wait_for("This terminal has 60 columns and 20 lines.")) << t.screen();
    EXPECT_EQ(t.screen().find("PROBE READY"), std::string::npos) << t.screen();
    // Larger than needed on purpose: the notice must be gone from the whole window.
    t.resize(100, 30);
    ASSERT_TRUE(t.wait_for("PROBE READY")) << t.screen();
    const std::string s = t.screen();
    EXPECT_EQ(s.find("This terminal has"), std::string::npos) << s;
    EXPECT_NE(s.find("USER NAME: PROBE"), std::string::npos) << s;
    EXPECT_NE(s.find("PRESS RETURN KEY TO CONTINUE"), std::string::npos) << s;
    // Keys are dropped while the notice stands; this one shows that they count again.
    t.keys("Enter");
    EXPECT_EQ(t.result(), "PROBE KEY 10\n");
}

// Runs the probe in a terminal of the given size and settings; what the
// terminal shows once the probe has ended, with its exit status.
std::string refused_run(const std::string& size, const std::string& env, const std::string& tag,
                        const std::string& redirect = "") {
    const std::string sock = "mosk_probe_" + tag + "_" + std::to_string(::getpid());
    const std::string probe = MOSK_BINARY_DIR "/bin/wkit_term_probe";
    // The redirection applies to the probe alone; the status line still reaches the pane.
    run("env -u TMUX tmux -L " + sock + " -f /dev/null new-session -d " + size + " "
        "'env " + env + " " + probe + " /dev/null" + redirect + "; echo status=$?; sleep 30'");
    std::string s;
    for (int i = 0; i < 100 && s.find("status=") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // -J joins wrapped lines: the size message is longer than 70 columns, and a break inside
        // it would defeat the search.
        s = run("tmux -L " + sock + " capture-pane -p -J -t 0");
    }
    run("tmux -L " + sock + " kill-server 2>/dev/null");
    return s;
}

TEST(TerminalBackend, SmallTerminalGetsAMessage) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string s = refused_run("-x 70 -y 20", "TERM=screen", "small");
    EXPECT_NE(s.find("at least 80 columns and 25"), std::string::npos) << s;
    EXPECT_NE(s.find("status=1"), std::string::npos) << s;
}

TEST(TerminalBackend, TerminalThatCannotMoveItsCursorGetsAMessage) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string s = refused_run("-x 80 -y 25", "TERM=dumb", "dumb");
    // open_terminal() begins both of its refusals this way, so the check holds whether newterm()
    // fails or the cursor capability is missing.
    EXPECT_NE(s.find("cannot use this terminal (TERM=dumb)"), std::string::npos) << s;
    EXPECT_NE(s.find("status=1"), std::string::npos) << s;
}

TEST(TerminalBackend, ScreenRedirectedAwayFromTheTerminalGetsAMessage) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    // Only standard output is redirected, so the message has to reach the pane by another way.
    const std::string s = refused_run("-x 80 -y 25", "TERM=screen", "redirected", " >/dev/null");
    EXPECT_NE(s.find("standard output is not one"), std::string::npos) << s;
    EXPECT_NE(s.find("status=1"), std::string::npos) << s;
}

}  // namespace
