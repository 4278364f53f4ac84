// The operator's walk through the executive's states: device type, sequence,
// run mode and loop criteria, test selection, the run with its
// what-next menu, the sequence-completed menu and the interrupt menu. The
// whole executive runs on the in-memory screen with scripted keys; the test
// procedures, the unit's hooks and the data log are this file's own, so the
// moments at which the executive calls them can be checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_sel_dut.h"
#include "executive/states.h"
#include "platform/brk.h"
#include "platform/keyboard.h"
#include "platform/wkit.h"
#include "procedures/func_list.h"
#include "tests/scenario.h"

namespace {

using namespace mosk_test;
namespace K = plat::keys;

// Two sequences over five tests, bound to the first five catalogue entries.
const char kControl540[] = R"(# test control file
CONTROL (
  IDENTIFY ( NAME "VDX540.CON" VERSION "$Revision: 2.3 $" )
  SEQUENCE = CAL ( t1 = cvr_calibration, t2 = lf_cal, t3 = dc_balances,
                   t4 = dc_gains, t5 = offset_accuracy )
  SEQUENCE = pv ( t4 = dc_gains, t5 = offset_accuracy )
  TEST = t1 ( ) TEST = t2 ( ) TEST = t3 ( ) TEST = t4 ( ) TEST = t5 ( )
)
)";
// A device with a single sequence.
const char kControl520[] = R"(CONTROL (
  IDENTIFY ( VERSION "$Revision: 1.1 $" )
  SEQUENCE = QUICK ( t1 = cvr_calibration, t2 = lf_cal )
  TEST = t1 ( ) TEST = t2 ( )
)
)";

enum Act { PASS, FAIL, BREAK, SIGNAL, NO_REVISION, FAIL_BEFORE_REVISION };

class SequenceRun : public Scenario, public DataLogObserver {
protected:
    SequenceRun() {
        active_ = this;
        reset_sequence_state();
        for (int i = 0; i < kTests; ++i) saved_[i] = FuncList[i].entry;
        FuncList[0].entry = &proc<0>;
        FuncList[1].entry = &proc<1>;
        FuncList[2].entry = &proc<2>;
        FuncList[3].entry = &proc<3>;
        FuncList[4].entry = &proc<4>;

        DeviceHooks& h = device_hooks();
        h.setup_dut = [] { return active_->hook("setup_dut", active_->setup_result); };
        h.get_sn = [] {
            g_run.dut_serial = active_->serial;
            return active_->hook("get_sn", 0);
        };
        h.seq_start = [] {
            active_->start_loops.push_back(head_value(3));
            return active_->hook("seq_start", 0);
        };
        h.seq_end = [](int16_t code) {
            const int rc = active_->hook("seq_end " + std::to_string(code), 0);
            if (active_->break_in_seq_end) {
                // The interrupt key at a question of the unit's end hook
                // (the NV RAM switch).
                active_->break_in_seq_end = false;
                plat::kbd_event(K::F2);
                plat::break_check();
            }
            return rc;
        };
        h.init_instr = [] {
            if (active_->instr_result != 0) post_error("DRIVER ERROR-> BENCH SWITCHED OFF");
            return active_->hook("init_instr", active_->instr_result);
        };
        h.dut_init = [] { return active_->hook("dut_init", 0); };
        set_datalog_observer(this);

        routines().read_r_config = []() -> int16_t { return 0; };
        routines().check_pc_clock = [] { return 0; };
        routines().select_dut = [] { return active_->state(0, select_dut); };
        routines().select_sequence = [] { return active_->state(1, select_sequence); };
        routines().select_mode = [] { return active_->state(2, select_mode); };
        routines().select_tests = [](bool* done) {
            active_->note("state 3");
            return select_tests(done);
        };
        routines().run_tests = [](bool* end) {
            active_->note("state 4");
            return run_tests(end);
        };
        routines().completed_menu = [] {
            active_->note("state 5");
            return completed_menu();
        };
        routines().interrupt_menu = [](int16_t code) {
            active_->note("interrupt " + std::to_string(code));
            int16_t next = interrupt_menu(code);
            active_->note("-> " + std::to_string(next));
            return next;
        };

        file("dutlist", "# station devices\nVDX540 scope\n");
        file("VDX540.CON", kControl540);
    }

    ~SequenceRun() override {
        for (int i = 0; i < kTests; ++i) FuncList[i].entry = saved_[i];
        restore_device_hooks();
        set_datalog_observer(nullptr);
        reset_sequence_state();
        active_ = nullptr;
    }

    void two_devices() {
        file("dutlist", "VDX540\nVDX520\n");
        file("VDX520.CON", kControl520);
        file("VDX520.idx", "# the VDX520 has no help topics of its own\n");
    }

    void call(std::string_view op, std::string_view arg) override {
        if (op != "logsh" && op != "logth" && op != "logtf" && op != "logsf") return;
        std::string e(op);
        if (!arg.empty()) e += " " + std::string(arg);
        if (op == "logsf") logsf_modes.push_back(LogMode);
        note(e);
    }

    void note(const std::string& e) { events.push_back(e); }
    int hook(const std::string& name, int result) {
        note(name);
        return result;
    }
    int state(int n, int (*routine)()) {
        note("state " + std::to_string(n));
        return routine();
    }

