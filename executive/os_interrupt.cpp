// The interrupt menu: decides the next state after a break or a failed
// state routine, closing what the abandoned state left open in the data log.
#include "executive/os_interrupt.h"

#include "console/console.h"
#include "console/keyasm.h"
#include "console/menu.h"
#include "console/os_display_pcx.h"
#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_chg_control.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_main.h"
#include "executive/os_run_proc.h"
#include "executive/os_sel_dut.h"
#include "executive/os_sel_list.h"
#include "executive/os_sel_mode.h"
#include "help/help.h"

namespace {
enum Choice {
    RETURN_RERUN = 0,
    BACK_UP_ONE = 1,
    BACK_UP_TOP = 2,
    LEAVE = 3,
    REDRAW = 4,
    CHANGE_SETTINGS = 5,
    FORWARD = 6,
};

void restore_topic() {
    if (set_help_topic(g_help_topic) != 0) system_error();
}

void mark_current_interrupted() {
    if (!test_list_running()) return;
    int16_t position = static_cast<int16_t>(current_test_number() - 1);
    if (position >= 0 && position < static_cast<int16_t>(TestStatus.size()))
        TestStatus[position] = STATUS_INTERRUPTED;
}
}  // namespace

int16_t interrupt_menu(int16_t end_code) {
    const int16_t state = MainState;
    // A picture that was up when the break came gives the screen back.
    text_mode_back();
    repaint_screen();
    reset_adjust_gauge();
    clear_prompt();
    clear_title_and_message();

    if (help_key()) {
        set_help_key(0);
        help_loop();
        // What the help viewer left in the title and message windows must
        // not stand over the screen that comes next.
        clear_prompt();
        clear_title_and_message();
        if (state != STATE_RUN_TESTS) return state;
    }

    if (set_help_topic("Interrupt menu") != 0) system_error();
    help_enable();

    if (state == STATE_RUN_TESTS && logtf(end_code) != 0) system_error();

    const int16_t saved_log_mode = LogMode;
    Lines items = {" RETURN <RE-RUN>",    " BACK UP <ONE MENU>",
                   " BACK UP <TOP MENU>", " LEAVE <GOOD BYE>",
                   " RE-DRAW SCREEN",     " DISPLAY / CHANGE CONTROL VARIABLES"};
    if (state == STATE_RUN_TESTS) items.push_back(" FORWARD <NEXT TEST>");

    int16_t next = -1;
    while (next < 0) {
        show_title("THESE ARE THE INTERRUPT SELECTIONS:");
        int16_t choice = select_item(items, 0);
        clear_title();
        bool log_changed = LogMode != saved_log_mode;
        switch (choice) {
        case RETURN_RERUN:
            next = state;
            if (log_changed && (state == STATE_SELECT_TEST || state == STATE_RUN_TESTS))
                next = STATE_START_SEQUENCE;
            break;
        case BACK_UP_ONE:
            restore_topic();
            mark_current_interrupted();
            switch (state) {
            case STATE_SELECT_DUT: show_warning("NO PLACE TO BACK UP TO"); break;
            case STATE_SELECT_SEQUENCE: next = STATE_SELECT_DUT; break;
            case STATE_START_SEQUENCE: next = STATE_SELECT_SEQUENCE; break;
            case STATE_RUN_TESTS:
                next = TestMode == TESTMODE_SELECT && !log_changed ? STATE_SELECT_TEST
                                                                   : STATE_START_SEQUENCE;
                break;
            default:  // select test, sequence completed
                next = STATE_START_SEQUENCE;
                break;
            }
            break;
        case BACK_UP_TOP:
            restore_topic();
            mark_current_interrupted();
            next = STATE_SELECT_DUT;
            break;
        case LEAVE:
            reset_all();
            LogMode = saved_log_mode;
            g_run.log_mode = LogMode;
            terminate(end_code);
            break;
        case REDRAW: repaint_screen(); break;
        case CHANGE_SETTINGS:
            restore_topic();
            settings_screen();
            break;
        case FORWARD:
            if (test_list_running()) {
                mark_current_interrupted();
                advance_test_list();
            }
            next = log_changed ? STATE_START_SEQUENCE : STATE_RUN_TESTS;
            break;
        default: break;
        }
    }

    DeviceRecord* dut = current_device();
    if (next == STATE_SELECT_SEQUENCE && dut && dut->nseq == 1) next = STATE_SELECT_DUT;
    // A break at a question of the unit's end hook, while this menu closed
    // the sequence on an earlier pass, brings the menu back in the running
    // state with the sequence closed: going on runs it anew, since no test
    // can be logged outside an open sequence.
    const bool running_next =
        next == STATE_RUN_TESTS || (next == STATE_SELECT_TEST && TestMode == TESTMODE_SELECT);
    if (running_next && !sequence_open()) next = STATE_START_SEQUENCE;

    bool sequence_running =
        state == STATE_RUN_TESTS || (state == STATE_SELECT_TEST && TestMode == TESTMODE_SELECT);
    bool stays_in_select = next == STATE_SELECT_TEST && TestMode == TESTMODE_SELECT;
    if (next != state && sequence_running && !stays_in_select) {
        const int16_t new_log_mode = LogMode;
        LogMode = saved_log_mode;
        if (logsf(end_code) != 0) system_error();
        LogMode = new_log_mode;
    }

    g_run.log_mode = LogMode;
    restore_topic();
    return next;
}
