// The pieces of lf_cal: the level of a stretch of the step response counted
// from its rising edge, the front-corner error, the bisection of the trim
// DAC, and the front-corner error of a channel as its trim stands.
//
//   double top, fc;
//   const char* why = nullptr;
//   if (lf_level(points, count, 250, 100, &top, &why) != 0) ...  // why: the fault
//   double m = lf_corner_error(fc, top);                         // percent of 500 levels
//
//   CntlBegin("lfcal");
//   lf_corner_as_is("CH2", &m);      // CH2's section, measured, nothing adjusted
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Leading points at or below this level are the base before the edge.
inline constexpr int16_t kLfBaseLevel = -100;
// At most this many leading points are skipped.
inline constexpr int kLfMaxSkip = 512;

// The mean (whole levels, truncated towards zero) of `len` points from
// index start + k, where k counts the leading points at or below the base
// level. 0, or -1 with *why: no rising edge in the record, or a window that
// runs past the `count` points.
int16_t lf_level(const int16_t* points, int count, int start, int len, double* level, const char** why);
// (front corner - top) / 500 x 100.
double lf_corner_error(double front_corner, double top);
// The front-corner error of the record the DUT holds now (one acquisition
// of its averages, then the data range at width 1), with FC_START, TOP_START
// and LEN as given. 0 or -1 (posted).
int16_t lf_front_corner(int fc_start, int top_start, int len, double* error);

// Bisects a DAC between 1 and 4095 towards an error of 0: measure(dac, &m)
// sets the DAC and measures (0 or -1, posted). 0 with *dac and *m the last
// setting and its error; -1 when a measurement failed.
int16_t lf_bisect(const std::function<int16_t(int dac, double* m)>& measure, int* dac, double* m);

// The fixed DUT command lists: once at the start, and for the channel a
// section names ("CH1").
int16_t lf_start_list();
int16_t lf_channel_list(const std::string& channel);

// The front-corner error of the section's channel with its LF trim as the
// unit has it: the section's router path and set-up as lf_cal makes them,
// then one measurement. The test's block must be open (CntlBegin). 0 or -1.
int16_t lf_corner_as_is(const std::string& section, double* error);
