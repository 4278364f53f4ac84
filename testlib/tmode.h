// The test-mode letters of TMODE, read when the DUT is set up.
//
//   C reserved, D every step into the pass/fail table, F stop after a failed
//   step, M manual generators (no table header, no serial number asked),
//   S stop after every step.
#pragma once

struct TestModeFlags {
    bool reserved = false;      // C: set, read by nothing
    bool display_all = false;   // D
    bool stop_on_fail = false;  // F
    bool manual_gen = false;    // M
    bool single_step = false;   // S
};

extern TestModeFlags g_tmode;

// Clears the five flags; unless TMODE is unset or "OFF" (any case), every
// letter of its value sets its flag and other characters are ignored.
void read_tmode();
