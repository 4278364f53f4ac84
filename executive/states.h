// The routines of the main state machine's states, and what start-up calls
// of the selection and clock modules.
#pragma once

#include <cstdint>

// Number of device types (from the dutlist file or the built-in list),
// recorded in the selection module.
int count_duts();

int select_dut();                // state 0: 0, or -1 after posting an error
int select_sequence();           // state 1, with setup_dut and get_sn
int select_mode();               // state 2
int select_tests(bool* done);    // state 3: done set when nothing more is to run
int run_tests(bool* end);        // state 4: end set when the operator ended the sequence
int16_t completed_menu();        // state 5: the next MainState; never fails
int16_t interrupt_menu(int16_t end_code);  // the next MainState

// The clock check (asks once per program run): 0, or -1 from system_error.
int check_pc_clock();

// The two repeat flags that let the sequence-completed menu skip the device
// and sequence choice.
void clear_repeat_flags();