    int16_t run_test(int index) {
        const std::string name = "t" + std::to_string(index + 1);
        note("run " + name);
        if (runs().size() > 200) {
            ADD_FAILURE() << "the run does not end";
            throw KeysEnded{};
        }
        loops.push_back(head_value(3));
        lists.push_back(head_value(6));
        Act act = PASS;
        if (auto& q = script[name]; !q.empty()) {
            act = q.front();
            q.pop_front();
        }
        if (act != NO_REVISION && act != FAIL_BEFORE_REVISION) data_header("$Revision: 1.2 $");
        switch (act) {
        case FAIL_BEFORE_REVISION:
            post_error("TEST ERROR->(" + name + ") PROCEDURE IS NOT BUILT YET");
            return -1;
        case FAIL: post_error("TEST FAILED 1 STEPS , " + name); return -1;
        case SIGNAL:
            // Another signal (kill -USR1) while the test runs.
            plat::break_raise(SIGUSR1);
            plat::break_check();
            ADD_FAILURE() << "the signal did not break into " << name;
            return -1;
        case BREAK:
            // The operator presses the interrupt key while the test runs.
            plat::kbd_event(help_key_for_break ? K::F1 : K::F2);
            plat::break_check();
            ADD_FAILURE() << "the interrupt key did not break into " << name;
            return -1;
        default: return 0;
        }
    }

    template <int I>
    static int16_t proc() {
        return active_->run_test(I);
    }

    // The value shown in a status header field.
    static std::string head_value(int field) {
        const int row = 1 + field % 4;
        const int col = (field < 4 ? 3 : 41) + 11;
        std::string s = plat::wk::text_at(row, col, 25);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }

    // The events that match `prefix` (all when empty), in order.
    std::vector<std::string> only(const std::vector<std::string>& prefixes) const {
        std::vector<std::string> out;
        for (const auto& e : events)
            for (const auto& p : prefixes)
                if (e.rfind(p, 0) == 0) {
                    out.push_back(e);
                    break;
                }
        return out;
    }
    std::vector<std::string> runs() const { return only({"run "}); }
    std::vector<std::string> states() const { return only({"state "}); }

    // Text typed at a menu.
    void choose(int n) { keys().text(std::to_string(n) + "\n"); }

    static constexpr int kTests = 5;
    static inline SequenceRun* active_ = nullptr;
    ProcedureEntry saved_[kTests] = {};

public:
    std::vector<std::string> events;
    std::vector<std::string> loops;
    std::vector<std::string> lists;        // TEST LIST while each test runs
    std::vector<std::string> start_loops;  // LOOPING when the sequence starts
    std::vector<int16_t> logsf_modes;
    std::map<std::string, std::deque<Act>> script;
    int setup_result = 0;
    int instr_result = 0;
    bool help_key_for_break = false;  // a test is broken into with HELP, not INTERRUPT
    bool break_in_seq_end = false;    // the next seq_end is broken into
    std::string serial = "B012345";
};

using V = std::vector<std::string>;

TEST_F(SequenceRun, FullSequenceRunsEveryTestOnceWithLogAndHooksInOrder) {
    choose(1);  // sequence CAL
    choose(1);  // RUN FULL SEQUENCE
    choose(1);  // LEAVE <GOOD BYE>
    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(saw("PLEASE SELECT SEQUENCE TO EXECUTE"));
    EXPECT_FALSE(saw("PLEASE SELECT DEVICE UNDER TEST (DUT)"));  // one device type
    EXPECT_TRUE(saw("1.CAL"));
    EXPECT_TRUE(saw("2.PV"));  // sequence labels in capitals
    EXPECT_TRUE(saw("SEQUENCE COMPLETED"));
    EXPECT_EQ(lists, V(5, "FULL SEQUENCE"));
    EXPECT_TRUE(saw("SERIAL # : B012345"));
    EXPECT_EQ(g_run.sequence_display, "VDX540.CAL");
    EXPECT_EQ(g_run.sequence_revision, "2.3");

    V expected = {"state 0",   "state 1", "setup_dut", "get_sn", "state 2",
                  "seq_start", "logsh",   "state 3",   "state 4"};
    for (int t = 1; t <= 5; ++t) {
        const std::string n = "t" + std::to_string(t);
        for (const char* e : {"init_instr", "dut_init"}) expected.push_back(e);
        expected.push_back("logth " + n);
        expected.push_back("run " + n);
        expected.push_back("logtf 1");
    }
    for (const char* e : {"init_instr", "dut_init", "state 5", "logsf 1", "seq_end 1",
                          // terminate after LEAVE; the sequence is closed already
                          "logtf 2", "logsf 2"})
        expected.push_back(e);
    EXPECT_EQ(events, expected);
    // A plain run (one pass, ask on failure) shows no LOOPING text.
    EXPECT_EQ(loops, V(5, ""));
}

