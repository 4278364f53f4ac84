// The device's hooks around a sequence and the catalogue dispatcher.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// FuncList index of the test about to run (-1: none).
extern int16_t g_proc_index;
// Name of the test about to run or running: the TEST label its procedure
// opens with CntlBegin (empty: none).
extern std::string g_test_name;

// Calls the procedure at the current procedure index; an index outside the
// catalogue posts "TEST ERROR->(entry)UNRECOGNIZED FUNCTION IN Funclist", -1.
int16_t test_dispatcher();

// Start of a sequence: the DUT error-log check (start form), the ship
// document start, the calibration-status start. 0 or -1.
int16_t seq_start();
// End of a sequence, called by the data log's logsf while a sequence is open:
// calibration-status end, report and ship document, DUT error-log check.
int16_t seq_end(int16_t end_code);

// Whether seq_start has run for the open sequence (logsf then calls seq_end).
void mark_sequence_open();
bool sequence_open();
void forget_sequence_open();

// What the executive calls on the unit's behalf. The defaults are the
// station's routines; a test of the executive installs its own.
struct DeviceHooks {
    std::function<int()> setup_dut;
    std::function<int()> get_sn;
    std::function<int()> seq_start;
    std::function<int(int16_t)> seq_end;
    std::function<int()> init_instr;  // reset every instrument
    std::function<int()> dut_init;    // reset the DUT
};
DeviceHooks& device_hooks();

// Everything the device and sequence selection and the sequence run keep
// between states, back to a fresh program run (the hooks stay).
void reset_sequence_state();
void restore_device_hooks();
