// Help in a real terminal with the station's own help files: F1 at each
// screen opens its topic, RELATED and GO TO TOPIC lead on, a picture fills
// the terminal until a key and the text screen comes back whole, and EXIT
// returns to the screen where F1 was pressed.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/drive_tree.h"
#include "tests/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using mosk_test::sh_quoted;

bool has(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

// The number a menu on the screen gives a choice ("12.Interrupt menu").
std::string number_of(const std::string& screen, const std::string& choice) {
    std::smatch m;
    if (std::regex_search(screen, m, std::regex("(\\d+)\\." + choice))) return m[1];
    return "";
}

class TerminalHelp : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mosk_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
        program_ = std::string(MOSK_BINARY_DIR) + "/bin/test";
        ASSERT_TRUE(fs::exists(program_)) << program_;
        drives_.lay_station();
    }
    bool start(mosk_test::TmuxSession& term) {
        const std::string command = "env USER=tech LANG=C.UTF-8 MOSKDRIVES=" +
                                    sh_quoted(drives_.root().string()) + " MOSKFILES=" +
                                    sh_quoted("C:\\KOVMOSK\\FILES") + " MOSKSIM=" +
                                    sh_quoted((drives_.root() / "sim").string()) + " " +
                                    sh_quoted(program_) + "; exec sleep 600";
        return term.start(command);
    }
    // Acknowledges start-up boxes until the clock check shows.
    bool reach_clock_check(mosk_test::TmuxSession& term) {
        for (int box = 0; box < 8; ++box) {
            if (!term.wait_for([](const std::string& s) {
                    return has(s, "Verify date/time") || has(s, "PRESS RETURN KEY TO CONTINUE");
                }))
                return false;
            const std::string s = term.screen();
            if (has(s, "Verify date/time")) return true;
            term.key("Enter");
            term.wait_for([&](const std::string& now) { return now != s; }, 5);
        }
        return false;
    }
    // F1 at the screen shown: the viewer opens on `topic`; EXIT brings the
    // very same screen back.
    void help_and_back(mosk_test::TmuxSession& term, const std::string& topic) {
        const std::string before = term.screen();
        term.key("F1");
        ASSERT_TRUE(term.wait_text("HELP TOPIC: " + topic)) << term.screen();
        EXPECT_TRUE(has(term.screen(), "EXIT")) << term.screen();
        term.key("F1");
        EXPECT_TRUE(term.wait_for([&](const std::string& s) { return s == before; }, 10))
            << "before:\n" << before << "after:\n" << term.screen();
    }

    std::string program_;
    mosk_test::DriveTree drives_;
};

