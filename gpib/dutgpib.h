// The DUT channel's bus layer: finding the DUT on board 1, reading, writing
// and polling it. The operation layer (gpib/dutio.h) is what procedures use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct InstrEntry;

// Locates the DUT (the inventory's first "Dut" entry) and decides the status
// mode; brings board 1 on line once a run. 0 or -1.
int16_t dut_open();
// Reads from the DUT and NUL-terminates: count -1 a whole reply of at most
// size - 1 bytes, else at most count bytes (and never past size - 1). The
// length, or -1.
int d_read(char* buf, int size, int count);
// Writes the text; its length or -1.
int d_write(std::string_view text);
// 0 when SRQ is not asserted; else the status value (the serial-poll byte,
// or the "*ESR?" reply in status mode 2), -1 on a failure. *event and
// *message (when given) receive the event read.
int16_t dut_poll_srq(int16_t* event, std::string* message);
// UNT UNL on board 1.
void dut_unaddress();
// DCL on board 1.
void dut_bus_clear();
// Board 1 on line. 0.
int16_t dut_board_online();
// Finds the DUT's address, searching 100..130 when it does not answer at the
// entry's; the entry is corrected. 0 or -1.
int16_t dut_locate(InstrEntry* entry);
// Status mode 2 when "*STB?" is answered with a letter or digit, else 1. 0 or -1.
int16_t dut_status_mode();