TEST_F(SequenceRun, PartialAndSelectedTestLists) {
    choose(1);
    choose(2);                // RUN PARTIAL SEQUENCE
    choose(3);                // from t3
    choose(2);                // RE-RUN SEQUENCE
    choose(2);                // PARTIAL again
    choose(5);                // only t5
    choose(2);                // RE-RUN SEQUENCE
    choose(3);                // SELECT TEST(S)
    keys().text("C5-3,1\n");  // C: the list typed so far is cleared
    keys().add('Q');          // CANCEL, END SEQ.: nothing more to run
    choose(1);                // LEAVE
    EXPECT_EQ(run(), 0);

    EXPECT_EQ(runs(),
              (V{"run t3", "run t4", "run t5", "run t5", "run t5", "run t4", "run t3", "run t1"}));
    EXPECT_TRUE(saw("SELECT FIRST TEST IN SEQUENCE"));
    EXPECT_TRUE(saw("SPECIFY TEST(S) TO BE RUN"));
    EXPECT_EQ(lists, (V{"3-5", "3-5", "3-5", "5", "5-3,1", "5-3,1", "5-3,1", "5-3,1"}));
    // In SELECT mode the run goes back to the list entry; the sequence ends
    // only when the operator cancels it.
    EXPECT_EQ(states(), (V{"state 0", "state 1", "state 2", "state 3", "state 4", "state 5",
                           "state 2", "state 3", "state 4", "state 5", "state 2", "state 3",
                           "state 4", "state 3", "state 5"}));
    EXPECT_EQ(only({"logsf"}), (V{"logsf 1", "logsf 1", "logsf 1", "logsf 2"}));
}

TEST_F(SequenceRun, LoopCountsActionsAndConditions) {
    script["t2"] = {FAIL};  // fails in the first pass only
    choose(1);
    keys().text("1*3C\n");  // FULL, three passes, continue whatever happens
    choose(2);              // RE-RUN SEQUENCE
    keys().then([this] { script["t3"] = {PASS, FAIL}; });
    keys().text("1*X\n");  // FULL, endless, abort on a failure
    choose(1);
    EXPECT_EQ(run(), 0);

    // Three passes; t2 failed once and the sequence is a failure.
    V first(loops.begin(), loops.begin() + 15);
    for (int pass = 1; pass <= 3; ++pass)
        for (int t = 0; t < 5; ++t)
            EXPECT_EQ(first[(pass - 1) * 5 + t], std::to_string(pass) + " OF 3");
    EXPECT_FALSE(saw("APPLICATION TEST RETURNED ERROR"));  // CONTINUE shows no box

    // The endless loop stops at the first failure, in its second pass.
    V second(loops.begin() + 15, loops.end());
    EXPECT_EQ(second,
              (V{"1 OF INF. , ABORT ON ...", "1 OF INF. , ABORT ON ...", "1 OF INF. , ABORT ON ...",
                 "1 OF INF. , ABORT ON ...", "1 OF INF. , ABORT ON ...", "2 OF INF. , ABORT ON ...",
                 "2 OF INF. , ABORT ON ...", "2 OF INF. , ABORT ON ..."}));
    EXPECT_EQ(start_loops, (V{"3", "INFINITE, ABORT ON FAIL"}));
    EXPECT_EQ(runs().size(), 15u + 8u);
    EXPECT_EQ(only({"logsf"}), (V{"logsf 5", "logsf 5", "logsf 2"}));
    // The aborted test is logged as failed and every instrument is reset.
    auto tail = V(events.end() - 9, events.end());
    EXPECT_EQ(tail, (V{"run t3", "logtf 0", "init_instr", "dut_init", "state 5", "logsf 5",
                       "seq_end 5", "logtf 2", "logsf 2"}));
}

TEST_F(SequenceRun, LoopThatAsksOnAPassAndAbortsOnAPass) {
    script["t5"] = {FAIL};
    choose(2);               // PV: t4, t5
    keys().text("1*2P?\n");  // two passes, ask when a test passes
    keys().text("\n");       // t4 passed: RUN NEXT TEST
    keys().text("\n");       // t5 failed: not the condition, only the error box
    choose(1);               // pass 2, t4 passed: RE-RUN TEST
    choose(3);               // t4 again: ABORT SEQUENCE
    choose(2);               // RE-RUN SEQUENCE
    keys().text("1*XP\n");   // endless, abort at the first test that passes
    choose(1);               // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(start_loops, (V{"2, ASK ON PASS", "INFINITE, ABORT ON PASS"}));
    EXPECT_EQ(loops, (V{"1 OF 2, ASK ON PASS", "1 OF 2, ASK ON PASS", "2 OF 2, ASK ON PASS",
                        "2 OF 2, ASK ON PASS", "1 OF INF. , ABORT ON ..."}));
    EXPECT_EQ(runs(), (V{"run t4", "run t5", "run t4", "run t4", "run t4"}));
    EXPECT_TRUE(saw("WHAT DO YOU WANT TO DO NEXT?"));
    EXPECT_TRUE(saw("APPLICATION TEST RETURNED ERROR"));
    // t5 failed in the first run; the second ends at once with a pass.
    EXPECT_EQ(only({"logsf"}), (V{"logsf 5", "logsf 1", "logsf 2"}));
}

