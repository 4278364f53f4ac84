// Keys as a real terminal sends them, at the operator-name question of the
// real test program: pasted text, the two backspace codes, Alt combinations,
// keys the terminal description does not name and characters outside ASCII.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/drive_tree.h"
#include "tests/tmux_session.h"

namespace {

namespace fs = std::filesystem;

using mosk_test::have_tmux;
using mosk_test::sh_quoted;

// The prompt line of the station's screen (row 19), trailing blanks and the
// frame removed.
std::string input_line(const std::string& screen) {
    size_t at = 0;
    for (int row = 0; row < 19 && at != std::string::npos; ++row) {
        at = screen.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return "";
    std::string line = screen.substr(at, screen.find('\n', at) - at);
    const size_t start = line.find("INPUT:");
    if (start == std::string::npos) return line;
    line = line.substr(start);
    const size_t frame = line.find("\u2551");
    if (frame != std::string::npos) line.erase(frame);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

TEST(TerminalKeys, NameQuestionTakesPastesBackspacesAndAltKeysAsTyped) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const std::string program = std::string(MOSK_BINARY_DIR) + "/bin/test";
    ASSERT_TRUE(fs::exists(program)) << program;

    mosk_test::DriveTree drives;
    drives.lay_station();
    const std::string script = "env -u USER TERM=screen LANG=C.UTF-8 MOSKDRIVES=" +
                               sh_quoted(drives.root().string()) + " MOSKFILES=" +
                               sh_quoted("C:\\KOVMOSK\\FILES") + " MOSKSIM=" +
                               sh_quoted((drives.root() / "sim").string()) + " " +
                               sh_quoted(program) + "; exec sleep 600";
    mosk_test::TmuxSession term("keys");
    ASSERT_TRUE(term.start(script)) << script;
    ASSERT_TRUE(term.wait_text("Enter your name or that of your organization.")) << term.screen();
    auto shows = [&](const std::string& want) {
        return term.wait_for([&](const std::string& s) { return input_line(s) == want; }, 10);
    };

    // A paste arrives in one burst, far more than the keyboard buffer holds.
    const std::string pasted = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    term.text(pasted);
    ASSERT_TRUE(shows("INPUT: " + pasted)) << input_line(term.screen());

    // Backspace as DEL and as Ctrl-H both rub out.
    for (size_t i = 0; i < pasted.size(); i += 2) {
        term.key("BSpace");
        term.key("C-h");
    }
    ASSERT_TRUE(shows("INPUT:")) << input_line(term.screen());

    // Alt combinations and unnamed keys are single keys without a character:
    // refused, never typed as Escape and letters. Escape alone is a key.
    term.text("te");
    for (const char* k : {"M-x", "M-Enter", "M-7", "C-Left", "C-Up", "S-F3"}) term.key(k);
    term.text("ch");
    ASSERT_TRUE(shows("INPUT: tech")) << input_line(term.screen());
    // Escape alone is a key, and a character outside ASCII arrives as one key
    // however many bytes it takes: a name holds neither, so each is refused
    // whole (no stray character of its bytes is typed); one the station's
    // character set lacks is dropped before.
    term.key("Escape");
    term.text("\u00fc\u00b5\u20ac!");
    ASSERT_TRUE(shows("INPUT: tech!")) << input_line(term.screen());
    term.key("BSpace");
    ASSERT_TRUE(shows("INPUT: tech")) << input_line(term.screen());

    // Return as Ctrl-J.
    term.key("C-j");
    EXPECT_TRUE(term.wait_text("USER NAME: TECH ")) << term.screen();
}

}  // namespace
