// The DUT's own error log, checked at the end of every test and at the
// start and end of every sequence. An entry is harmless when it holds one of
// the OK_LOG_ERRORS texts of the control file's ERROR_LOG block; an entry
// that names the power-up diagnostics ("pu_diag") is judged by the DUT's
// diagnostic log, whose failing lines are harmless only with one of the
// OK_DIAG_ERRORS texts.
#pragma once

#include <cstdint>
#include <string>

// End of every test: -1 (with "FAILED ERRLOG CHECK" posted and the test
// added to the DUT's log) when serious entries appeared that were not
// known, else 0.
int16_t errlog_check(const char* test_name);
// Sequence start (code -1) and end (the sequence's end code): -1 on error
// or serious entries, anything else otherwise. At the start, serious
// entries of a VDX5xx are cleared by a power cycle that the operator makes.
int16_t errlog_reset(int16_t code);
// Whether one error-log entry is serious (the DUT's diagnostic log is read
// for a "pu_diag" entry). 0, or -1 when the DUT cannot be asked.
int16_t pu_diag(const std::string& entry, int16_t* serious);
// Waits up to `timeout_s` seconds for the DUT's power-on event; *event is
// -1 when the time ran out. 0, or -1 for another event.
int16_t wait_power_on(int timeout_s, int16_t* event);
// Serious entries already reported (0 once the log is cleared).
int16_t errlog_known_serious();
// Back to a fresh program run: no serious entry known.
void errlog_forget();
