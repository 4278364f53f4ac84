// Small services the DC procedures share: commands composed printf-style
// for the DUT, the supply and the router, and the set-up that leaves one
// channel alone on the screen.
//
//   if (dut_cmd(strf("CH%d:VOLTS %.3lf", ch, vdiv)) != 0) return -1;
//   if (ps_cmd(strf("VOLTS %.6lf", volts)) != 0) return -1;
//   if (channel_alone(ch) != 0) return -1;
//
// Each returns 0, or -1 with the failing layer's text posted.
#pragma once

#include <cstdint>
#include <string>

#include "control/cntl_interface.h"

// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string strf(const char* format, ...);

// One DUT command.
int16_t dut_cmd(const std::string& command);
// One supply command (unit 1 unless told).
int16_t ps_cmd(const std::string& command, int16_t unit = 1);
// One router command.
int16_t route_cmd(const std::string& command);

// The step's VARS: its first four lines, the fourth a count of at least 1
// (*count). Fewer lines, or a count below 1: `bad` through test_error
// with the test's name, -1.
int16_t step_vars(const char* bad, TextList* vars, int* count);

// ":SELECT:CH1 OFF;CH2 OFF;CH3 OFF;CH4 OFF", ":SELECT:CH<n> ON",
// ":DATA:SOURCE CH<n>", ":CH<n>:BANDWIDTH TWENTY".
int16_t channel_alone(int channel);