TEST_F(SequenceRun, WhatNextMenuReRunsRunsNextOrAborts) {
    script["t1"] = {FAIL, FAIL};
    script["t2"] = {FAIL};
    choose(1);
    choose(1);          // FULL; MOSKFAIL ASK
    keys().text("\n");  // APPLICATION TEST RETURNED ERROR
    choose(1);          // RE-RUN TEST
    keys().text("\n");  // the box again
    keys().text("\n");  // RUN NEXT TEST (the default)
    keys().text("\n");  // t2 failed: the box
    choose(3);          // ABORT SEQUENCE
    choose(1);          // LEAVE
    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(saw("APPLICATION TEST RETURNED ERROR"));
    EXPECT_TRUE(saw("TEST FAILED 1 STEPS , t1"));
    EXPECT_TRUE(saw("WHAT DO YOU WANT TO DO NEXT?"));
    EXPECT_EQ(runs(), (V{"run t1", "run t1", "run t2"}));
    // The re-run closes nothing: the test record stays open for it.
    EXPECT_EQ(only({"logth", "logtf", "logsf", "run"}),
              (V{"logth t1", "run t1", "logth t1", "run t1", "logtf 0", "logth t2", "run t2",
                 "logtf 0", "logsf 5", "logtf 2", "logsf 2"}));
}

TEST_F(SequenceRun, AbortFromASelectedListEndsTheSequenceInsteadOfAskingForAList) {
    script["t1"] = {FAIL};
    choose(1);
    choose(3);  // SELECT TEST(S)
    keys().text("C1,2\n");
    keys().text("\n");  // APPLICATION TEST RETURNED ERROR
    choose(3);          // ABORT SEQUENCE
    choose(1);          // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(runs(), V{"run t1"});
    EXPECT_EQ(states(), (V{"state 0", "state 1", "state 2", "state 3", "state 4", "state 5"}));
    EXPECT_EQ(only({"logsf"}), (V{"logsf 5", "logsf 2"}));
}

// MOSKFAIL is the action of a plain run: a failed test asks, goes on, or
// ends the sequence, and the LOOPING field stays empty in every case.
struct FailModeCase {
    const char* moskfail;
    std::vector<std::string> runs;
    bool asked;
};
void PrintTo(const FailModeCase& c, std::ostream* os) { *os << c.moskfail; }

class FailModes : public SequenceRun, public ::testing::WithParamInterface<FailModeCase> {};

TEST_P(FailModes, DecideWhatAFailedTestDoes) {
    const FailModeCase& c = GetParam();
    env("MOSKFAIL", c.moskfail);
    script["t2"] = {FAIL};
    choose(1);
    choose(1);                                   // FULL, no loop criteria
    if (c.asked) keys().text("\n").text("\n");  // the error box, RUN NEXT TEST
    choose(1);                                   // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(runs(), c.runs);
    EXPECT_EQ(saw("WHAT DO YOU WANT TO DO NEXT?"), c.asked);
    EXPECT_EQ(saw("APPLICATION TEST RETURNED ERROR"), c.asked);
    EXPECT_EQ(loops, V(c.runs.size(), ""));
    EXPECT_EQ(only({"logtf 0"}), V{"logtf 0"});  // t2, whatever follows
    EXPECT_EQ(only({"logsf"}), (V{"logsf 5", "logsf 2"}));
}

INSTANTIATE_TEST_SUITE_P(
    Moskfail, FailModes,
    ::testing::Values(FailModeCase{"ASK", {"run t1", "run t2", "run t3", "run t4", "run t5"}, true},
                      FailModeCase{"CONTINUE",
                                   {"run t1", "run t2", "run t3", "run t4", "run t5"},
                                   false},
                      FailModeCase{"ABORT", {"run t1", "run t2"}, false}),
    [](const ::testing::TestParamInfo<FailModeCase>& info) {
        return std::string(info.param.moskfail);
    });

TEST_F(SequenceRun, TestWithoutRevisionIsLoggedAsFailed) {
    script["t4"] = {NO_REVISION};
    choose(1);
    keys().text("1*1C\n");  // one pass, continue: no question
    choose(1);
    EXPECT_EQ(run(), 0);
    auto it = std::find(events.begin(), events.end(), "run t4");
    ASSERT_NE(it, events.end());
    EXPECT_EQ(*(it + 1), "logtf 0");
    EXPECT_EQ(only({"logsf"}), (V{"logsf 5", "logsf 2"}));
}

// A procedure that fails before it registers its revision keeps its own
// message: the technician sees why, not the missing revision.
TEST_F(SequenceRun, TestFailingBeforeItsRevisionShowsItsOwnMessage) {
    script["t1"] = {FAIL_BEFORE_REVISION};
    choose(1);
    choose(1);          // FULL; MOSKFAIL ASK
    keys().text("\n");  // APPLICATION TEST RETURNED ERROR
    choose(3);          // ABORT SEQUENCE
    choose(1);          // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw("APPLICATION TEST RETURNED ERROR"));
    EXPECT_TRUE(saw("TEST ERROR->(t1) PROCEDURE IS NOT BUILT YET"));
    EXPECT_FALSE(saw("LOG ERROR-> NO TEST REVISION NUMBER"));
    auto it = std::find(events.begin(), events.end(), "run t1");
    ASSERT_NE(it, events.end());
    EXPECT_EQ(*(it + 1), "logtf 0");
}

