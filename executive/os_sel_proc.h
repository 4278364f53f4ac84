// Sequence selection: the chosen sequence, its test table and the binding
// of each test to its procedure in FuncList.
#pragma once

#include <cstdint>

#include "executive/os_sel_dut.h"

SequenceRecord* current_sequence();

// The FuncList index bound to the test at `position` (0-based) of the current
// sequence, or -1.
int16_t find_test_proc(int16_t position);

void reset_sequence_selection();
