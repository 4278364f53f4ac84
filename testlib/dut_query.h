// The exchanges the DUT helpers share: a query and its reply as text, as a
// whole number or as a number, with one message when the reply is not one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dutq {

// Sends `query` and reads the reply (at most `limit` characters), without
// the line end. 0 or -1 (the channel's text).
int16_t ask(std::string_view query, std::string* reply, int limit = 99);
// The reply read as a number: "TEST_ERROR ->(caller) NOTHING RETURNED FROM
// DUT" when empty, "... NOT A NUMBER FROM DUT: <reply>" when it is no number.
int16_t ask_number(const char* caller, std::string_view query, double* value, int limit = 99);
// The same, read as a whole number.
int16_t ask_long(const char* caller, std::string_view query, long* value);
// The reply text as a finite number (leading blanks allowed, trailing
// blanks and line ends too); false when it is none.
bool parse_number(std::string_view text, double* value);
// Drops trailing line ends and blanks.
std::string_view trim_end(std::string_view text);
// Where the data of a definite-length block begin in `reply` (`length`
// bytes), or -1: "#", one digit d (1-9), d digits of length, all within the
// first 20 characters, and at least `bytes` bytes of data declared and
// present.
long block_data_start(const char* reply, long length, long bytes);
// The number after `key` in a preamble text: from the blank after the key
// to the next ";" (at most 29 characters). False when the key is not there,
// the value is too long or is no number.
bool preamble_field(std::string_view preamble, std::string_view key, double* value);
// Sends a command; 0 or -1.
int16_t send(std::string_view command);

}  // namespace dutq
