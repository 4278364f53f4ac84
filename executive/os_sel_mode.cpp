// State 2, starting a sequence: run mode, loop criteria, test status,
// the device's start hook and the data-log sequence header.
#include "executive/os_sel_mode.h"

#include <cstdio>

#include "console/console.h"
#include "console/menu.h"
#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_sel_proc.h"
#include "executive/states.h"
#include "help/help.h"
#include "instruments/init_instr.h"
#include "platform/brk.h"

LoopSpec g_loop_spec;
int16_t TestMode = -1;
std::vector<uint8_t> TestStatus;

std::optional<std::string> looping_text(const LoopSpec& loop, int16_t fail_mode, int16_t pass) {
    if (loop.count == 1 && loop.condition == -1 && loop.action == fail_mode) return std::nullopt;
    char buf[64];
    if (loop.count < 0) {
        if (pass == 0)
            std::snprintf(buf, sizeof buf, "INFINITE");
        else
            std::snprintf(buf, sizeof buf, "%d OF INF. ", pass);
    } else if (pass == 0) {
        std::snprintf(buf, sizeof buf, "%d", loop.count);
    } else {
        std::snprintf(buf, sizeof buf, "%d OF %d", pass, loop.count);
    }
    std::string text = buf;
    if (loop.action != 1) {
        text += loop.action == 2 ? ", ABORT ON " : ", ASK ON ";
        text += loop.condition == 0 ? "PASS" : "FAIL";
    }
    return text;
}

void reset_mode_state() {
    g_loop_spec = LoopSpec{};
    TestMode = -1;
    TestStatus.clear();
}

void show_looping(int16_t pass) {
    if (auto text = looping_text(g_loop_spec, FailMode, pass))
        set_head_field(3, *text);
    else
        clear_head_field(3);
}

namespace {
void store_loop(const LoopSpec& loop) {
    {
        plat::CriticalGuard guard;
        g_loop_spec = loop;
    }
    show_looping(0);
}
int16_t current_fail_mode() { return FailMode; }
int menu_help_topic(const char* topic) { return set_help_topic(topic); }
}  // namespace

void install_menu_hooks() {
    MenuHooks hooks;
    hooks.fail_mode = current_fail_mode;
    hooks.store_loop = store_loop;
    hooks.set_help_topic = menu_help_topic;
    set_menu_hooks(hooks);
}

int select_mode() {
    install_menu_hooks();
    g_help_topic = "Sequence mode";
    if (set_help_topic(g_help_topic) != 0) system_error();
    clear_message();
    set_head_field(6, "");

    g_loop_spec = LoopSpec{1, -1, FailMode};
    Lines items = {" RUN FULL SEQUENCE", " RUN PARTIAL SEQUENCE", " SELECT TEST(S)"};
    TestMode = select_item_looping(items, TestMode, &g_loop_spec);
    g_run.test_mode = TestMode;
    show_looping(0);

    SequenceRecord* seq = current_sequence();
    if (!seq) {
        post_error("MOSK ERROR-> NO SEQUENCE SELECTED");
        return -1;
    }
    TestStatus.assign(static_cast<size_t>(seq->ntests > 0 ? seq->ntests : 0), STATUS_PASSED);

    clear_used_flags();
    trace_monitor("seq_start()");
    if (device_hooks().seq_start() != 0) return -1;
    mark_sequence_open();
    if (logsh() != 0) return -1;

    if (set_help_topic(g_help_topic) != 0) system_error();
    return 0;
}
