// The run settings from the environment, the calibration configuration file
// and the trace monitor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What read_run_settings took from the environment. The display texts are
// shown on the settings screen and written into the data log.
struct RunSettings {
    std::string station = "PC";      // MOSKSTATION
    std::string log = "NOT SET";     // MOSKLOG
    std::string trace = "OFF";       // MOSKTRACE
    std::string print = "NOT SET";   // MOSKPRINT
    std::string leep = "1";          // MOSKLEEP
    std::string fail = "ASK";        // MOSKFAIL
    std::string hardcopy = "OFF";    // MOSKHARDCOPY: "NORMAL", "FAIL" or "OFF"
    int trace_wait = 1;              // seconds each trace line stays on screen
};
extern RunSettings g_settings;

// The four trace flags of MOSKTRACE.
struct TraceFlags {
    bool gpib = false;     // G
    bool monitor = false;  // O: monitor and DUT
    bool log = false;      // L: data log
    bool driver = false;   // D
};
extern TraceFlags g_trace;

// MOSKFAIL: 0 ASK, 1 CONTINUE, 2 ABORT.
extern int16_t FailMode;
// The data log's mode (MOSKLOG): 0 OFF, 1 ON, 2 FAIL, 3 DEBUG; it lives in the data log.
extern int16_t LogMode;

// Takes out of a text from outside what would break a data-log record or a
// step string (double quotes, ";", control characters). True when it did.
bool drop_unloggable(std::string& text);

// Reads MOSKSTATION, MOSKLOG, MOSKTRACE, MOSKPRINT, MOSKLEEP, MOSKFAIL,
// MOSKFILES, MOSKHARDCOPY and MOSKCALFAC in that order. Only the calibration
// file can fail: 0 or -1.
int read_run_settings();

// Info strings 6 to 9 from the first four lines of the calibration
// configuration file (MOSKCALFAC, default "cal_cfg"). A missing file is no
// error: 0 or -1.
int read_cal_cfg();

// Trace points: when the flag of that kind of trace is set, the routine's
// name (such as "seq_start()") is shown for the MOSKLEEP time.
void trace_driver(std::string_view routine);
void trace_dut(std::string_view routine);
void trace_gpib(std::string_view routine);
void trace_log(std::string_view routine);
void trace_monitor(std::string_view routine);
// DUT I/O trace (flag G): the routine and the first 76 characters of the
// data, the calibration password masked (mask_password).
void trace_dutio(std::string_view routine, const char* data);
// The text with the word after each "PASSWORD" (any case) as stars.
std::string mask_password(std::string text);
// Shows "<name> FUNCTION ->   '<routine>'" and waits the trace time.
void trace_show(std::string_view name, std::string_view routine);

// The printer status of the settings dialogs: "ON-LINE", "OFF-LINE" or
// "UNAVAILABLE".
std::string printer_status();
