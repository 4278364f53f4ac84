// State 1, choosing the test sequence, building its test table, then the
// unit's set-up and serial number.
#include "executive/os_sel_proc.h"

#include <memory>
#include <utility>

#include "console/console.h"
#include "console/menu.h"
#include "control/cntl_interface.h"
#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_main.h"
#include "executive/os_misc.h"
#include "executive/states.h"
#include "gpib/dutio.h"
#include "help/help.h"

namespace {
// Sequence records made from the control file for the current device.
std::vector<std::unique_ptr<SequenceRecord>> g_sequences;
SequenceRecord* g_sequence = nullptr;
// (position in the test table, FuncList index), one pair per test.
std::vector<std::pair<int16_t, int16_t>> g_test_procs;

void restore_topic() {
    if (set_help_topic(g_help_topic) != 0) system_error();
}

int build_test_table(SequenceRecord& seq) {
    TextList tests = nullptr, funcs = nullptr;
    int n = get_test(seq.name, &tests, &funcs);
    if (n < 0) return -1;
    seq.ntests = static_cast<int16_t>(n);
    seq.tests.clear();
    g_test_procs.clear();
    for (int i = 0; i < n; ++i) {
        int16_t index = find_function(funcs[i]);
        if (index < 0) {
            post_error(std::string("MOSK ERROR-> NO FUNCTION FOR (") + funcs[i] +
                       ") INSIDE THE FuncList");
            seq.tests.clear();
            g_test_procs.clear();
            return -1;
        }
        seq.tests.push_back(TestEntry{tests[i], test_dispatcher});
        g_test_procs.emplace_back(static_cast<int16_t>(i), index);
    }
    return 0;
}

int choose_sequence() {
    DeviceRecord* dut = current_device();
    if (!dut) {
        post_error("MOSK ERROR-> NO DEVICE TYPE SELECTED");
        return -1;
    }
    set_head_field(7, "");

    if (duts_from_file()) {
        // A control file edited since it was indexed is indexed anew first.
        if (cntl_refresh() != 0) return -1;
        TextList names = nullptr;
        int n = get_proc(&names);
        if (n < 0) return -1;
        dut->nseq = static_cast<int16_t>(n);
        g_sequences.clear();
        g_sequence = nullptr;
        dut->seq.fill(nullptr);
        for (int i = 0; i < n; ++i) {
            auto rec = std::make_unique<SequenceRecord>();
            rec->name = names[i];
            if (i < kMaxSequences) dut->seq[i] = rec.get();
            g_sequences.push_back(std::move(rec));
        }
    }
    int offered = dut->nseq < kMaxSequences ? dut->nseq : kMaxSequences;
    if (offered <= 0) {
        post_error("MOSK ERROR-> NO SEQUENCE FOR " + dut->name);
        return -1;
    }

    int16_t choice = 0;
    if (dut->nseq > 1) {
        Lines items;
        for (int i = 0; i < offered; ++i) items.push_back(dut->seq[i]->name);
        show_title("PLEASE SELECT SEQUENCE TO EXECUTE");
        choice = select_item(items, 0);
        clear_title();
    }
    SequenceRecord* seq = dut->seq[choice];

    std::string revision;
    if (duts_from_file()) {
        seq->display = g_run.dut_name + "." + seq->name;
        // Edited while the menu was shown: the sequence is read from the
        // file as it is now.
        if (cntl_refresh() != 0) return -1;
        seq->revision = g_run.info[INFO_CONTROL_REVISION];
        if (build_test_table(*seq) != 0) return -1;
        revision = seq->revision;
    } else {
        g_test_procs.clear();
        if (auto r = get_revision(seq->revision)) revision = *r;
    }
    g_sequence = seq;

    set_head_field(2, seq->name);
    if (revision.empty()) {
        g_run.sequence_revision.clear();
        post_error("MOSK ERROR-> CAN'T FIND SEQUENCE VERSIONNUMBER");
        system_error();
        terminate(END_SYSTEM_ERROR);
    }
    g_run.sequence_revision = revision;
    g_run.sequence_name = seq->name;
    g_run.sequence_display = seq->display;
    if (!duts_from_file()) {
        int16_t count = 0;
        while (count < static_cast<int16_t>(seq->tests.size()) && !seq->tests[count].name.empty())
            ++count;
        seq->ntests = count;
    }
    return 0;
}
}  // namespace

SequenceRecord* current_sequence() { return g_sequence; }

int16_t find_test_proc(int16_t position) {
    for (const auto& [pos, index] : g_test_procs)
        if (pos == position) return index;
    return -1;
}

void reset_sequence_selection() {
    g_sequences.clear();
    g_sequence = nullptr;
    g_test_procs.clear();
}

int select_sequence() {
    g_help_topic = "Select test sequence";
    if (set_help_topic(g_help_topic) != 0) system_error();

    if (repeat_sequence_flag()) {
        clear_repeat_sequence_flag();
    } else if (choose_sequence() != 0) {
        return -1;
    }

    dut_reset_channel();
    trace_dut("setup_dut()");
    if (device_hooks().setup_dut() != 0) return -1;
    trace_dut("get_sn()");
    if (device_hooks().get_sn() != 0) return -1;
    if (g_run.dut_serial.empty()) show_warning("WARNING-> INSTRUMENT SERIAL NUMBER IS UNDEFINED");
    set_head_field(5, g_run.dut_serial);
    // Nothing of the previous unit reaches this unit's sequence header.
    log_clear_instrument_fields();
    restore_topic();
    return 0;
}
