#include "testlib/errlog.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "console/console.h"
#include "console/menu.h"
#include "control/cntl_interface.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/util_sleep.h"
#include "gpib/dutio.h"
#include "platform/clock.h"
#include "testlib/cal_const.h"
#include "testlib/dut_helpers.h"
#include "testlib/dut_query.h"
#include "testlib/testmalloc.h"

namespace {

int16_t g_known_serious = 0;
std::vector<std::string> g_ok_log, g_ok_diag;

// An entry of five characters or fewer ends the log.
constexpr size_t kEndOfLog = 5;
// The DUT's log has room for about this many characters; beyond, nothing
// more is added to it.
constexpr int kLogRoom = 890;
// A log that does not end after this many entries is a DUT fault.
constexpr int kMaxEntries = 1000;
constexpr int kDiagBlock = 1000;
// One entry may fill the whole log.
constexpr int kEntryMax = 999;

int16_t load_ok_texts() {
    if (CntlUtil("ERROR_LOG") != 0) return -1;
    TextList list = nullptr;
    int16_t n = CntlMText("OK_LOG_ERRORS", &list, SCOPE_TEST);
    if (n < 0) return -1;
    g_ok_log.assign(list, list + n);
    n = CntlMText("OK_DIAG_ERRORS", &list, SCOPE_TEST);
    if (n < 0) return -1;
    g_ok_diag.assign(list, list + n);
    return 0;
}

bool holds_any(std::string_view text, const std::vector<std::string>& list) {
    for (const std::string& s : list)
        if (!s.empty() && text.find(s) != std::string_view::npos) return true;
    return false;
}

// Whether any failing line of the DUT's diagnostic log is serious.
int16_t diag_serious(int16_t* serious) {
    char* block = static_cast<char*>(testmalloc(kDiagBlock));
    if (!block) return -1;
    int n = -1;
    if (DutWrite("DIAG:RESULT:LOG?") >= 0) n = DutRead(block, kDiagBlock);
    if (n < 0) {
        freemem(block);
        return -1;
    }
    const std::string diag(block, static_cast<size_t>(n));
    freemem(block);
    *serious = 0;
    for (size_t at = diag.find("FAIL"); at != std::string::npos; at = diag.find("FAIL", at + 4)) {
        const size_t end = diag.find('\n', at);
        const std::string line = diag.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!holds_any(line, g_ok_diag)) {
            *serious = 1;
            return 0;
        }
    }
    return 0;
}

struct LogWalk {
    int serious = 0;
    int total_length = 0;
};

// Reads the log from its first entry to its end; `each` sees every entry
// and returns -1 to stop the walk with an error.
template <typename Each>
int16_t walk_log(LogWalk* w, Each each) {
    std::string entry;
    if (dutq::ask("ERRLOG:FIRST?", &entry, kEntryMax) != 0) return -1;
    w->total_length += static_cast<int>(entry.size());
    for (int k = 0; entry.size() > kEndOfLog; ++k) {
        if (k == kMaxEntries) {
            post_error("TEST ERROR->(errlog) DUT ERROR LOG DOES NOT END");
            return -1;
        }
        if (each(entry) != 0) return -1;
        if (dutq::ask("ERRLOG:NEXT?", &entry, kEntryMax) != 0) return -1;
        w->total_length += static_cast<int>(entry.size());
    }
    return 0;
}

// A walk that shows each serious entry in the message window and counts it.
int16_t walk_showing(LogWalk* w, bool check_mode) {
    return walk_log(w, [&](const std::string& entry) -> int16_t {
        const bool cal_or_pv = g_run.sequence_name.find("PV") != std::string::npos ||
                               g_run.sequence_name.find("CAL") != std::string::npos;
        if (check_mode && cal_or_pv && entry.find("Power-On Sequence") != std::string::npos) {
            test_error("ERRLOG", "INCORRECT SCOPE MODE, CHECK MODE SWITCH");
            return -1;
        }
        int16_t serious = 0;
        if (pu_diag(entry, &serious) != 0) return -1;
        if (serious) {
            scroll_lines(entry);
            ++w->serious;
        }
        return 0;
    });
}

int16_t clear_log() {
    if (DutWrite("ERRLOG CLEAR") < 0) return -1;
    g_known_serious = 0;
    return 0;
}

int16_t ask_return(const char* message) {
    select_inline(message, Items{"PRESS RETURN KEY TO CONTINUE"}, 0);
    return 0;
}

