// The test list: the tests of the sequence that the run goes through, in
// order, as 1-based positions in the sequence's test table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Expands a list text ("1,4-6,8-", checked beforehand by the list entry):
// numbers and ranges separated by ","; a range runs in its own direction, and
// a range with nothing (or 0) after "-" ends at `ntests`. Duplicates stay.
std::optional<std::vector<int16_t>> make_test_list(std::string_view text, int16_t ntests);

// The current test list and its current node (the test about to run or
// running); the node is none when the list is exhausted or dropped.
const std::vector<int16_t>& test_list();
bool test_list_running();
int16_t current_test_number();  // 1-based; 0 when there is no current node
void advance_test_list();       // the next node becomes current
void rewind_test_list();        // the head becomes current
void drop_test_list();          // no current node
// Back to the state of a fresh program run.
void reset_test_list_state();
// Remaining passes over the list (negative: endless).
extern int16_t g_remaining_passes;
