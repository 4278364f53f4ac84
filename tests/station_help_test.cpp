// The station's own help as it ships: every topic the program and the
// control file make current is there, and every topic reads through the
// viewer, page by page and picture by picture, without a fault.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "console/console.h"
#include "console/keyasm.h"
#include "console/menu.h"
#include "executive/globals.h"
#include "help/help.h"
#include "platform/picture.h"
#include "tests/scenario.h"

using namespace mosk_test;
namespace wk = plat::wk;

namespace {

std::string read_source(const std::string& rel) {
    std::ifstream in(std::filesystem::path(MOSK_SOURCE_DIR) / rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The help topics of the device's tests (TEXT = HELPTOPIC ( "..." )).
std::vector<std::string> control_file_topics() {
    const std::string con = read_source("station/VDX540.CON");
    std::vector<std::string> topics;
    const std::regex topic("HELPTOPIC\\s*\\(\\s*\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(con.begin(), con.end(), topic); it != std::sregex_iterator(); ++it)
        if ((*it)[1] != "NONE") topics.push_back((*it)[1]);
    return topics;
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

class StationHelp : public Scenario {
protected:
    // The console and the system's topics, as at start-up.
    void open_system() {
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        open_console();
        key_hook(KEYHOOK_INSTALL);
        key_hook(KEYHOOK_ENABLE);
    }
    // The device type chosen: its topics too.
    void open() {
        open_system();
        g_run.dut_name = "VDX540";
        ASSERT_EQ(load_topic_index("VDX540"), 0) << last_error();
    }
    // Every topic of the list, down through its pages and pictures to EXIT:
    // no pop-up or error box on the way, no page that starts with an empty
    // line, no line wider than the screen. The help files read go to `files`.
    void read_every_topic(std::set<std::string>& files) {
        for (const std::string& topic : topic_names()) {
            SCOPED_TRACE(topic);
            files.insert(topic_file(topic));
            int pages = 0;
            std::vector<std::string> faults;
            keys().responder = [&](const std::string& screen, plat::ScriptedKeys& k) {
                if (plat::pic::memory_record().in_graphics) {
                    k.text(" ");
                    return;
                }
                // A pop-up box, or a box waiting at the prompt line.
                if (wk::attr_at(10, 10) == warn_color() ||
                    wk::text_at(19, 1, 78).find("PRESS RETURN KEY TO CONTINUE") != std::string::npos) {
                    faults.push_back(screen);
                    k.text("\n");
                    return;
                }
                ++pages;
                if (screen.find("END OF HELP FILE ENCOUNTERED") != std::string::npos) {
                    k.text("E");
                    return;
                }
                if (trimmed(wk::text_at(8, 1, 78)).empty())
                    faults.push_back("a page that starts with an empty line:\n" + screen);
                for (int r = 8; r <= 17; ++r)
                    if (wk::text_at(r, 76, 1) == "$")
                        faults.push_back("a line wider than the screen:\n" + screen);
                k.text(key_code(7) == 'D' ? "D" : "E");
            };
            ASSERT_EQ(set_help_topic(topic), 0);
            help_loop();
            keys().responder = nullptr;
            EXPECT_GE(pages, 1);
            for (const std::string& f : faults) ADD_FAILURE() << f;
        }
    }
};

}  // namespace

TEST_F(StationHelp, EveryScreenAndEveryTestHasItsTopic) {
    open();
    std::vector<std::string> wanted = {
        "Introduction to Help", "Selecting DUT type",   "Select test sequence", "Sequence mode",
        "Start Partial Seq.",   "Select Test List",     "What to Do Next",      "Interrupt menu",
        "Looping Criteria",     "Display Control Var.", "Change Control Var.",  "Setting system time"};
    const auto tests = control_file_topics();
    EXPECT_GE(tests.size(), 5u);
    wanted.insert(wanted.end(), tests.begin(), tests.end());
    for (const std::string& t : wanted) EXPECT_EQ(set_help_topic(t), 0) << t;
}

TEST_F(StationHelp, EveryTopicReadsThroughWithoutAFault) {
    std::set<std::string> files;
    // Before a device type is chosen (at the name question, the clock check
    // or the device menu) the system's topics stand on their own.
    open_system();
    plat::pic::memory_reset();
    read_every_topic(files);
    g_run.dut_name = "VDX540";
    ASSERT_EQ(load_topic_index("VDX540"), 0) << last_error();
    read_every_topic(files);
    // The connection pictures were shown (a picture that cannot be is a box above).
    EXPECT_GE(plat::pic::memory_record().shown, 5);
    // Every help file of the station is some topic's.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(MOSK_SOURCE_DIR) / "station")) {
        if (e.path().extension() != ".hlp") continue;
        EXPECT_EQ(files.count(e.path().stem().string()), 1u) << e.path();
    }
}
