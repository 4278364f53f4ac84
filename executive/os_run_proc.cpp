// State 4: runs the tests of the test list, pass after pass, and asks what to
// do next when the loop criteria says so.
#include "executive/os_run_proc.h"

#include <string>

#include "console/console.h"
#include "console/menu.h"
#include "control/cntl_interface.h"
#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "executive/os_misc.h"
#include "executive/os_sel_list.h"
#include "executive/os_sel_mode.h"
#include "executive/os_sel_proc.h"
#include "executive/states.h"
#include "gpib/dutio.h"
#include "help/help.h"

int reset_all() {
    if (device_hooks().init_instr() != 0) return -1;
    if (device_hooks().dut_init() != 0) return -1;
    return 0;
}

namespace {
enum NextChoice { RERUN_TEST = 0, RUN_NEXT_TEST = 1, ABORT_SEQUENCE = 2 };

void restore_topic() {
    if (set_help_topic(g_help_topic) != 0) system_error();
}

// The test's status after a result: a failure sticks, an interruption too.
void update_status(int16_t position, int16_t result) {
    if (position < 0 || position >= static_cast<int16_t>(TestStatus.size())) return;
    if (TestStatus[position] == STATUS_PASSED)
        TestStatus[position] = result == -1 ? STATUS_FAILED : STATUS_PASSED;
}

int close_test(int16_t position, int16_t result) {
    update_status(position, result);
    return logtf(result == -1 ? END_ERROR : END_PASS);
}

int16_t ask_next(int16_t result) {
    if (result == -1) show_error("APPLICATION TEST RETURNED ERROR");
    show_title("WHAT DO YOU WANT TO DO NEXT?");
    if (set_help_topic("What to Do Next") != 0) system_error();
    Lines items = {" RE-RUN TEST", " RUN NEXT TEST", " ABORT SEQUENCE"};
    int16_t choice = select_item(items, RUN_NEXT_TEST);
    clear_title();
    restore_topic();
    return choice;
}
}  // namespace

int run_tests(bool* end) {
    *end = false;
    SequenceRecord* seq = current_sequence();
    if (!seq) {
        post_error("MOSK ERROR-> NO SEQUENCE SELECTED");
        return -1;
    }
    int16_t pass = 0;
    while (g_remaining_passes != 0 && !test_list().empty()) {
        ++pass;
        while (test_list_running()) {
            clear_title_and_message();
            clear_error();
            int16_t position = static_cast<int16_t>(current_test_number() - 1);
            g_proc_index = find_test_proc(position);
            show_looping(pass);
            if (reset_all() != 0) return -1;

            if (position < 0 || position >= static_cast<int16_t>(seq->tests.size())) {
                post_error("MOSK ERROR-> TEST " + std::to_string(position + 1) +
                           " IS NOT IN THE SEQUENCE");
                return -1;
            }
            const TestEntry& test = seq->tests[static_cast<size_t>(position)];
            set_head_field(7, test.name);
            // The procedure reads the control file as it is on disk now.
            if (cntl_refresh() != 0) return -1;
            if (logth(test.name) != 0) return -1;

            g_run.test_revision.clear();
            g_test_name = test.name;
            int16_t result = test.proc ? test.proc() : test_dispatcher();

            help_enable();
            reset_critical();
            dutSrqRST();
            cntl_free();
            if (MOSKCLOSEALL() != 0) return -1;

            if (g_run.test_revision.empty()) {
                // A procedure that failed before it registered its revision
                // has posted why (a procedure not built, a missing control
                // block): that is what the technician must see, and what the
                // test's end status records.
                if (!(result == -1 && error_pending()))
                    post_error("LOG ERROR-> NO TEST REVISION NUMBER");
                if (position < static_cast<int16_t>(TestStatus.size()))
                    TestStatus[position] = STATUS_FAILED;
                if (logtf(END_ERROR) != 0) return -1;
            }

            if (result != g_loop_spec.condition) {
                if (close_test(position, result) != 0) return -1;
                if (result == -1) show_error("APPLICATION TEST RETURNED ERROR");
                advance_test_list();
                continue;
            }

            int16_t choice = RUN_NEXT_TEST;
            if (g_loop_spec.action == 2)
                choice = ABORT_SEQUENCE;
            else if (g_loop_spec.action == 0)
                choice = ask_next(result);

            if (choice == RERUN_TEST) continue;
            if (close_test(position, result) != 0) return -1;
            if (choice == ABORT_SEQUENCE) {
                if (reset_all() != 0) return -1;
                drop_test_list();
                g_remaining_passes = 0;
                clear_title_and_message();
                *end = true;
                restore_topic();
                return 0;
            }
            advance_test_list();
        }
        if (g_remaining_passes > 0) --g_remaining_passes;
        if (g_remaining_passes == 0) break;
        rewind_test_list();
    }
    return reset_all() != 0 ? -1 : 0;
}
