// The DUT's calibration constants and DAC registers, and the NV RAM's
// write protection.
//
//   if (DutWrite(cal_password_command()) < 0) return -1;   // ":PASSWORD JUNIPER" (MOSKCALPASSWORD)
//   if (word_const_write(4300, 2, dac) != 0) return -1;     // WORDCONSTANT:ATOFFSET 4300,2,<dac>
//   int32_t status;
//   if (long_const_read(4108, &status) != 0) return -1;
//
// A query's value is the last comma-separated field of the reply. Every
// operation returns 0 or -1 (posted).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Calibration-status codes the DUT keeps per calibration group.
inline constexpr int32_t kCalStarted = 552;
inline constexpr int32_t kCalIncomplete = 547;
inline constexpr int32_t kCalComplete = 548;
inline constexpr int32_t kCalFailed = 549;

// The password that opens the DUT's calibration commands: MOSKCALPASSWORD,
// JUNIPER when it is unset or empty.
std::string cal_password();
// "PASSWORD <password>" with the prefix the caller writes (":" or "").
std::string cal_password_command(std::string_view prefix = "");

// Writes; an offset below 0 addresses the constant itself.
int16_t word_const_write(int32_t address, int offset, int value);
int16_t long_const_write(int32_t address, int32_t value);
int16_t float_const_write(int32_t address, int offset, double value);
// ":BYTECONSTANT:AT <address>, <text>" with the text as it stands.
int16_t byte_const_write(int32_t address, std::string_view text);
// Reads.
int16_t word_const_read(int32_t address, int offset, int32_t* value);
int16_t long_const_read(int32_t address, int32_t* value);
int16_t float_const_read(int32_t address, int offset, double* value);
// Sets a DAC register of the DUT directly.
int16_t setdac(int dac, int value);

// Makes sure the NV RAM is in the wanted state (1 unprotected, 0 protected),
// telling the operator to move the switch until it is; the constant at
// `address` is probed and restored. The password must have been sent since
// the unit's last reset: a locked unit refuses the probe's writes and looks
// protected. 0 or -1.
int16_t nvram_protect(int wanted, int32_t address);
// The state last found: 1 unprotected, 0 protected (also before any test).
int nvram_state();
