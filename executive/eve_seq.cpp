// The catalogue dispatcher and the device's sequence hooks.
#include "executive/eve_seq.h"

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

int16_t seq_end(int16_t end_code) {
    if (cal_end() != 0) return -1;
    if (seqendutil(end_code) != 0) return -1;
    if (errlog_reset(end_code) == -1) return -1;
    return 0;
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
