// The router configuration reader and its look-ups.
#include <gtest/gtest.h>

#include <string>

#include "config/r_config.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_main.h"
#include "tests/scenario.h"

namespace {

constexpr const char* kHeader = "# router wiring\n# $Revision: 2.4 $\n";

class RouterFile : public mosk_test::Scenario {
protected:
    void SetUp() override {
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        open_console();
    }
    void TearDown() override { free_r_config(); }

    // Reads the file made of the header and `body`.
    int16_t read(const std::string& body, const char* header = kHeader) {
        file("r_config", header + body);
        clear_error();
        return read_r_config();
    }
};

TEST_F(RouterFile, SectionsListsAndRevision) {
    ASSERT_EQ(read("#### ports\n"
                   "1 ps_out  the power supply output\n"
                   "2 CH1 the DUT's channel 1 input\r\n"
                   "#### connections\n"
                   "10 C X 1 2 BNC cable W1\n"
                   "11 C 10 1 2 DIRECT\n"
                   "12 Manual 10,11;x 3 ac MODE switch\n"
                   "#### paths\n"
                   "ps_out ch1 5 6 10,11 X C\n"
                   "A B X X 12 11 Open\n"
                   "#### relay commands\n"
                   "5 2:C1,2\n"
                   "6 2:O1,2\n"),
              0)
        << last_error();
    EXPECT_EQ(g_run.info[INFO_ROUTER_REVISION], "2.4");
    EXPECT_NE(g_run.info[INFO_ROUTER_PATH].find("r_config"), std::string::npos);

    const RouterPort* p = find_port(1);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "PS_OUT");
    EXPECT_EQ(p->text, "the power supply output");
    EXPECT_EQ(find_port(2)->text, "the DUT's channel 1 input");

    const RouterConnection* m = find_connection(12);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, 'M');
    EXPECT_EQ(m->exclusive, (std::vector<int16_t>{10, 11}));
    EXPECT_EQ(m->setting, "3");
    EXPECT_EQ(m->second_setting, "ac");
    EXPECT_EQ(m->description, "MODE switch");
    EXPECT_EQ(m->state, CONN_UNDETERMINED);
    EXPECT_EQ(find_connection(10)->exclusive, std::vector<int16_t>{});
    EXPECT_EQ(find_connection(10)->port_b, 2);

    // Either label order; the open list "X" is the close list.
    const RouterPath* path = find_path("CH1", "PS_OUT");
    ASSERT_TRUE(path);
    EXPECT_EQ(path, find_path("PS_OUT", "CH1"));
    EXPECT_EQ(path->close_list, (std::vector<int16_t>{10, 11}));
    EXPECT_EQ(path->open_list, path->close_list);
    EXPECT_EQ(path->reset_code, RESET_CLOSE);
    EXPECT_EQ(path->close_command, "2:C1,2");
    EXPECT_EQ(path->open_command, "2:O1,2");
    const RouterPath* ab = find_path("A", "B");
    EXPECT_EQ(ab->close_number, 0);
    EXPECT_EQ(ab->open_list, std::vector<int16_t>{11});
    EXPECT_EQ(ab->reset_code, RESET_OPEN);
    EXPECT_FALSE(ab->close_command);

    EXPECT_EQ(connection_state(12), CONN_UNDETERMINED);
    EXPECT_EQ(connection_state(99), -1);
    EXPECT_EQ(last_error(), "ROUTER-> REFERENCE (99) IS NOT LISTED IN R_CONFIG FILE");
    EXPECT_FALSE(find_connection(98));
    EXPECT_EQ(last_error(), "ROUTER-> INVALID CONN. (98) SPECIFIED TO ROUTE()");
    EXPECT_FALSE(find_port(97));
    EXPECT_EQ(last_error(), "ROUTER-> INVALID PORT (97) SPECIFIED TO ROUTE()");
    EXPECT_FALSE(find_path("PS_OUT", "CH9"));
    EXPECT_EQ(last_error(), "ROUTER-> INVALID PATH. (PS_OUT - CH9) SPECIFIED TO ROUTE()");
}

