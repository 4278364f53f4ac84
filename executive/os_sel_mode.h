// Starting a sequence: the run mode, the loop criteria and the status
// byte of every test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/menu.h"

// The run's loop criteria (the list entry's "*" may store a new one).
extern LoopSpec g_loop_spec;

// Run mode as last chosen: 0 FULL, 1 PARTIAL, 2 SELECT (-1 before the first
// choice). A copy is kept in g_run.test_mode.
extern int16_t TestMode;

// One byte per test of the sequence.
enum : uint8_t { STATUS_FAILED = 0, STATUS_PASSED = 1, STATUS_INTERRUPTED = 2 };
extern std::vector<uint8_t> TestStatus;

// Back to the state of a fresh program run.
void reset_mode_state();

// The LOOPING header text for `pass` (0 before the first pass), or nothing
// when the criteria are the plain default (one pass, action FailMode on
// a failure).
std::optional<std::string> looping_text(const LoopSpec& loop, int16_t fail_mode, int16_t pass);
// Makes the console's list entry use the run's FailMode, LoopSpec and help.
void install_menu_hooks();
// Shows the run's loop state in the LOOPING header field (erases the field
// when there is nothing to show).
void show_looping(int16_t pass);