TEST_F(SequenceRun, TestAnotherSkipsTheMenusButNotTheUnitSetUp) {
    two_devices();
    choose(1);  // VDX540
    choose(1);  // CAL
    choose(1);  // FULL
    choose(3);  // TEST ANOTHER VDX540
    choose(1);  // FULL
    choose(5);  // SELECT NEW SEQUENCE
    choose(2);  // PV
    choose(1);
    choose(4);  // SELECT NEW DEVICE
    choose(2);  // VDX520: one sequence, no menu
    choose(1);
    choose(1);  // LEAVE: VDX520 has one sequence, no SELECT NEW SEQUENCE
    serial = "J0123456";
    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(saw("4. SELECT NEW DEVICE"));
    EXPECT_TRUE(saw("5. SELECT NEW SEQUENCE"));
    EXPECT_TRUE(saw("3. TEST ANOTHER VDX540"));
    EXPECT_TRUE(saw("3. TEST ANOTHER VDX520"));
    EXPECT_EQ(first_screen_with("PLEASE SELECT DEVICE UNDER TEST (DUT)"), 0);
    EXPECT_EQ(only({"state 0", "state 1", "setup_dut", "get_sn", "state 2"}),
              (V{"state 0", "state 1", "setup_dut", "get_sn", "state 2",     // first unit
                 "state 0", "state 1", "setup_dut", "get_sn", "state 2",     // TEST ANOTHER
                 "state 1", "setup_dut", "get_sn", "state 2",                // new sequence
                 "state 0", "state 1", "setup_dut", "get_sn", "state 2"}));  // new device
    EXPECT_EQ(runs(), (V{"run t1", "run t2", "run t3", "run t4", "run t5", "run t1", "run t2",
                         "run t3", "run t4", "run t5", "run t4", "run t5", "run t1", "run t2"}));
    EXPECT_EQ(g_run.dut_name, "VDX520");
    EXPECT_EQ(g_run.sequence_display, "VDX520.QUICK");
    // The sequence menu was shown twice (first unit, SELECT NEW SEQUENCE).
    int menus = 0;
    for (size_t i = 0; i < screens().size(); ++i)
        if (screens()[i].find("PLEASE SELECT SEQUENCE TO EXECUTE") != std::string::npos &&
            (i == 0 || screens()[i - 1].find("PLEASE SELECT SEQUENCE") == std::string::npos))
            ++menus;
    EXPECT_EQ(menus, 2);
}

TEST_F(SequenceRun, UndefinedSerialNumberIsWarnedAndTheRunGoesOn) {
    // Without a serial number there is no data-log file to name; the run goes
    // on unlogged.
    env("MOSKLOG", "OFF");
    serial.clear();
    choose(1);
    keys().text("\n");  // the warning
    choose(1);
    choose(1);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw("WARNING-> INSTRUMENT SERIAL NUMBER IS UNDEFINED"));
    EXPECT_EQ(runs().size(), 5u);
}

TEST_F(SequenceRun, FunctionNameMustMatchTheCatalogueExactly) {
    file("VDX540.CON", R"(CONTROL ( IDENTIFY ( VERSION "$Revision: 1.1 $" )
      SEQUENCE = CAL ( t1 = cvr_calibration, t4 = DC_GAINS ) TEST = t1 ( ) TEST = t4 ( ) ))");
    keys().text("\n");  // the system error
    choose(4);          // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw("MOSK ERROR-> NO FUNCTION FOR (DC_GAINS) INSIDE THE FuncList"));
    EXPECT_TRUE(saw("THESE ARE THE INTERRUPT SELECTIONS:"));
    EXPECT_TRUE(only({"setup_dut"}).empty());
}

TEST_F(SequenceRun, SequenceWithoutRevisionEndsTheProgram) {
    file("VDX540.CON", R"(CONTROL ( IDENTIFY ( NAME "VDX540.CON" )
      SEQUENCE = CAL ( t1 = cvr_calibration ) TEST = t1 ( ) ))");
    keys().text("\n");  // the box; then the program ends without another question
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw("MOSK ERROR-> CAN'T FIND SEQUENCE VERSIONNUMBER"));
    EXPECT_TRUE(g_run.sequence_revision.empty());
    EXPECT_TRUE(only({"setup_dut"}).empty());
    EXPECT_EQ(only({"logtf", "logsf"}), (V{"logtf 3", "logsf 3"}));
}

TEST_F(SequenceRun, BuiltInDeviceTableWhenThereIsNoDutlist) {
    std::filesystem::remove(drives.host("KOVMOSK/FILES/dutlist"));
    file("VDX999.idx", "# no help topics of its own\n");
    SequenceRecord seq;
    seq.name = "BENCH";
    seq.display = "VDX999.BENCH";
    seq.revision = "static const char rcs[] = \"$Revision: 3.1 $\";";
    seq.tests = {TestEntry{"b1", &proc<1>}, TestEntry{"b2", &proc<3>}, TestEntry{"", nullptr},
                 TestEntry{"never", &proc<4>}};
    DeviceRecord dut;
    dut.name = "VDX999";
    dut.nseq = 1;
    dut.seq[0] = &seq;
    DutList = {dut, DeviceRecord{}};
    choose(1);  // FULL
    choose(1);  // LEAVE
    const int status = run();
    DutList = {DeviceRecord{}};
    EXPECT_EQ(status, 0);
    // The only device and its only sequence are taken without menus, the
    // device has no control file, and the table's entries run directly.
    EXPECT_EQ(g_run.dut_name, "VDX999");
    EXPECT_EQ(g_run.sequence_revision, "3.1");
    EXPECT_EQ(g_run.sequence_display, "VDX999.BENCH");
    EXPECT_EQ(runs(), (V{"run t2", "run t4"}));
    EXPECT_EQ(only({"logth"}), (V{"logth b1", "logth b2"}));
    EXPECT_FALSE(saw("PLEASE SELECT"));
}

