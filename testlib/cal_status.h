// Calibration-status tracking around a sequence run.
#pragma once

#include <cstdint>

// Reads the calibration groups of the sequence and their prior status. 0 or -1.
int16_t cal_start();
// Writes every group's resulting status. 0 or -1.
int16_t cal_end();
