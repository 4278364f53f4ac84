// The frame every test procedure follows, so that all of them behave the
// same towards the executive, the data log and the operator.
//
// A procedure starts its frame, reads its test-level control data and sends
// its set-up, walks the sections named by SECTIONS, and returns test_end:
//
//   int16_t my_check() {
//       ProcFrame f;
//       if (frame_begin(f, "$Revision: 1.8 $", 3, 2, CMP_RANGE) != 0) return -1;
//       if (send_dut_list("DUT_SET", SCOPE_TEST) != 0) return -1;
//       VariableRecord offset;
//       if (CntlVar("SEC_STEP_OFFSET", &offset, SCOPE_TEST) != 0) return -1;
//       for (const std::string& s : f.sections) {
//           const int16_t rc = run_channel_section(f, s, int16_t(offset.value), true,
//               [&](int ch) { return route_supply_to(ch); },          // before each channel
//               [&](int ch) { return measure_gain(ch, &f.r->value); });
//           if (rc != 0) return -1;
//       }
//       return frame_end(f);
//   }
//
// What the frame does:
// - frame_begin: data_header(revision) (a revision string without a number
//   ends the program there, as the data log does); CntlBegin(g_test_name);
//   result_reset with the step storage of the frame; the value digits, limit
//   digits and CMP_DEF defaults; HELPTOPIC (made current unless "NONE"; a
//   help failure ends the procedure); SECTIONS into f.sections.
// - Sections come in three shapes. Plain and named sections: run_section
//   walks the steps of the section once; the procedure derives its set-up from
//   the section's name before calling it. Channel sections:
//   run_channel_section reads CHANNELS of the section ("0" runs it on no
//   channel) and walks the steps once per channel, restarting at the first
//   step; each step's logged number is raised by (channel - 1) x step_offset
//   and its description is "CH<n> <step name>".
// - Steps: the description is set, step_enabled (when `check_enabled`; a step
//   without a unit is then neither measured nor logged), step_show, the
//   measurement stores f.r->value in the step's unit, step_done judges and logs
//   it and loads the next step.
// - Any -1 ends the procedure at once with the posted text; failed steps
//   only count, and frame_end (test_end) turns them into "TEST FAILED n STEPS
//   , name" and -1. The DUT's error-log check runs there too.
// - Control data at step level is read inside `measure` (CntlVar(...,
//   SCOPE_STEP)); the step being measured is f.step, its number f.step.step_number
//   (the logged one) and f.file_step (the one the control file gives).
// - A section of another shape (set-up between the section's start and its
//   channel list, or after its last channel) loads its first step itself and
//   calls walk_steps once per channel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control/cntl_interface.h"
#include "testlib/chk_spec.h"

struct ProcFrame {
    StepRecord step;                    // the step storage CntlFirstStep/CntlNextStep fill
    StepResult* r = nullptr;            // the shared record, pointing at `step`
    std::vector<std::string> sections;  // SECTIONS, in order
    int16_t file_step = 0;              // the current step's number in the control file
};

// Measures the current step into f.r->value: 0, or -1 (posted).
using StepMeasure = std::function<int16_t()>;
// The same for one channel of a channel section.
using ChannelStep = std::function<int16_t(int channel)>;
// Hears the verdict of each step that was judged ('P' or 'F'), with the
// step's description, after it was logged.
using StepJudged = std::function<void(const std::string& description, char verdict)>;

// The frame's start (above). 0 or -1.
int16_t frame_begin(ProcFrame& f, std::string_view revision, int16_t value_digits, int16_t limit_digits,
                    int16_t cmp_def);
// The frame's start without reading SECTIONS (procedures without steps, or
// with test-level control data to read before them).
int16_t frame_begin_no_sections(ProcFrame& f, std::string_view revision, int16_t value_digits,
                                int16_t limit_digits, int16_t cmp_def);
// SECTIONS into f.sections (an empty name is no section). 0 or -1.
int16_t read_sections(ProcFrame& f);
// One plain or named section: every step once. 0 or -1.
int16_t run_section(ProcFrame& f, std::string_view section, bool check_enabled, const StepMeasure& measure,
                    const StepJudged& judged = {});
// The steps of the section from the one loaded (CntlFirstStep) to its end,
// for `channel` (0: a plain or named section, 1-4: numbers raised by
// (channel - 1) x step_offset, descriptions "CH<n> <name>"). 0 or -1.
int16_t walk_steps(ProcFrame& f, int channel, int16_t step_offset, bool check_enabled, const StepMeasure& measure,
                   const StepJudged& judged = {});
// One channel section: `begin_section` (may be empty) once the section's
// first step is loaded and before its CHANNELS are read, `begin_channel`
// (may be empty) before the steps of each channel, `measure` for each
// step. 0 or -1.
int16_t run_channel_section(ProcFrame& f, std::string_view section, int16_t step_offset, bool check_enabled,
                            const ChannelStep& begin_channel, const ChannelStep& measure,
                            const std::function<int16_t()>& begin_section = {});
// test_end of the frame's record.
int16_t frame_end(ProcFrame& f);

// A number of the control data: CntlVar at `scope`. 0 or -1.
int16_t cntl_number(std::string_view name, int16_t scope, double* value);
// A text of the control data: the first line of CntlText at `scope`. 0 or -1.
int16_t cntl_string(std::string_view name, int16_t scope, std::string* text);
