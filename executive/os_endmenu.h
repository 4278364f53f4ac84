// State 5, the sequence-completed menu.
#pragma once

#include <cstdint>
#include <vector>

// The sequence's end code from the test status bytes: the first test that is
// not marked passed decides (interrupted: operator interrupt, failed: fail);
// all passed: pass.
int16_t sequence_end_code(const std::vector<uint8_t>& status);

// Forgets the last choice (a fresh program run).
void reset_completed_menu();
