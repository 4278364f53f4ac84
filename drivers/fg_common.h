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

// A function keyword of the language, the model's code for it, its
// waveform and the highest frequency the model makes it at (0: no limit
// of its own).
struct Function {
    const char* name;
    const char* code;
    Wave wave;
    double max_hz = 0;
};

// A model's output limits.
struct Limits {
    double min_vpp, max_vpp;
    double max_peak;    // |offset| + amplitude / 2
    double max_offset;  // |offset| alone
    double min_width, max_width;
    double min_duty, max_duty;
    int max_burst;
};
// The output as set: waveform, amplitude and offset.
struct Output {
    Wave wave = Wave::Sine;
    double vpp = 0;
    double offset = 0;
};

// The value formatted with the model's format (one double), written.
int16_t write_value(const char* format, double v);
// The amplitude keywords (VPP, VPK, VRMS, DBM): checked against the
// limits and the offset, written in volts peak to peak.
int16_t amplitude(const Words& w, Output& out, const Limits& lim, const char* format);
// OFFSET: checked against the limits and the amplitude (a DC output has
// none).
int16_t offset(const Words& w, Output& out, const Limits& lim, const char* format);
// WIDTH (seconds), DUTY (per cent) and NBURST (a whole count).
int16_t width(const Words& w, const Limits& lim, const char* format);
int16_t duty(const Words& w, const Limits& lim, const char* format);
int16_t nburst(const Words& w, const Limits& lim, const char* format);

}  // namespace fgdrv
