// Manual-generator assistance: the routines that route a manual leveled
// sine generator (SG253 below 245 MHz, SG254 from 245 MHz up) to the DUT and
// guide the operator to set its frequency and amplitude against the DUT's
// own readings, going on only when enough readings in a row are within
// tolerance.
//
//   // hf_cal's generator operation in manual-generator mode:
//   if (hf_manual_generator("FREQ 1.0e8; ATTEN 2; VPP 0.6; OUT ON", 1, 1.0e8, 1) != 0) return -1;
//   // pnp_latency:
//   if (pnp_manual_setup(cmd) != 0) return -1;
//   double half_period;
//   if (pnp_adjust_frequency(&half_period) != 0) return -1;
//
// Generator numbers are 1 (SG253) and 2 (SG254); the texts name them
// "SG25<n + 2>". A DUT that never triggers keeps the operator asked to
// check the cables; there is no time-out, the interrupt key ends it.
// Every other failure returns -1 with the lowest failing routine's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The modes of the frequency and amplitude routines.
inline constexpr int16_t kManualReference = 0;      // SG254 on its 6 MHz reference output
inline constexpr int16_t kManualFrequencyOnly = 5;  // the closing summary has no amplitude line

// The generator for a frequency: 1 below 245 MHz, else 2.
int manual_generator_for(double frequency);

int16_t wait_triggered(int generator, double frequency);
int16_t set_frequency(int generator, double frequency, double tolerance, int16_t mode, int count);
int16_t check_frequency(int generator, double frequency, double tolerance, int16_t mode, int count);
int16_t set_amplitude(int generator, double frequency, double tolerance, int16_t mode);
// Shows "Confirm Signal Source Setup" and waits for the operator.
int16_t confirm_source();
int16_t route_manual(int generator, int channel, int second);
// The number after `keyword` and a blank, up to ";" or the end (the
// keyword is found in any case); nothing when the keyword is absent.
std::optional<double> keyword_value(std::string_view keyword, std::string_view command);

// Entry routines of the procedures.
int16_t hf_manual_generator(const char* command, int16_t mode, double frequency, int channel);
int16_t pnp_manual_setup(const char* command);
int16_t pnp_adjust_frequency(double* result);
int16_t glitch_manual_setup(const char* command);
int16_t trigpos_manual_setup(const char* command);

// The routines' shared state (for tests).
struct ManualGenState {
    int measured_channel = 1;
    int routed[2] = {1, 0};       // channel and second channel of the last routing
    double target = 6;            // divisions
    double volts_per_div = 0.1;
    int last_generator = 0;
};
ManualGenState& manual_gen_state();
