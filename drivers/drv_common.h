// What several model drivers share beyond the instrument layer's helpers:
// status polls with a time limit, and the numeric arguments of handlers.
#pragma once

#include <cstdint>

#include "instruments/drvr_parse.h"

namespace drv {

// The current instrument's status byte; -1 when the poll failed (shown at
// once as the instrument that will not communicate).
int16_t poll_status();
// Polls until the status byte has a bit of `mask` (any nonzero byte when
// mask is 0) or `seconds` have passed: the byte, 0 on time-out, -1 when a
// poll failed.
int16_t wait_status(double seconds, uint8_t mask);
// The time-out argument of "SEND": absent, unreadable or not positive: 5 s.
double send_timeout(const char* argument);
// Argument `i` of the words as a number: 0; or -1 after the no-argument
// message (`what` with the keyword) or the illegal-argument message.
int16_t number_arg(const Words& w, size_t i, const char* what, double* value);

// Status bytes of the maker's (KOV) instruments, serial-poll values with
// the service request bit.
constexpr int16_t KOV_COMPLETE = 66;      // operation complete
constexpr int16_t KOV_COMMAND_ERROR = 97;
constexpr int16_t KOV_EXECUTION_ERROR = 98;
constexpr int16_t KOV_INTERNAL_ERROR = 99;
constexpr int16_t KOV_OVER_RANGE = 102;

// A reading of the KOV DM7210 and DM7310: "OPC ON;SEND", (DM7210: a settling
// wait,) the status byte: over range, error, time-out, or complete and the
// reading; "OPC OFF" in every case.
int16_t kov_reading(const char* label, bool settle, double timeout, double* result);

// A relay scanner of the router: "OPEN <list>", "CLOSE <list>" and
// "RESET" as the model writes them (format with the list; reset text).
struct RelayScanner {
    const char* label;
    const char* open;
    const char* close;
    const char* reset;
};
int16_t run_relay_scanner(const RelayScanner& model, const char* command);

}  // namespace drv