TEST_F(SequenceRun, ControlFileIsReadAgainForAnotherDeviceOrWhenEdited) {
    two_devices();
    choose(1);          // VDX540: its control file is read
    keys().add(K::F2);  // at the sequence menu
    choose(2);          // BACK UP <ONE MENU>
    choose(1);          // VDX540 again, unchanged
    keys().add(K::F2);  // at the sequence menu
    keys().then([this] { file("VDX540.CON", "CONTROL ( broken"); });
    choose(2);          // BACK UP <ONE MENU>
    choose(1);          // VDX540 again, edited since: read again, and broken
    keys().text("\n");  // the system error
    choose(3);          // BACK UP <TOP MENU>
    choose(2);          // VDX520
    keys().add(K::F2);  // at its mode menu
    choose(3);
    choose(1);          // VDX540 after another device: read again, still broken
    keys().text("\n");  // the system error
    choose(3);          // BACK UP <TOP MENU>
    choose(1);          // the failed device is tried again, not taken as open
    keys().text("\n");
    choose(4);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw("CONTROL ERROR->"));
    EXPECT_EQ(only({"interrupt", "state 0", "state 1", "state 2"}),
              (V{"state 0", "state 1", "interrupt 2", "state 0", "state 1", "interrupt 2", "state 0",
                 "interrupt 3", "state 0", "state 1", "state 2", "interrupt 2", "state 0",
                 "interrupt 3", "state 0", "interrupt 3"}));
}

TEST_F(SequenceRun, ControlFileEditedWhileTheMenuShowsIsReadAsItIsNow) {
    // Lines added at the top move every block of the file.
    keys().then([this] { file("VDX540.CON", std::string("# two lines\n# added\n") + kControl540); });
    choose(1);  // CAL
    choose(1);  // FULL
    choose(1);  // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(saw("NOT FOUND"));
    EXPECT_EQ(runs().size(), 5u);
}

// ---- The interrupt menu ----

TEST_F(SequenceRun, HelpKeyAtAQuestionStaysThereAndDuringATestBreaksIn) {
    script["t2"] = {BREAK};
    help_key_for_break = true;
    choose(1);
    keys().add(K::F1);  // HELP at the mode menu: the viewer over it
    keys().add(K::F1);  // EXIT: the mode menu as it was
    choose(1);          // FULL
    keys().add(K::F1);  // HELP during t2 broke in: the viewer, EXIT, then the menu
    choose(1);          // RETURN <RE-RUN>
    choose(1);          // LEAVE
    EXPECT_EQ(run(), 0);
    // The mode menu was not left for help; the break during t2 was.
    EXPECT_EQ(only({"interrupt", "-> ", "state 2"}), (V{"state 2", "interrupt 2", "-> 4"}));
    EXPECT_TRUE(saw("HELP TOPIC: Sequence mode"));
    EXPECT_EQ(runs(), (V{"run t1", "run t2", "run t2", "run t3", "run t4", "run t5"}));
    EXPECT_TRUE(saw("THESE ARE THE INTERRUPT SELECTIONS:"));
}

// Every choice of the interrupt menu from every state. The operator presses
// the interrupt key in the state (in state 4 while the first test runs),
// chooses, and then leaves from wherever the choice led.
struct InterruptCase {
    int state;
    int choice;  // 1 RETURN, 2 BACK UP ONE, 3 BACK UP TOP, 4 LEAVE, 5 RE-DRAW, 6 SETTINGS, 7
                 // FORWARD
    int next;    // the state chosen; -1: the menu is asked again (then LEAVE), -2: LEAVE
};

class InterruptChoices : public SequenceRun, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(InterruptChoices, LeadToTheirState) {
    const InterruptCase c = GetParam();
    two_devices();
    // Reach the state.
    if (c.state >= 1) choose(1);  // VDX540
    if (c.state >= 2) choose(1);  // CAL
    if (c.state == 3) choose(2);  // PARTIAL: the first-test menu
    if (c.state >= 4) choose(1);  // FULL
    if (c.state == 4) script["t1"] = {BREAK};
    if (c.state != 4) keys().add(K::F2);
    // The choice, then the way out.
    choose(c.choice);
    if (c.choice == 6) keys().text("\n");                  // the settings screen
    if (c.state == 0 && c.choice == 2) keys().text("\n");  // NO PLACE TO BACK UP TO
    if (c.next >= 0) keys().add(K::F2);                    // interrupt the state chosen
    if (c.next != -2) choose(4);                           // LEAVE
    EXPECT_EQ(run(), 0);

