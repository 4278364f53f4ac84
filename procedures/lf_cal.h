// The pieces of lf_cal that need no DUT: the level of a stretch of the step
// response counted from its rising edge, and the front-corner error.
//
//   double top, fc;
//   const char* why = nullptr;
//   if (lf_level(points, count, 250, 100, &top, &why) != 0) ...  // why: the fault
//   double m = lf_corner_error(fc, top);                         // percent of 500 levels
#pragma once

#include <cstdint>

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
