// What the calibration-generator drivers share: the maker's oscilloscope
// calibrators (KOV CG7201/CG7210 and CG7211) speak one language and differ
// in their outputs and limits.
//
// Language: "MODE DCV|SQR|EDGE|MARK|CURR", "MAG %e" (the output in volts,
// amperes or, for time marks, seconds), "MULT 1|10|100" (the output
// multiplier), "POL +|-", "CHOP ON|OFF" (DC chopped at the frequency),
// "EDGE RISE|FALL", "FREQ %e", "TERM 50|1M" (the load the output is
// specified into), "TRIG OFF|DIV1|DIV10|DIV100" (the trigger output),
// "OUT ON|OFF", "DEV %+.2f" (the output moved by that many per cent, as
// with the front panel's error control), "DEV?" (answers the per cent the
// output is moved by), "INIT". Status 97 or 98 after a string it refused;
// the driver polls it before every command text.
#pragma once

#include <cstdint>
#include <span>

#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace cgdrv {

struct Output {
    const char* keyword;  // MODE argument: DC, SQUARE, EDGE, MARKER, CURRENT
    const char* code;     // "MODE DCV"
    double low, high;     // MAG * MULT into 1 MOhm (or amperes, seconds)
    double high_50;       // the largest into 50 ohms (0: as into 1 MOhm)
    double accuracy;      // per cent of the output
};

struct Model {
    const char* label;  // frame messages
    const char* name;   // "CG7201" in error texts
    std::span<const Output> outputs;
    double freq_low, freq_high;
    double error_limit;  // |ERROR_SET| in per cent
};

void use(const Model& model, double* result);
int16_t run(const char* command);

}  // namespace cgdrv