    const V menu = only({"interrupt", "-> "});
    ASSERT_FALSE(menu.empty());
    EXPECT_EQ(menu[0], "interrupt 2");
    EXPECT_EQ(saw("7. FORWARD <NEXT TEST>"), c.state == 4);
    // LEAVE resets the bench and ends the program with the operator's code.
    EXPECT_EQ(only({"logsf"}).back(), "logsf 2");
    const auto last_menu = std::find_if(events.rbegin(), events.rend(), [](const std::string& e) {
        return e.rfind("interrupt", 0) == 0;
    });
    EXPECT_NE(std::find(events.rbegin(), last_menu, std::string("init_instr")), last_menu);
    int asked = 0;
    for (const auto& screen : screens())
        if (screen.find("THESE ARE THE INTERRUPT SELECTIONS:") != std::string::npos) ++asked;
    if (c.next < 0) {
        ASSERT_EQ(menu.size(), 1u);  // the program ended from this menu
        // Asked again: two key waits (number, RETURN) for each showing.
        EXPECT_EQ(asked, c.next == -1 ? 4 : 2);
        if (c.choice == 6) {
            EXPECT_TRUE(saw("CURRENT MOSK GLOBAL AND ENVIRONMENT VARIABLES"));
        }
        if (c.state == 0 && c.choice == 2) {
            EXPECT_TRUE(saw("NO PLACE TO BACK UP TO"));
        }
        return;
    }
    ASSERT_GE(menu.size(), 2u);
    EXPECT_EQ(menu[1], "-> " + std::to_string(c.next));
    auto after = std::find(events.begin(), events.end(), menu[1]);
    auto entered = std::find_if(after, events.end(),
                                [](const std::string& e) { return e.rfind("state ", 0) == 0; });
    ASSERT_NE(entered, events.end());
    EXPECT_EQ(*entered, "state " + std::to_string(c.next));
}

std::vector<InterruptCase> interrupt_cases() {
    // Where BACK UP <ONE MENU> leads from each state (state 4 in FULL mode);
    // from state 0 there is no place to back up to.
    const int back_one[] = {-1, 0, 1, 2, 2, 2};
    std::vector<InterruptCase> cases;
    for (int state = 0; state <= 5; ++state) {
        cases.push_back({state, 1, state});
        cases.push_back({state, 2, back_one[state]});
        cases.push_back({state, 3, 0});
        cases.push_back({state, 4, -2});
        cases.push_back({state, 5, -1});
        cases.push_back({state, 6, -1});
    }
    cases.push_back({4, 7, 4});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryState, InterruptChoices, ::testing::ValuesIn(interrupt_cases()),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) {
                             return "State" + std::to_string(info.param.state) + "Choice" +
                                    std::to_string(info.param.choice);
                         });

TEST_F(SequenceRun, ReturnReRunsTheInterruptedTestAndForwardSkipsIt) {
    script["t2"] = {BREAK};
    script["t4"] = {BREAK};
    choose(1);
    choose(1);
    choose(1);  // RETURN <RE-RUN>: t2 again
    choose(7);  // FORWARD <NEXT TEST>: t4 is left interrupted
    choose(1);  // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(runs(), (V{"run t1", "run t2", "run t2", "run t3", "run t4", "run t5"}));
    // Each interruption closes the test record with the operator's code; the
    // interrupted test makes the sequence an operator interrupt.
    EXPECT_EQ(only({"logth", "logtf", "logsf", "interrupt", "-> "}),
              (V{"logth t1", "logtf 1", "logth t2", "interrupt 2", "logtf 2", "-> 4", "logth t2",
                 "logtf 1", "logth t3", "logtf 1", "logth t4", "interrupt 2", "logtf 2", "-> 4",
                 "logth t5", "logtf 1", "logsf 2", "logtf 2", "logsf 2"}));
    EXPECT_EQ(only({"seq_end"}), V{"seq_end 2"});
}

TEST_F(SequenceRun, BackingUpFromARunClosesTheSequenceExceptToTheSelectList) {
    script["t1"] = {BREAK};
    script["t3"] = {BREAK};
    choose(1);
    choose(3);  // SELECT TEST(S)
    keys().text("C1,3\n");
    choose(2);          // t1 interrupted, BACK UP <ONE MENU>: the list entry, sequence open
    keys().text("\n");  // the same list again
    choose(3);          // t3 interrupted, BACK UP <TOP MENU>: the sequence is closed
    keys().add(K::F2);  // at the sequence menu
    choose(4);
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw("ENTER LIST: 1,3"));
    EXPECT_EQ(only({"interrupt", "-> ", "logsf", "seq_end", "state", "run"}),
              (V{"state 0", "state 1",     "state 2",     "state 3",     "state 4",
                 "run t1",  "interrupt 2", "-> 3",        "state 3",     "state 4",
                 "run t1",  "run t3",      "interrupt 2", "logsf 2",     "seq_end 2",
                 "-> 0",    "state 0",     "state 1",     "interrupt 2", "logsf 2"}));
}

