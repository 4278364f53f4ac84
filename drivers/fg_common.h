// What the function-generator drivers share: amplitudes asked for in any of
// the language's units, taken to volts peak to peak for the waveform in use,
// and the refusal of a keyword a model has no control for.
#pragma once

#include <cstdint>
#include <string>

#include "instruments/drvr_parse.h"

namespace fgdrv {

enum class Wave : uint8_t { Dc, Sine, Square, Triangle, Ramp, Pulse };

// Volts peak to peak per volt rms of a waveform (DC and pulses: as a
// square wave).
double crest_pp_per_rms(Wave w);
// The amplitude of an amplitude keyword (VPP, VPK, VRMS, DBM into 50 ohms)
// with value x, as volts peak to peak of waveform w.
double to_vpp(const char* keyword, double x, Wave w);

// "DRIVER ERROR-> FG <keyword> COMMAND NOT SUPPORTED BY THE <model>"; -1.
int16_t not_on_model(const Words& w, const char* model);

// The number argument of a keyword: "FG <keyword>" names it in messages.
int16_t fg_number(const Words& w, size_t i, double* value);

}  // namespace fgdrv
