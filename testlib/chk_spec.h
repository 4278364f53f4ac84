// Step evaluation: the record that carries a measured step from a procedure
// to checkspec, the comparison kinds, the running status and the pass/fail
// table, and the step bookkeeping every procedure walks its steps with.
//
//   StepRecord step;                       // the procedure's own step storage
//   StepResult* r = result_reset();        // running status back to "passing"
//   r->step = &step;
//   r->value_digits = 3; r->limit_digits = 2; r->cmp_def = CMP_RANGE;
//   for (int more = CntlFirstStep(name, &step) ? 1 : -1; more == 1;) {
//       r->description = step.step_name;
//       if (step_enabled(r)) r->value = measure();   // skipped: number made negative
//       more = step_done(r);                         // judge, log, next step
//   }
//   if (more < 0) return -1;
//   return test_end(r);                    // "TEST FAILED n STEPS" and the DUT's error log
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "control/cntl_interface.h"

// The comparison kind of a step (CMP_DEF). Kinds 4 to 7 judge a flag that
// the procedure stores in the value: 1 pass, 0 fail.
enum CmpDef : int16_t {
    CMP_RECORD = 0,     // always passes; the value is only recorded
    CMP_RANGE = 1,      // low <= value <= high
    CMP_HIGH = 2,       // value <= high
    CMP_LOW = 3,        // value >= low
    CMP_FLAG_HIGH = 4,  // flag; the high limit is logged
    CMP_FLAG_LOW = 5,   // flag; the low limit is logged
    CMP_FLAG = 6,       // flag; no limit is logged
    CMP_FLAG_BOTH = 7,  // flag; both limits are logged
};

// One record shared by every procedure (result_reset hands it out).
struct StepResult {
    double value = 0.0;        // measured value, in the step's unit
    char pf = 'P';             // verdict of the last evaluation
    std::string description;   // shown and logged; the step name or a composed "CH%d %s"
    std::string comment;       // last field of the logged line; procedures leave it empty
    std::string spare;         // not used
    int16_t failed = 0;        // set to 1 when a step fails
    int16_t value_digits = 0;  // decimals of the measured value
    int16_t limit_digits = 0;  // decimals of the limits
    int16_t cmp_def = 0;       // CmpDef
    int16_t fail_count = 0;    // failed steps of the current procedure
    StepRecord* step = nullptr;  // the procedure's step storage
};

// Running-status texts on the title line.
inline constexpr const char* kStatusPassing = "            passing   ";
inline constexpr const char* kStatusFailing = "*** F A I L I N G ***";
// Second title line above the pass/fail table (not in manual-generator mode).
inline constexpr const char* kTableHeader =
    "P/F | Step Description             |  Lo Spc  | Measured |  Hi Spc  | Units";

// Judges the step against its limits, logs the result line (kind C, with
// the advertised limits beside them, when the step has advisory limits,
// else D), shows it in the pass/fail table when it failed (every step with
// TMODE D) and stops for the operator with TMODE S or F. 0, or -1 for an unknown CMP_DEF (nothing
// logged) or a logging failure (the verdict and the counts stand).
int16_t checkspec(StepResult* result);
// The result line checkspec logs for the step as it stands, and whether it
// goes to the log as kind C. Empty for an unknown CMP_DEF.
std::string step_line(const StepResult& result, bool* kind_c);
// Appends the step's line to the pass/fail table in the message window.
int16_t pf_line(const StepResult& result);

// Clears the record (verdict 'P', empty texts, counts 0) and sets the
// running status to passing. Returns the shared record.
StepResult* result_reset();
// Shows `text` and the running status on the title line ("RESET": only the
// status goes back to passing). A verdict of 'F' turns the status to
// failing until the next reset.
int16_t step_show(StepResult* result, std::string_view text);
// The running status as shown.
const std::string& running_status();
// 1 when the step has a unit (its description is shown); otherwise the step
// number n becomes -(n + 1), so it is neither judged nor logged, and 0.
int16_t step_enabled(StepResult* result);
// Limits from the tolerance set when both are 0, checkspec unless the step
// number is negative, then the next step: 1 loaded, 0 the section is
// finished, -1 error.
int16_t step_done(StepResult* result);
// Low and high limits from the tolerance values (minus fraction, plus
// fraction, nominal) when both absolute limits are exactly 0; written back
// into the step record.
void derive_limits(StepRecord* step);
// Ends a test: "TEST FAILED %d STEPS , %s" when steps failed, then the DUT's
// error-log check. 0 when every step passed and the log is clean, else -1.
int16_t test_end(StepResult* result);
