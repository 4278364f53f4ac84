// The step bookkeeping around checkspec: the shared record, the running
// status on the title line, skipped steps, the walk to the next step and the
// end of a test.
#include <string>

#include "console/console.h"
#include "executive/eve_seq.h"
#include "executive/os_err.h"
#include "testlib/chk_spec.h"
#include "testlib/errlog.h"
#include "testlib/tmode.h"

namespace {
StepResult g_result;
std::string g_status = kStatusPassing;
}  // namespace

const std::string& running_status() { return g_status; }

StepResult* result_reset() {
    g_result = StepResult{};
    step_show(&g_result, "RESET");
    return &g_result;
}

int16_t step_show(StepResult* r, std::string_view text) {
    if (text.substr(0, 5) == "RESET") {
        g_status = kStatusPassing;
        return 0;
    }
    if (r->pf == 'F') g_status = kStatusFailing;
    char line[128];
    std::snprintf(line, sizeof line, "%-49.*s     %s", static_cast<int>(text.size()), text.data(),
                  g_status.c_str());
    show_title(line, g_tmode.manual_gen ? nullptr : kTableHeader);
    return 0;
}

int16_t step_enabled(StepResult* r) {
    if (r->step && r->step->units) {
        step_show(r, r->description);
        return 1;
    }
    if (r->step) r->step->step_number = static_cast<int16_t>(-(r->step->step_number + 1));
    return 0;
}

void derive_limits(StepRecord* s) {
    if (s->absolute[0] != 0.0 || s->absolute[1] != 0.0) return;
    const double nominal = s->tolerance[2];
    s->absolute[0] = nominal - nominal * s->tolerance[0];
    s->absolute[1] = nominal + nominal * s->tolerance[1];
}

int16_t step_done(StepResult* r) {
    if (!r->step) {
        post_error("TEST ERROR->(step_done) NO STEP RECORD");
        return -1;
    }
    derive_limits(r->step);
    if (r->step->step_number >= 0 && checkspec(r) != 0) return -1;
    r->description.clear();
    if (CntlNextStep(r->step)) return 1;
    // The end of the section is no error; a step that cannot be read is.
    if (last_error() != "CONTROL ERROR-> NO MORE STEP") return -1;
    clear_error();
    return 0;
}

int16_t test_end(StepResult* r) {
    if (r->fail_count != 0)
        post_error("TEST FAILED " + std::to_string(r->fail_count) + " STEPS , " + g_test_name);
    if (errlog_check(g_test_name.c_str()) == -1) return -1;
    return r->fail_count > 0 ? -1 : 0;
}
