// Small dense linear solver: LU factorization with partial pivoting and a
// 1-norm condition estimate (the DECOMP/SOLVE pair of Forsythe, Malcolm and
// Moler), indexed from 1 as they are.
#pragma once

// Largest order handled; the sine fit uses 3.
inline constexpr int kLuMax = 8;

// a[1..n][1..n]; row and column 0 are not used.
using LuMatrix = double[kLuMax + 1][kLuMax + 1];

// Factors a in place (multipliers below the diagonal, negated; U on and above
// it). ipvt[1..n-1] are the pivot rows and ipvt[n] is (-1) to the number of
// interchanges. cond gets ||A||1 * ||z||1 / ||y||1 from one step of inverse
// iteration (never below 1), or 1e32 when a pivot is exactly zero, also for a
// 1 x 1 zero matrix; an order outside 1..kLuMax also gives 1e32. work[1..n] is
// scratch.
void lu_decomp(int n, LuMatrix a, double* cond, double* work, int* ipvt);

// Solves A x = b with the factors from lu_decomp; b[1..n] is overwritten by x.
void lu_solve(int n, const LuMatrix a, double* b, const int* ipvt);