// Serious entries at the start of a sequence on a VDX5xx: the operator
// cycles the unit's power with the power-on status clear off, and the log
// must then be clean.
int16_t power_cycle_check() {
    if (DutWrite("*PSC 0") < 0) return -1;
    show_message("*** WAITING 14 sec for *PSC SETUP to COMPLETE ***");
    sleep_secs(14);
    for (;;) {
        show_message("CYCLE DUT POWER, and WAIT");
        int16_t event = -1;
        if (wait_power_on(120, &event) != 0) return -1;
        if (event != -1) break;
        show_message("POWER CYCLE NOT DETECTED, TRY AGAIN");
        ask_return("Fatal Log Errors Detected");
    }
    clear_prompt();
    for (const std::string& c : {cal_password_command(), std::string("HEADER OFF"), std::string("*PSC 1")})
        if (DutWrite(c) < 0) return -1;
    LogWalk again;
    if (walk_showing(&again, false) != 0) return -1;
    if (again.serious == 0) return 0;
    ask_return("Severe Scope Log Errors Detected");
    clear_prompt();
    test_error("ERRLOG", "SCOPE FAILED ERRLOG CHECK, CANNOT TEST");
    return -1;
}

}  // namespace

int16_t errlog_known_serious() { return g_known_serious; }
void errlog_forget() { g_known_serious = 0; }

int16_t pu_diag(const std::string& entry, int16_t* serious) {
    *serious = 1;
    bool diag_read = false;
    int16_t diag = 1;
    for (size_t k = 0; k < g_ok_log.size() && *serious == 1; ++k) {
        if (!g_ok_log[k].empty() && entry.find(g_ok_log[k]) != std::string::npos) *serious = 0;
        if (entry.find("pu_diag") != std::string::npos) {
            if (!diag_read && diag_serious(&diag) != 0) return -1;
            diag_read = true;
            *serious = diag;
        }
    }
    return 0;
}

int16_t errlog_check(const char* test_name) {
    if (load_ok_texts() != 0) return -1;
    LogWalk w;
    const int16_t result = walk_log(&w, [&](const std::string& entry) -> int16_t {
        int16_t serious = 0;
        if (pu_diag(entry, &serious) != 0) return -1;
        w.serious += serious;
        return 0;
    });
    if (result != 0) return -1;
    if (w.serious <= g_known_serious) {
        if (g_known_serious == 0 && DutWrite("ERRLOG CLEAR") < 0) return -1;
        return 0;
    }
    const std::string when = plat::ctime_text();
    bool added = false;
    if (w.total_length < kLogRoom) {
        if (DutWrite("ERRLOG:ADD \"" + std::string(test_name) + ", " + when + "\"") < 0) return -1;
        added = true;
    }
    // The entry just added names this failure: it is known too, or every
    // later test would fail on it.
    g_known_serious = static_cast<int16_t>(w.serious + (added ? 1 : 0));
    // The date without its line feed: the message stays one line on the screen.
    test_error(test_name, "FAILED ERRLOG CHECK," + when.substr(0, when.size() - 1) + "\"");
    return -1;
}

int16_t errlog_reset(int16_t code) {
    const bool start = code == -1;
    for (const std::string& c : {cal_password_command(), std::string("HEADER OFF")})
        if (DutWrite(c) < 0) return -1;
    if (start || code == END_PASS) {
        for (int r = 1; r <= 4; ++r)
            if (DutWrite("DELETE:WAVEFORM REF" + std::to_string(r)) < 0) return -1;
    }
    if (load_ok_texts() != 0) return -1;
    LogWalk w;
    if (walk_showing(&w, true) != 0) return -1;

    if (code == END_PASS && w.serious == 0) return clear_log();
    if (code == END_FAIL) {
        const std::string add =
            "ERRLOG:ADD \"Test Sequence " + g_run.sequence_name + " Failed " + plat::ctime_text() + "\"";
        return DutWrite(add) < 0 ? -1 : 0;
    }
    if (w.serious == 0) return start ? clear_log() : 0;
    if (!start) {
        clear_prompt();
        test_error("ERRLOG", "SERIOUS LOG ENTRIES ADDED DURING TEST");
        return -1;
    }
    if (clear_log() != 0) return -1;
    if (g_run.dut_name.compare(0, 4, "VDX5") != 0) return 0;
    return power_cycle_check();
}

int16_t wait_power_on(int timeout_s, int16_t* event) {
    if (DutSrqOK() != 0) return -1;
    if (DutWait(event, timeout_s) < 0) return -1;
    if (*event == -1 || *event == kEventPowerOn) {
        DutSrqNOK();
        return 0;
    }
    post_error("EXPECTED PON EVENT [" + std::to_string(kEventPowerOn) + "], RECIEVED [" + std::to_string(*event) +
               "]");
    return -1;
}