// The interrupt menu closes the sequence on its way back, and the operator
// presses the interrupt key at the unit's end-of-sequence question: the
// menu comes again in the running state, but the sequence is closed in the
// data log, so going on means starting it anew.
TEST_F(SequenceRun, AnInterruptWhileTheMenuClosesTheSequenceStartsItAnew) {
    script["t2"] = {BREAK};
    break_in_seq_end = true;
    choose(1);
    choose(1);
    choose(2);  // t2 interrupted: BACK UP <ONE MENU> closes the sequence
    choose(1);  // interrupted in seq_end: RETURN <RE-RUN>
    choose(1);  // FULL
    choose(1);  // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(only({"interrupt", "-> ", "logsf", "seq_end", "state 2"}),
              (V{"state 2", "interrupt 2", "logsf 2", "seq_end 2", "interrupt 2", "logsf 2", "-> 2",
                 "state 2", "logsf 1", "seq_end 1", "logsf 2"}));
    EXPECT_EQ(runs(), (V{"run t1", "run t2", "run t1", "run t2", "run t3", "run t4", "run t5"}));
}

// A signal closes the test and the sequence in the data log before the
// menu: RETURN starts the sequence anew instead of running on unlogged.
TEST_F(SequenceRun, ReturnAfterASignalStartsTheSequenceAnew) {
    script["t2"] = {SIGNAL};
    choose(1);
    choose(1);
    keys().text("\n");  // SIGNAL NUMBER-> 10
    choose(1);          // RETURN <RE-RUN>
    choose(1);          // FULL
    choose(1);          // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw("SIGNAL NUMBER-> " + std::to_string(SIGUSR1)));
    EXPECT_FALSE(saw("CAN'T WRITE TO DATA LOG FILE"));
    EXPECT_EQ(only({"-> "}), V{"-> 2"});
    EXPECT_EQ(runs(), (V{"run t1", "run t2", "run t1", "run t2", "run t3", "run t4", "run t5"}));
}

TEST_F(SequenceRun, ChangedLogModeRestartsTheSequenceUnderTheOldMode) {
    script["t2"] = {BREAK};
    choose(1);
    choose(1);
    choose(6);          // DISPLAY / CHANGE CONTROL VARIABLES
    keys().add(K::F7);  // CHG CONTROL VARIABLES
    choose(6);          // MOSKLOG
    choose(3);          // OFF
    keys().text("\n");  // leave the settings screen
    choose(1);          // RETURN <RE-RUN>: the sequence starts anew
    choose(1);          // FULL
    choose(1);          // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw("SELECT THE NEW VALUE FOR MOSKLOG"));
    EXPECT_TRUE(saw("* MOSKLOG   : OFF"));
    EXPECT_EQ(only({"interrupt", "-> ", "logsf", "state 2", "seq_start"}),
              (V{"state 2", "seq_start", "interrupt 2", "logsf 2", "-> 2", "state 2", "seq_start",
                 "logsf 1", "logsf 2"}));
    // The interrupted sequence was closed under the mode it was opened with.
    EXPECT_EQ(logsf_modes, (std::vector<int16_t>{LOG_ON, LOG_OFF, LOG_OFF}));
    EXPECT_EQ(g_run.log_mode, LOG_OFF);
    EXPECT_EQ(runs(), (V{"run t1", "run t2", "run t1", "run t2", "run t3", "run t4", "run t5"}));
}

TEST_F(SequenceRun, SelectRunBacksUpToTheModeMenuAfterALogModeChange) {
    script["t1"] = {BREAK};
    choose(1);
    choose(3);  // SELECT TEST(S)
    keys().text("C1\n");
    choose(6);  // t1 interrupted: DISPLAY / CHANGE CONTROL VARIABLES
    keys().add(K::F7);
    choose(6);  // MOSKLOG
    choose(4);  // DEBUG
    keys().text("\n");
    choose(2);          // BACK UP <ONE MENU>: the sequence starts anew
    keys().add(K::F2);  // at the mode menu
    choose(4);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(only({"interrupt", "-> ", "logsf"}),
              (V{"interrupt 2", "logsf 2", "-> 2", "interrupt 2", "logsf 2"}));
    EXPECT_EQ(logsf_modes.front(), LOG_ON);
    EXPECT_EQ(LogMode, LOG_DEBUG);
}

TEST_F(SequenceRun, DeviceWithOneSequenceBacksUpToTheDeviceMenu) {
    two_devices();
    choose(2);  // VDX520: its only sequence is taken without a menu
    keys().add(K::F2);
    choose(2);  // BACK UP <ONE MENU> from state 2: state 1 has nothing to ask
    keys().add(K::F2);
    choose(4);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(only({"-> "}), V{"-> 0"});
    EXPECT_FALSE(saw("PLEASE SELECT SEQUENCE TO EXECUTE"));
}

TEST_F(SequenceRun, FailedStateShowsTheSystemErrorThenTheMenuWithItsCode) {
    instr_result = -1;
    choose(1);
    choose(1);
    keys().text("\n");  // MOSK SYSTEM ERROR
    choose(4);          // LEAVE
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(saw("DRIVER ERROR-> BENCH SWITCHED OFF"));
    EXPECT_EQ(only({"interrupt", "logtf", "logsf", "seq_end"}),
              (V{"interrupt 3", "logtf 3", "logtf 3", "logsf 3", "seq_end 3"}));
}

}  // namespace
