// The catalogue dispatcher and the device's sequence hooks.
#include "executive/eve_seq.h"

#include <string>
#include <vector>

#include "datalog/startend.h"
#include "executive/os_endmenu.h"
#include "executive/os_err.h"
#include "executive/os_pctime.h"
#include "executive/os_sel_dut.h"
#include "executive/os_sel_list.h"
#include "executive/os_sel_mode.h"
#include "gpib/dutio.h"
#include "instruments/init_instr.h"
#include "procedures/func_list.h"
#include "testlib/cal_status.h"
#include "testlib/errlog.h"
#include "testlib/get_sn.h"
#include "testlib/setup_dut.h"

int16_t g_proc_index = -1;
std::string g_test_name;

int16_t test_dispatcher() {
    if (g_proc_index < 0 || g_proc_index >= kFuncCount || !FuncList[g_proc_index].entry) {
        post_error("TEST ERROR->(entry)UNRECOGNIZED FUNCTION IN Funclist");
        return -1;
    }
    return FuncList[g_proc_index].entry();
}

int16_t seq_start() {
    if (errlog_reset(-1) == -1) return -1;
    if (seqstartutil() != 0) return -1;
    if (cal_start() != 0) return -1;
    return 0;
}

// Every step runs even when one before it failed: the calibration status in
// the unit, the report and ship document, and the unit's error log are
// independent records, and one that cannot be made must not cost the others.
// Each failure is shown; the last stays posted for the caller.
int16_t seq_end(int16_t end_code) {
    std::vector<std::string> failures;
    auto step = [&](bool failed) {
        if (failed) failures.push_back(last_error());
    };
    step(cal_end() != 0);
    step(seqendutil(end_code) != 0);
    step(errlog_reset(end_code) == -1);
    if (failures.empty()) return 0;
    for (size_t i = 0; i + 1 < failures.size(); ++i) {
        post_error(failures[i]);
        show_error("ERROR RETURNED BY 'seq_end()'");
    }
    post_error(failures.back());
    return -1;
}

namespace {
bool g_sequence_open = false;

DeviceHooks station_hooks() {
    DeviceHooks h;
    h.setup_dut = [] { return static_cast<int>(setup_dut()); };
    h.get_sn = [] { return static_cast<int>(get_sn()); };
    h.seq_start = [] { return static_cast<int>(seq_start()); };
    h.seq_end = [](int16_t code) { return static_cast<int>(seq_end(code)); };
    h.init_instr = [] { return static_cast<int>(init_instr()); };
    h.dut_init = [] { return static_cast<int>(dut_init()); };
    return h;
}

DeviceHooks g_hooks = station_hooks();
}  // namespace

void reset_sequence_state() {
    reset_device_selection();
    reset_mode_state();
    reset_test_list_state();
    reset_completed_menu();
    reset_clock_check();
    g_proc_index = -1;
    g_test_name.clear();
    forget_sequence_open();
}

void mark_sequence_open() { g_sequence_open = true; }
bool sequence_open() { return g_sequence_open; }
void forget_sequence_open() { g_sequence_open = false; }

DeviceHooks& device_hooks() { return g_hooks; }
void restore_device_hooks() { g_hooks = station_hooks(); }
