// Calibration-status tracking: the calibration groups of the sequence, the
// state of each of their tests during the run, and each group's status
// constant written at the end.
#include "testlib/cal_status.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "console/console.h"
#include "control/cntl_interface.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "gpib/dutio.h"
#include "testlib/cal_const.h"

namespace {

enum TestState : uint8_t { NOT_RUN = 0, STARTED_OR_FAILED = 1, PASSED = 3 };

struct CalGroup {
    std::string name;
    int32_t status_address = 0;
    int32_t prior_status = 0;
    std::vector<std::string> tests;
    std::vector<uint8_t> states;
};

// The group read last comes first.
std::vector<CalGroup> g_groups;
bool g_switch = false;

bool is_none(const char* s) { return !s || std::strcmp(s, "NONE") == 0; }

}  // namespace

int16_t cal_start() {
    g_groups.clear();
    g_switch = false;
    if (CntlUtil("CAL_START") != 0) return -1;
    TextList names = nullptr;
    const int16_t n = CntlMText(g_run.sequence_name, &names, SCOPE_TEST);
    if (n < 0) return -1;
    if (n == 0 || is_none(names[0])) return 0;
    const std::vector<std::string> groups(names, names + n);

    const char* command = nullptr;
    if (CntlText("DUT_COMMAND", &command, SCOPE_TEST) == 0 && command) {
        if (DutWrite(command) < 0) return -1;
    } else {
        clear_error();  // the command is optional
    }
    const char* sw = nullptr;
    if (CntlText("NV_RAM_SWITCH", &sw, SCOPE_TEST) != 0) return -1;
    g_switch = sw && std::strcmp(sw, "YES") == 0;
    if (DutWrite(cal_password_command()) < 0) return -1;

    std::vector<CalGroup> read;
    for (const std::string& name : groups) {
        StepRecord step;
        if (!CntlFirstUtil(name, &step)) return -1;
        CalGroup g;
        try {
            read.reserve(read.size() + 1);
        } catch (const std::bad_alloc&) {
            post_error("SEQ_START ERROR->(cal_start) NO ROOM FOR CALSTATUS STRUCTURE");
            return -1;
        }
        g.name = name;
        VariableRecord address;
        if (CntlVar("CALSTATUS_ADDR", &address, SCOPE_STEP) != 0) return -1;
        g.status_address = static_cast<int32_t>(address.value);
        if (read.empty() && g_switch && nvram_protect(1, g.status_address) != 0) return -1;
        if (long_const_read(g.status_address, &g.prior_status) != 0) return -1;
        TextList tests = nullptr;
        const int16_t k = CntlMText("TEST_NAMES", &tests, SCOPE_STEP);
        if (k < 0) return -1;
        g.tests.assign(tests, tests + k);
        g.states.assign(g.tests.size(), NOT_RUN);
        read.push_back(std::move(g));
    }
    g_groups.assign(read.rbegin(), read.rend());
    return 0;
}

int16_t calteststatus(const char* test, int16_t code) {
    for (CalGroup& g : g_groups) {
        for (size_t k = 0; k < g.tests.size(); ++k) {
            if (g.tests[k] != test) continue;
            g.states[k] = code == kCalTestPassed ? PASSED : STARTED_OR_FAILED;
            if (code != kCalStarted) return 0;
            // The constants may be locked again since cal_start (a cold start
            // or a reset of the unit clears its password).
            if (DutWrite(cal_password_command()) < 0) return -1;
            return long_const_write(g.status_address, kCalStarted);
        }
    }
    post_error("TEST ERROR->(calteststatus) TEST NAME NOT FOUND IN TEST LIST");
    return -1;
}

int16_t cal_end() {
    // The sequence's tests have reset the unit since cal_start, and a reset
    // locks its constants again: without the password every write below
    // would be refused (and the NV RAM would look protected).
    if (!g_groups.empty() && DutWrite(cal_password_command()) < 0) return -1;
    for (const CalGroup& g : g_groups) {
        int32_t result = 0;
        bool any_passed = false, all_passed = !g.states.empty();
        for (uint8_t s : g.states) {
            if (s == STARTED_OR_FAILED) {
                result = kCalFailed;
                break;
            }
            any_passed = any_passed || s == PASSED;
            all_passed = all_passed && s == PASSED;
        }
        if (result == 0) result = all_passed ? kCalComplete : any_passed ? kCalIncomplete : 0;
        if (result == kCalIncomplete || result == 0) {
            Lines block{"Incomplete " + g.name + " calibration.  The following tests not run:"};
            for (size_t k = 0; k < g.tests.size(); ++k)
                if (g.states[k] == NOT_RUN) block.push_back(g.tests[k]);
            show_and_wait(block);
        }
        if (long_const_write(g.status_address, result == 0 ? g.prior_status : result) != 0) return -1;
    }
    if (g_switch && !g_groups.empty() && nvram_protect(0, g_groups.front().status_address) != 0) return -1;
    return 0;
}

std::vector<std::pair<std::string, int32_t>> cal_groups() {
    std::vector<std::pair<std::string, int32_t>> out;
    for (const CalGroup& g : g_groups) out.emplace_back(g.name, g.status_address);
    return out;
}