TEST_F(RouterFile, WithoutSectionLinesEveryDefinitionIsAPort) {
    ASSERT_EQ(read("1 A first\n2 C X 1 2 looks like a cable\n"), 0);
    EXPECT_EQ(router_ports().size(), 2u);
    EXPECT_EQ(find_port(2)->name, "C");
    EXPECT_TRUE(router_connections().empty());
}

TEST_F(RouterFile, LaterLineWinsAndSectionsAfterTheFourthAreIgnored) {
    ASSERT_EQ(read("####\n1 A a\n1 A second a\n####\n####\n"
                   "A B X X X X D\nB A X X X X C\n####\n####\n"
                   "this line is not read\n"),
              0);
    EXPECT_EQ(find_port(1)->text, "second a");
    EXPECT_EQ(find_path("A", "B")->reset_code, RESET_CLOSE);
    EXPECT_EQ(router_paths().size(), 2u);
}

TEST_F(RouterFile, RelayCommandMatchingOnlyOneReferenceLoadsWithoutAnError) {
    // 7 is only a close command, 8 only an open command (as station/r_config's
    // 80 and 81 are for ATTEN_OUT:CH4).
    clear_error();
    ASSERT_EQ(read("####\n####\n####\nA B 7 8 X X D\n####\n7 1:C4\n8 1:O4\n"), 0);
    const RouterPath* p = find_path("A", "B");
    EXPECT_EQ(p->close_command, "1:C4");
    EXPECT_EQ(p->open_command, "1:O4");
    EXPECT_FALSE(error_pending()) << last_error();
}

TEST_F(RouterFile, StationFileLoadsWithoutAnError) {
    station_files();
    clear_error();
    ASSERT_EQ(read_r_config(), 0) << last_error();
    EXPECT_FALSE(error_pending()) << last_error();
    const RouterPath* p = find_path("ATTEN_OUT", "CH4");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->close_command);
    EXPECT_TRUE(p->open_command);
}

TEST_F(RouterFile, FaultsNameTheLineAndLeaveNothingLoaded) {
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"1 PS_OUT\n", "ROUTER-> MISSING FIELD IN PORT DEFINITION (1 PS_OUT)"},
        {"####\n10 C X 1 2 cable\n\n", "ROUTER-> MISSING FIELD IN CONN. DEFINITION ()"},
        {"####\n10 C X 1\n", "ROUTER-> MISSING FIELD IN CONN. DEFINITION (10 C X 1)"},
        {"####\n10 Z X 1 2 what\n", "ROUTER-> INVALID CONN. TYPE USED IN R_CONFIG FILE"},
        {"####\n####\nA B X X X X\n", "ROUTER-> MISSING FIELD IN PATH DEFINITION (A B X X X X)"},
        {"####\n####\nA B X X X X Q\n", "ROUTER-> INVALID RESET CODE IN R_CONFIG FILE"},
        {"####\n####\n####\n4\n", "ROUTER-> MISSING FIELD IN AUTO SWITCH COMMAND (4)"},
        {"####\n####\nA B 1 X X X D\n####\n3 1:C1\n",
         "ROUTER-> MISSING AUTO SWITCH COMMAND REF. (3) IN PATH DEF."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_EQ(read(std::string("####\n1 A a\n") + c.body), -1);
        EXPECT_EQ(last_error(), c.message);
        EXPECT_TRUE(router_ports().empty());
    }
}

TEST_F(RouterFile, MissingFile) {
    clear_error();
    EXPECT_EQ(read_r_config(), -1);
    EXPECT_EQ(last_error(), "ROUTER-> CANNOT OPEN R_CONFIG FILE");
}

TEST_F(RouterFile, DefinitionBeforeAnyRevisionEndsTheProgram) {
    set_exit_handler([](int status) { throw mosk_test::Exited{status}; });
    keys().text("\n\n");
    file("r_config", "# no revision here\n1 A a\n# $Revision: 1.1 $\n");
    try {
        read_r_config();
        ADD_FAILURE() << "read_r_config returned";
    } catch (const mosk_test::Exited& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_TRUE(saw("CAN'T FIND VERSION NO. IN R_CONFIG FILE"));
}

}  // namespace
