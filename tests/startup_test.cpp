// Start-up, the state loop and the restart point, with state routines of the
// test's own in place of the station's.
#include <gtest/gtest.h>

#include <csignal>
#include <deque>

#include "console/console.h"
#include "console/menu.h"
#include "datalog/datalog.h"
#include "executive/os_sel_mode.h"
#include "platform/ports.h"
#include "sim/station.h"
#include "tests/scenario.h"

namespace {

using mosk_test::Scenario;

// What the fake routines do and what they saw.
struct Plan {
    std::vector<std::string> calls;
    std::deque<bool> done;               // select_tests, in turn (false when used up)
    std::deque<bool> end;                // run_tests
    std::deque<int16_t> completed;       // completed_menu (6 when used up)
    std::deque<int16_t> interrupt;       // interrupt_menu (6 when used up)
    int16_t test_mode = 0;
    int fail_sequence = 0;               // select_sequence fails this many times
    int device_types = 1;
    int raise_in_dut = 0;                // signal raised by select_dut before it waits
    bool dut_waits = false;              // select_dut reads a key
    std::string dut_screen;              // the screen when select_dut ran
    bool files_free_in_interrupt = false;
    bool break_keys_on_in_interrupt = false;
    bool console_tidy_in_interrupt = false;  // colours and soft keys as they start
    int depth_in_count = -1, depth_in_dut = -1;
};
Plan g;

void note(std::string s) {
    g.calls.push_back(std::move(s));
    // A loop that never ends is a failure, not a hang.
    if (g.calls.size() > 200) {
        ADD_FAILURE() << "the state loop does not end";
        std::abort();
    }
}
template <class T>
T take(std::deque<T>& q, T otherwise) {
    if (q.empty()) return otherwise;
    T v = q.front();
    q.pop_front();
    return v;
}

int fake_count() {
    g.depth_in_count = plat::critical_depth();
    // A break now is held off: start-up is not interrupted.
    plat::break_raise(SIGINT);
    plat::break_check();
    return g.device_types;
}
int16_t fake_router() { return 0; }
int fake_clock() { return 0; }
void fake_repeat() {}
int fake_dut() {
    note("dut");
    g.depth_in_dut = plat::critical_depth();
    g.dut_screen = mosk_test::screen_text();
    if (g.raise_in_dut) {
        MOSKOPEN("\\kovmosk\\files\\open1", "w");
        std::raise(g.raise_in_dut);
    }
    if (g.dut_waits) {
        // Leftovers of an interrupted screen: a soft key and a colour.
        set_softkey(7, "  SAVE", "  LIST", "W");
        set_color(ConWin::Message, high_color());
        read_key();
    }
    return 0;
}
int fake_sequence() {
    note("seq");
    if (g.fail_sequence > 0) {
        --g.fail_sequence;
        post_error("MOSK ERROR-> NO SEQUENCE HERE");
        return -1;
    }
    return 0;
}
int fake_mode() {
    note("mode");
    TestMode = g.test_mode;
    g_run.test_mode = g.test_mode;
    return 0;
}
int fake_tests(bool* done) {
    note("tests");
    *done = take(g.done, false);
    return 0;
}
int fake_run(bool* end) {
    note("run");
    *end = take(g.end, false);
    return 0;
}
int16_t fake_completed() {
    note("completed");
    return take(g.completed, int16_t{STATE_LEAVE});
}
int16_t fake_interrupt(int16_t code) {
    note("interrupt(" + std::to_string(code) + ")");
    std::FILE* f[3] = {MOSKOPEN("\\kovmosk\\files\\i1", "w"), MOSKOPEN("\\kovmosk\\files\\i2", "w"),
                       MOSKOPEN("\\kovmosk\\files\\i3", "w")};
    g.files_free_in_interrupt = f[0] && f[1] && f[2];
    MOSKCLOSEALL();
    g.break_keys_on_in_interrupt = !plat::kbd_break_keys_disabled();
    g.console_tidy_in_interrupt = key_code(7) == 0 && key_code(2) == 1 &&
                                  plat::wk::attr(console_window(ConWin::Message)) == char_color();
    return take(g.interrupt, int16_t{STATE_LEAVE});
}

struct LogCalls : DataLogObserver {
    std::vector<std::string> seen;
    void call(std::string_view op, std::string_view arg) override {
        seen.push_back(std::string(op) + " " + std::string(arg));
    }
};

class StartUp : public Scenario {
protected:
    StartUp() {
        g = Plan{};
        routines() = {fake_count, fake_router, fake_clock, fake_repeat, fake_dut,
                      fake_sequence, fake_mode, fake_tests, fake_run, fake_completed,
                      fake_interrupt};
        set_datalog_observer(&log);
    }
    ~StartUp() override { set_datalog_observer(nullptr); }
    static std::string calls() {
        std::string s;
        for (const auto& c : g.calls) s += (s.empty() ? "" : " ") + c;
        return s;
    }
    LogCalls log;
};

TEST_F(StartUp, StateTransitions) {
    struct Case {
        const char* name;
        int16_t test_mode;
        std::deque<bool> done, end;
        std::deque<int16_t> completed;
        const char* calls;
    } cases[] = {
        {"full run", 0, {false}, {false}, {}, "dut seq mode tests run completed"},
        {"select loops back to the test choice", 2, {false, true}, {false}, {},
         "dut seq mode tests run tests completed"},
        {"select ended from the what-next menu", 2, {false}, {true}, {},
         "dut seq mode tests run completed"},
        {"nothing to run", 1, {true}, {}, {}, "dut seq mode tests completed"},
        {"re-run the sequence", 0, {}, {}, {2, 6},
         "dut seq mode tests run completed mode tests run completed"},
        {"new sequence", 0, {}, {}, {1, 6},
         "dut seq mode tests run completed seq mode tests run completed"},
        {"new device", 0, {}, {}, {0, 6},
         "dut seq mode tests run completed dut seq mode tests run completed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g = Plan{};
        reset_globals();
        g.test_mode = c.test_mode;
        g.done = c.done;
        g.end = c.end;
        g.completed = c.completed;
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(calls(), c.calls);
    }
}

TEST_F(StartUp, FailedStateShowsTheErrorAndAsksTheInterruptMenu) {
    g.fail_sequence = 1;
    g.interrupt = {STATE_SELECT_SEQUENCE};
    keys().add(plat::keys::RETURN);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(calls(), "dut seq interrupt(3) seq mode tests run completed");
    const int box = first_screen_with("MOSK ERROR-> NO SEQUENCE HERE");
    ASSERT_GE(box, 0);
    EXPECT_NE(screens()[box].find("MOSK SYSTEM ERROR"), std::string::npos);
}

TEST_F(StartUp, BreakKeyInAStateRoutineLandsInTheInterruptMenu) {
    g.dut_waits = true;
    g.interrupt = {STATE_LEAVE};
    keys().add(plat::keys::F2);
    EXPECT_EQ(run(), 0);
    // Nothing of the state routine goes on after the break.
    EXPECT_EQ(calls(), "dut interrupt(2)");
    EXPECT_TRUE(g.break_keys_on_in_interrupt);
    EXPECT_TRUE(g.console_tidy_in_interrupt);
    EXPECT_EQ(g.depth_in_dut, 0);
    // terminate closes the log with "operator interrupt".
    ASSERT_GE(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[log.seen.size() - 2], "logtf 2");
    EXPECT_EQ(log.seen.back(), "logsf 2");
}

TEST_F(StartUp, BreakReleasesBothBusesAndTheEndTakesThemOffLine) {
    sim::Station station;
    station.add_board(sim::Layout::PCII, 87, 1, 0);
    station.add_board(sim::Layout::PCIIA, 0, 1, 1);
    std::vector<std::string> bus;
    station.trace().set_sink([&](std::string_view line) { bus.emplace_back(line); });
    plat::PortSpace* before = plat::use_ports(&station);
    env("GPIB0", "PC2 1 5 87");
    g.dut_waits = true;
    keys().add(plat::keys::F2);
    EXPECT_EQ(run(), 0);
    plat::use_ports(before);

    // Each event in this order somewhere in the trace.
    const char* want[] = {"gpib0 ATN 5F UNT", "gpib0 ATN 3F UNL", "gpib1 ATN 5F UNT",
                          "gpib1 ATN 3F UNL", "gpib0 REN off", "gpib1 REN off"};
    size_t at = 0;
    for (const char* w : want) {
        while (at < bus.size() && bus[at].find(w) == std::string::npos) ++at;
        EXPECT_LT(at, bus.size()) << "missing or out of order: " << w;
    }
}

TEST_F(StartUp, SignalsRestartThroughTheirHandlers) {
    struct Case {
        int signal;
        bool system_interrupt;
    } cases[] = {{SIGINT, false}, {SIGTERM, true}, {SIGQUIT, true}, {SIGUSR1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        g = Plan{};
        reset_globals();
        log.seen.clear();
        keys().screens.clear();
        g.raise_in_dut = c.signal;
        g.dut_waits = true;
        if (c.system_interrupt) keys().add(plat::keys::RETURN);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(calls(), "dut interrupt(2)");
        // The user file open when the signal came was closed.
        EXPECT_TRUE(g.files_free_in_interrupt);
        const std::string number = "SIGNAL NUMBER-> " + std::to_string(c.signal);
        EXPECT_EQ(saw(number), c.system_interrupt);
        EXPECT_EQ(saw("SYSTEM INTERRUPT"), c.system_interrupt);
        const bool logged = !log.seen.empty() && log.seen[0] == "logtf 4" &&
                            log.seen.size() > 1 && log.seen[1] == "logsf 4";
        EXPECT_EQ(logged, c.system_interrupt);
    }
}

TEST_F(StartUp, HangUpLogsAndEndsWithoutAsking) {
    g.raise_in_dut = SIGHUP;
    g.dut_waits = true;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(calls(), "dut");
    ASSERT_GE(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[0], "logtf 4");
    EXPECT_EQ(log.seen[1], "logsf 4");
    EXPECT_EQ(log.seen.back(), "logsf 4");
}

TEST_F(StartUp, BreaksAreHeldOffUntilTheRestartPoint) {
    EXPECT_EQ(run(), 0);
    EXPECT_GT(g.depth_in_count, 0);
    EXPECT_EQ(calls(), "dut seq mode tests run completed");
}

TEST_F(StartUp, NoDeviceTypesEndsTheProgram) {
    g.device_types = 0;
    keys().add(plat::keys::RETURN);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw("MOSK ERROR-> NO DUTS EITHER IN dutlist FILE OR IN DutList STRUCTURE"));
    EXPECT_EQ(calls(), "");
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[0], "logtf 3");
    EXPECT_EQ(log.seen[1], "logsf 3");
}

TEST_F(StartUp, DataLogRootFromTheArgument) {
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(g_datalog_root, "\\kovmosk\\");
    reset_globals();
    EXPECT_EQ(run({"d"}), 0);
    EXPECT_EQ(g_datalog_root, "d:\\");
    reset_globals();
    EXPECT_EQ(run({"E:\\LOGS", "ignored"}), 0);
    EXPECT_EQ(g_datalog_root, "E:\\");
}

TEST_F(StartUp, StationFilesAsTheyShip) {
    station_files();
    env("MOSKSTATION", "bench");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(g_run.station_number, 1);
    EXPECT_EQ(g_run.info[INFO_STATION_SERIAL], "TS540-0001");
    for (int i = INFO_CAL_LINE_1; i < INFO_CAL_LINE_1 + 4; ++i) EXPECT_FALSE(g_run.info[i].empty());
    EXPECT_EQ(g_run.appl_revision, "1.0");
    EXPECT_NE(g.dut_screen.find("STATION  : bench"), std::string::npos);
    EXPECT_NE(g.dut_screen.find("USER NAME: TESTER"), std::string::npos);
}

TEST_F(StartUp, OperatorName) {
    struct Case {
        const char* name;
        const char* user;  // nullptr: not set
        const char* typed;
        const char* want;
    } cases[] = {
        {"from USER, in capitals", "joe q", "", "JOE Q"},
        // A ";" or a double quote would break the data log: taken out, and the
        // warning box waits for RETURN.
        {"from USER, made safe for the data log", "jo\"e;\tq", "\n", "JOEQ"},
        {"typed double quote refused at the key", nullptr, "o\"k\n", "OK"},
        {"USER set but empty", "", "", ""},
        {"typed in small letters", nullptr, "tech\n", "TECH"},
        {"ten characters", nullptr, "abcdefghij\n", "ABCDEFGHIJ"},
        {"eleven refused", nullptr, "abcdefghijk\nok\n", "OK"},
        {"leading blanks count", nullptr, "  abcdefghi\nlab 2\n", "LAB 2"},
        {"empty and blank refused", nullptr, "\n   \nann\n", "ANN"},
        {"semicolon and control characters refused at the key", nullptr, "op;e\tr\n", "OPER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g = Plan{};
        reset_globals();
        keys().clear();
        keys().screens.clear();
        if (c.user) env("USER", c.user);
        else unenv("USER");
        keys().text(c.typed);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(g_run.operator_name, c.want);
        EXPECT_EQ(keys().remaining(), 0u);
        EXPECT_EQ(saw("Enter your name or that of your organization."), c.user == nullptr);
        EXPECT_NE(g.dut_screen.find("USER NAME: " + std::string(c.want)), std::string::npos);
    }
}

TEST_F(StartUp, BreakDuringTheNameQuestionAsksItAgain) {
    unenv("USER");
    g.interrupt = {STATE_SELECT_DUT};
    keys().text("an").add(plat::keys::F2).text("bo\n");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(g_run.operator_name, "BO");
    EXPECT_EQ(calls(), "interrupt(2) dut seq mode tests run completed");
}

}  // namespace
