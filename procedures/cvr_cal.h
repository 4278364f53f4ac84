// The search of cvr_calibration, apart from the DUT it runs on: the DAC
// value at which the internal reference gives a wanted trace level.
//
//   CvrSearch s{target, start, step, clip};
//   s.set_dac = [](int32_t a) { return setdac(12, a); };
//   s.level = [](double* l) { return trace_level(l); };
//   double dac;
//   const char* why = nullptr;
//   if (cvr_dac_match(s, &dac, &why) != 0) ...   // why: "CVR DAC MATCH FAILED", ...
#pragma once

#include <cstdint>
#include <functional>

struct CvrSearch {
    double target = 0;  // the level the applied voltage gave (16-bit levels)
    int32_t start = 0;  // DAC value the search starts at
    int32_t step = 0;   // DAC counts of one step (levels per step are measured)
    double clip = 0;    // a level at or beyond this counts as clipped
    // Sets the DAC (0 or -1, posted); the DUT clamps to its 12 bits itself.
    std::function<int16_t(int32_t dac)> set_dac;
    // The trace level now (0 or -1, posted).
    std::function<int16_t(double* level)> level;
};

// Runs the search. 0 with *dac the interpolated match; -1 with *why the
// search's own failure (nullptr when set_dac or level failed and posted).
int16_t cvr_dac_match(const CvrSearch& s, double* dac, const char** why);