TEST_F(TerminalHelp, EachScreenOpensItsTopicAndExitComesBackToIt) {
    mosk_test::TmuxSession term("help");
    ASSERT_TRUE(start(term));
    ASSERT_TRUE(reach_clock_check(term)) << term.screen();
    help_and_back(term, "Setting system time");
    term.key("Enter");
    ASSERT_TRUE(term.wait_text("PLEASE SELECT SEQUENCE TO EXECUTE")) << term.screen();
    const std::string menu = term.screen();

    // The sequence menu's topic, a related topic, its pages and its picture.
    term.key("F1");
    ASSERT_TRUE(term.wait_text("HELP TOPIC: Select test sequence")) << term.screen();
    term.key("F5");
    ASSERT_TRUE(term.wait_text("SELECT RELATED TOPIC")) << term.screen();
    const std::string related = term.screen();
    const std::string n = number_of(related, "VDX540 unit set-up");
    ASSERT_FALSE(n.empty()) << related;
    term.text(n);
    term.key("Enter");
    ASSERT_TRUE(term.wait_text("HELP TOPIC: VDX540 unit set-up")) << term.screen();
    EXPECT_TRUE(has(term.screen(), "PREVIOUS: Select test sequence")) << term.screen();
    term.key("F7");
    ASSERT_TRUE(term.wait_text("the bench bus instead of board 1")) << term.screen();
    const std::string page = term.screen();
    term.key("F7");
    // The picture stands over the whole terminal in half blocks.
    ASSERT_TRUE(term.wait_for([](const std::string& s) {
        size_t blocks = 0;
        for (size_t i = s.find("\u2580"); i != std::string::npos; i = s.find("\u2580", i + 1)) ++blocks;
        return blocks > 1000 && !has(s, "HELP TOPIC");
    })) << term.screen();
    term.key("Space");
    // A key: the text screen whole again, and the page after the picture.
    ASSERT_TRUE(term.wait_text("A unit that was just switched on")) << term.screen();
    const std::string after = term.screen();
    EXPECT_EQ(after.find("\u2580"), std::string::npos) << after;
    for (const char* part : {"USER NAME: TECH", "DUT NAME : VDX540", "HELP TOPIC: VDX540 unit set-up",
                             "GO TO", "SCROLL"})
        EXPECT_TRUE(has(after, part)) << part << "\n" << after;
    // Every row of the frame is back.
    std::string line;
    int rows = 0;
    for (size_t at = 0; at < after.size(); at = after.find('\n', at) + 1) {
        line = after.substr(at, after.find('\n', at) - at);
        if (line.rfind("\u2551", 0) == 0 || line.rfind("\u2554", 0) == 0 || line.rfind("\u255a", 0) == 0 ||
            line.rfind("\u2560", 0) == 0)
            ++rows;
        if (after.find('\n', at) == std::string::npos) break;
    }
    EXPECT_EQ(rows, 25) << after;

    // GO TO TOPIC: the interrupt menu's topic, then EXIT: the sequence menu.
    term.key("F8");
    ASSERT_TRUE(term.wait_text("SELECT TOPIC TO BE DISPLAYED")) << term.screen();
    const std::string m = number_of(term.screen(), "Interrupt menu");
    ASSERT_FALSE(m.empty()) << term.screen();
    term.text(m);
    term.key("Enter");
    ASSERT_TRUE(term.wait_text("HELP TOPIC: Interrupt menu")) << term.screen();
    term.key("F1");
    EXPECT_TRUE(term.wait_for([&](const std::string& s) { return s == menu; }, 10))
        << "before:\n" << menu << "after:\n" << term.screen();

    // The interrupt menu and the settings screen have their own topics too.
    term.key("F2");
    ASSERT_TRUE(term.wait_text("THESE ARE THE INTERRUPT SELECTIONS:")) << term.screen();
    help_and_back(term, "Interrupt menu");
    term.text("6");
    term.key("Enter");
    ASSERT_TRUE(term.wait_text("CURRENT MOSK GLOBAL AND ENVIRONMENT VARIABLES")) << term.screen();
    help_and_back(term, "Display Control Var.");
    term.key("Enter");
    ASSERT_TRUE(term.wait_text("THESE ARE THE INTERRUPT SELECTIONS:")) << term.screen();
    term.text("4");
    term.key("Enter");
    EXPECT_TRUE(term.wait_for([](const std::string& s) { return !has(s, "INTERRUPT SELECTIONS"); }))
        << term.screen();
    (void)page;
}

TEST_F(TerminalHelp, KeysTypedWhileTheTerminalIsTooSmallAreDropped) {
    mosk_test::TmuxSession term("small");
    ASSERT_TRUE(start(term));
    ASSERT_TRUE(reach_clock_check(term)) << term.screen();
    term.resize(60, 20);
    ASSERT_TRUE(term.wait_text("Make the terminal larger to go on.")) << term.screen();
    term.key("Enter");  // nobody can see the question this would answer
    term.resize(80, 25);
    ASSERT_TRUE(term.wait_text("Verify date/time")) << term.screen();
    // Still asked: the Return went nowhere.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(has(term.screen(), "Verify date/time")) << term.screen();
    term.key("Enter");
    EXPECT_TRUE(term.wait_text("PLEASE SELECT SEQUENCE TO EXECUTE")) << term.screen();
}

}  // namespace
