// What several model drivers share beyond the instrument layer's helpers:
// status polls with a time limit, and the numeric arguments of handlers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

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

// The argument of a keyword through its map, written (and kept in *keep when
// given). No argument: the no-argument message with `what`; an argument not
// in the map: the illegal-argument message with `illegal` (`what` when
// null).
int16_t write_mapped(const Words& w, std::span<const KeywordRow> map, const char* what,
                     const char* illegal = nullptr, std::string* keep = nullptr);

// The row of a table whose `name` equals `name`, or nullptr.
template <class Row>
const Row* named(std::span<const Row> table, const std::string& name) {
    for (const Row& r : table)
        if (name == r.name) return &r;
    return nullptr;
}

// Ranges given by their full scale, lowest first (0: no such range): the
// number (1 the lowest) of the lowest range that holds the value, 0 when
// none does.
int range_for(std::span<const double> full_scale, double value);

// What a multimeter's "RANGE <value> <function>" asks for, checked against
// the function the meter is in: 1 for AUTO; 0 with |value| in *value; -1
// (posted). `missing` is the message when the function is not given (null:
// the no-argument message "DMM 'RANGE <value>'").
int16_t range_request(const Words& w, const std::string& function, const char* missing, double* value);

// The ohms value of "TESTAMPS? <ohms>": 1 when none is given, 0 with |ohms|
// in *value, -1 (posted).
int16_t ohms_argument(const Words& w, double* value);

// A supply setting takes effect: wait half a second, then the status byte;
// 98 means the supply refused it ("%g %s WOULD EXCEED PS RANGE").
int16_t supply_settled(double value, const char* keyword);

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
// `timeout_text` is the time-out message (null: the DMM's).
int16_t kov_reading(const char* label, bool settle, double timeout, double* result,
                    const char* timeout_text = nullptr);

// A reading of the KOV 3780's meters: the service-request setting saved
// ("RQS?"), "RQS ON; OPC ON; <query>", the status byte (98, 99: error;
// time-out), the reading, the setting restored and "OPC OFF".
int16_t kov3780_reading(const char* query, double timeout, double* result);

// "<keyword> <value> HIGH|LOW": the LOW (first) or HIGH (second) figure of a
// tolerance table for the value (its magnitude when `magnitude`) in
// *result. No value, an unreadable one, or a tolerance word missing: the
// tolerance-value messages.
int16_t spec_keyword(const Words& w, const char* label, std::span<const SpecRow> table, double* result,
                     bool magnitude = false);

// A relay scanner of the router: "OPEN <list>", "CLOSE <list>" and
// "RESET" as the model writes them (format with the list; reset text).
struct RelayScanner {
    const char* label;
    const char* open;
    const char* close;
    const char* reset;
    uint8_t refused;  // the status bit of a command the scanner did not carry out
};
int16_t run_relay_scanner(const RelayScanner& model, const char* command);

}  // namespace drv
