// What the counter drivers share: the handlers of the input settings
// ("ATT A 10", "COUP B AC", "LEVEL A 0.5", "SLOPE B NEG", "TERM A 50"),
// averaging, automatic levels and the amplitude query, each writing the
// model's own string.
//
//   constexpr dcdrv::Model kModel{"ATT %s,%s", "COUP %s,%s", ...};
//   dcdrv::use(kModel, result);                 // in the entry, every call
//   constexpr CommandRow kTable[] = {{"ATT", dcdrv::att}, ...};
#pragma once

#include <cstdint>

#include "instruments/drvr_parse.h"

namespace dcdrv {

// The model's strings: each takes the channel ("A" or "B") and then the
// setting as text, except `level` (a double) and `avg` (a double, whole).
struct Model {
    const char* att;    // setting "1" or "10"
    const char* coup;   // "AC" or "DC"
    const char* slope;  // `slope_pos` or `slope_neg`
    const char* slope_pos;
    const char* slope_neg;
    const char* term;   // "50" or "1M"
    const char* level;
    const char* avg;    // no channel
    const char* ampl;   // the amplitude query
    const char* automatic;  // "ON" or "OFF", no channel
    int max_averages;
};

// The model and result pointer of the running command.
void use(const Model& model, double* result);
double* result();

int16_t att(const Words& w);
int16_t coup(const Words& w);
int16_t slope(const Words& w);
int16_t term(const Words& w);
// The trigger level within +-5 V times the channel's attenuation.
int16_t level(const Words& w);
int16_t avgs(const Words& w);
int16_t automatic(const Words& w);
// The input's peak-to-peak volts into the result.
int16_t ampl(const Words& w);
// The running counter's inputs back to x1 (a reset); each counter keeps
// its own.
void reset_inputs();

}  // namespace dcdrv
