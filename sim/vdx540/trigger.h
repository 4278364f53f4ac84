// When the unit triggers: the edge trigger's crossings of its source, the
// line, and the automatic trigger of AUTO mode.
//
// A trigger model answers one question -- the first trigger instant at or
// after a time -- so the acquisition schedule follows from it. The edge
// trigger finds the crossings of the source's signal at the level in the
// direction of the slope, from the signal's description (a pulse train's
// edges, a sine's phase, a step); the line triggers at the mains rate.
// Pulse-trigger classes (glitch, runt) are models of their own that answer
// the same question.
//
//   sim::EdgeTrigger t{signal, 0.0, false};   // rising through 0 V
//   std::optional<double> at = t.next(now_s);
#pragma once

#include <optional>

#include "sim/bench/signal.h"

namespace sim {

constexpr double kLineFrequency = 60;   // Hz
constexpr double kAutoTimeout = 0.1;    // s without a trigger before AUTO triggers itself

// The first crossing of `level` by `s` at or after t, rising (or falling).
std::optional<double> next_crossing(const Signal& s, double level, bool falling, double t);

// The first line-trigger instant at or after t.
double next_line(double t);

// The level SETLEVEL finds: halfway between the signal's extremes.
double mid_level(const Signal& s, double t);

}  // namespace sim
