// State 5: closes the sequence in the data log and asks what comes next.
#include "executive/os_endmenu.h"

#include <string>

#include "console/console.h"
#include "console/menu.h"
#include "datalog/datalog.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_sel_dut.h"
#include "executive/os_sel_mode.h"
#include "executive/states.h"
#include "help/help.h"

int16_t sequence_end_code(const std::vector<uint8_t>& status) {
    for (uint8_t s : status) {
        if (s == STATUS_INTERRUPTED) return END_OPERATOR_INTERRUPT;
        if (s == STATUS_FAILED) return END_FAIL;
    }
    return END_PASS;
}

namespace {
int16_t g_last_choice = 1;  // RE-RUN SEQUENCE
}

void reset_completed_menu() { g_last_choice = 1; }

int16_t completed_menu() {
    if (logsf(sequence_end_code(TestStatus)) != 0) system_error();

    set_head_field(7, "");
    set_head_field(6, "");
    clear_head_field(3);
    show_title("SEQUENCE COMPLETED");
    // F1 here tells about this menu, not about the sequence's last test.
    if (set_help_topic("Sequence completed") != 0) system_error();

    DeviceRecord* dut = current_device();
    Lines items = {" LEAVE <GOOD BYE>", " RE-RUN SEQUENCE", " TEST ANOTHER " + g_run.dut_name};
    bool new_device = dut_count() > 1;
    bool new_sequence = dut && dut->nseq > 1;
    if (new_device) items.push_back(" SELECT NEW DEVICE");
    if (new_sequence) items.push_back(" SELECT NEW SEQUENCE");
    if (g_last_choice < 0 || g_last_choice >= static_cast<int16_t>(items.size())) g_last_choice = 1;

    int16_t choice = select_item(items, g_last_choice);
    g_last_choice = choice;
    clear_title();

    int16_t next;
    switch (choice) {
    case 0: return STATE_LEAVE;
    case 1: next = STATE_START_SEQUENCE; break;
    case 2:
        set_repeat_flags();
        next = STATE_SELECT_DUT;
        break;
    case 3: next = new_device ? STATE_SELECT_DUT : STATE_SELECT_SEQUENCE; break;
    default: next = STATE_SELECT_SEQUENCE; break;
    }
    if (set_help_topic(g_help_topic) != 0) system_error();
    return next;
}
