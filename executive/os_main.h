// The program's entry point, the main state machine and the orderly end.
#pragma once

#include <cstdint>

// Identification strings in the form of an RCS header: "$Header: ", a name,
// a blank, the revision word, a blank, a date and further words, "$".
extern const char APPL_RCSID[];   // the application (the test program)
extern const char MOSK_RCSID[];   // the executive

// Runs the test executive: start-up, the state loop, terminate. Returns only
// through the exit handler (the exit status is always 0).
int mosk_main(int argc, char** argv);

// Ends the program in order: the data log closed with `code`, the GPIB boards
// off line, the control file closed, the screen given back; exit status 0.
[[noreturn]] void terminate(int16_t code);

// What a Ctrl-C (or a break key) does before the restart point: Ctrl-C held
// off, break keys off, both buses untalked and unlistened, window colours and
// soft keys restored, user files closed.
void interrupt_handler();
// What any other signal does: the running test and sequence logged as a
// system interrupt, the signal number shown, then interrupt_handler.
void fault_handler(int signal);

// The application revision of RunInfo from APPL_RCSID: 0, or -1 (posted).
int get_appl_revision();
// The operator name from USER, or asked; shown in header field 0.
void get_operator_name();

// What start-up and the state loop call of the other modules. Tests may put
// routines of their own in place of these; nullptr puts the station's back.
struct ExecutiveRoutines {
    int (*count_duts)();
    int16_t (*read_r_config)();
    int (*check_pc_clock)();
    void (*clear_repeat_flags)();
    int (*select_dut)();
    int (*select_sequence)();
    int (*select_mode)();
    int (*select_tests)(bool* done);
    int (*run_tests)(bool* end);
    int16_t (*completed_menu)();
    int16_t (*interrupt_menu)(int16_t end_code);
};
const ExecutiveRoutines& station_routines();
void set_executive_routines(const ExecutiveRoutines* routines);

// terminate ends the process through the exit handler, std::exit by default.
// A test that runs the executive in its own process installs one that leaves
// the executive another way; it must not return.
using ExitHandler = void (*)(int status);
void set_exit_handler(ExitHandler handler);
