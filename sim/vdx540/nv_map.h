// Where the unit keeps what in its NV RAM, and what a unit's NV RAM holds
// when it leaves the line.
//
// The station reaches the constants by the addresses of its control file;
// the firmware's own data lie above NvRam::kConstants.
#pragma once

#include <cstdint>

#include "sim/vdx540/nvram.h"
#include "sim/vdx540/unit.h"

namespace sim::nvmap {

// Calibration status (long): the vertical group and the self-calibration.
constexpr int64_t kVertStatus = 4100;
constexpr int64_t kSpcStatus = 4108;
// The reference gains (float) X100, X10, X1 at offsets 1..3.
constexpr int64_t kCvrGains = 4200;
// The LF trim DACs (word) of CH1..CH4 at offsets 0..3.
constexpr int64_t kLfDacs = 4300;
// The calibration temperature (byte, degrees C) and the temperature skew
// (long, fs per degree).
constexpr int64_t kCalTemp = 4400;
constexpr int64_t kTempSkew = 4404;
// The HF DACs (word) per V/div index 1..13 of CH1..CH4.
constexpr int64_t kHfDacs[4] = {4500, 4540, 4580, 4620};
// The glitch-trigger ramps 1F, 1S, 2F, 2S: KRAMP (float, s), TFLOP (float,
// s), COUNT_OFF (long) at +0, +4, +8.
constexpr int64_t kRamps[4] = {4660, 4680, 4700, 4720};
// The pulse-trigger latencies T1, T2 (float, s).
constexpr int64_t kPnpT1 = 4760;
constexpr int64_t kPnpT2 = 4768;
// Trigger-position skews (long, ps): EDGE, GLITCH, RUNT, CH1..CH4, TRIG1..TRIG4.
constexpr int64_t kSkews = 4800;

// The firmware's own data.
constexpr int64_t kSpcData = 6144;        // self-calibration results (512 bytes)
constexpr int64_t kCommunication = 6656;  // HEADER, encoding, *PSC, enables
constexpr uint8_t kCommunicationMark = 0xA5;

// Fills a fresh NV RAM as the unit's preset has it.
void nv_defaults(NvRam& nv, const UnitSpec& unit);

}  // namespace sim::nvmap
