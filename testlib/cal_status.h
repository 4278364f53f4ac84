// Calibration-status tracking around a sequence run. The control file's
// CAL_START block names the calibration groups of each sequence; a group is
// complete (548) when every test it names passed in the run, failed (549)
// when one of them failed or never ended, incomplete (547) when some were
// not run, and keeps its prior status when none ran.
//
//   calteststatus(g_test_name.c_str(), kCalStarted);      // a calibration begins
//   ...
//   calteststatus(g_test_name.c_str(), failed ? kCalTestFailed : kCalTestPassed);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Codes of calteststatus besides kCalStarted (testlib/cal_const.h).
inline constexpr int16_t kCalTestPassed = 80;
inline constexpr int16_t kCalTestFailed = 70;

// Reads the calibration groups of the sequence and their prior status; the
// NV RAM is made writable first when the block asks for the switch. 0 or -1.
int16_t cal_start();
// Marks the test in its group: 552 started (also written into the group's
// status constant), 80 passed, anything else failed. 0, or -1 when no group
// names the test.
int16_t calteststatus(const char* test, int16_t code);
// Writes every group's resulting status, then protects the NV RAM again
// when the block asks for the switch. 0 or -1.
int16_t cal_end();
// The groups as read (name, status address), first the one read last.
std::vector<std::pair<std::string, int32_t>> cal_groups();
