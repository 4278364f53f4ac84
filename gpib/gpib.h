// The GPIB board driver: what the executive needs of it.
#pragma once

#include <cstdint>

// Sends interface command bytes with ATN on a board (handle -1, -2 or -3):
// the bytes sent, or -1. The driver posts nothing itself.
int16_t gpib_command(int16_t board, const char* bytes, int16_t count);
// Takes the boards -1, -2 and -3 off line; 0.
int16_t gpib_close_all();
