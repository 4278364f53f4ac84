// The DUT channel: every command to the device under test and every reply
// from it, and the DUT's service requests (SRQ) turned into status values
// and event codes.
//
//   if (DutWrite("CH1:VOLTS 0.1") < 0) return -1;          // opens the channel on first use
//   char reply[80];
//   if (DutWrite("CH1:VOLTS?") < 0 || DutRead(reply, sizeof reply) < 0) return -1;
//
//   DutSrqOK();                                             // an SRQ is expected from here
//   DutWrite("*RST;*OPC");
//   int16_t event;
//   int16_t status = DutWait(&event, 30);                   // 0 time-out, -1 error
//   DutSrqNOK();
//   if (status > 0 && event == 402) ...                     // operation complete
//
// SRQs that come while none is expected are spurious: every write, read and
// DutIgnore shows each to the operator in a pop-up and clears it. Events in
// the ignore list (DutIgnore) never end an SRQ poll of a requesting DUT.
// Failures post one message and return -1; the channel never stops the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// DUT event codes the system relies on.
constexpr int16_t DUT_EVENT_POWER_ON = 401;
constexpr int16_t DUT_EVENT_OPERATION_COMPLETE = 402;

// Sizes of the channel's own reply buffers.
constexpr int DUT_EVENT_REPLY = 200;
constexpr int DUT_STATUS_REPLY = 80;

// ---- Operation layer ----

// Opens the channel if needed, clears spurious SRQs and writes the text.
// The number of characters written, or -1 ("DUT I/O ERROR-> WRITE FAILED").
int DutWrite(std::string_view command);
// Reads one whole reply into buf (size bytes: at most size - 1 and a NUL).
// The length, or -1 ("DUT I/O ERROR-> CANNOT READ STRING FROM DUT!").
int DutRead(char* buf, int size);
// Reads at most count bytes and a NUL after them (buf holds count + 1).
int DutNRead(char* buf, int count);
// Both reads: count -1 reads a whole reply of at most size - 1 bytes; else
// at most count bytes, and never more than size - 1. Then clears spurious SRQs.
int dut_read(char* buf, int size, int count);
// An SRQ is expected from here (nests). 0, or -1 when the channel cannot open.
int16_t DutSrqOK();
// Ends one DutSrqOK; the outermost clears the expectation and drains. 0.
int16_t DutSrqNOK();
// Ends every DutSrqOK at once (after a test). 0.
int16_t dutSrqRST();
// Waits up to `timeout` seconds (at least one poll) for an SRQ: its status
// value, 0 on time-out, -1 on error. *event (when given) is the event code,
// -1 when none came.
int16_t DutWait(int16_t* event, int timeout);
// Replaces the ignore list with a copy of `codes` (ended by a negative
// entry; nullptr: no list), then clears spurious SRQs. 0, or -1 when memory
// runs out.
int16_t DutIgnore(const int16_t* codes);
// Shows and clears spurious SRQs (nothing while one is expected). 0.
int16_t d_clear();
// Queries one event: its code, or -1 ("DUT I/O ERROR-> EVENT QUERY
// FAILED"). *message (when given) receives the event's text.
int16_t d_event(std::string* message);
// Brings the DUT to its known state (init_dut) when the channel is open. 0 or -1.
int16_t dut_init();
// The next DUT operation locates and initialises the DUT again.
void dut_reset_channel();
// The current ignore list (ended by a negative entry), or nullptr.
const int16_t* dut_ignore_list();
// 1 when `code` is in the ignore list, else 0.
int16_t dut_ignored(int16_t code);

// ---- What the channel knows (for the data log, diagnostics and tests) ----

struct DutChannelState {
    bool open = false;          // located and initialised
    bool srq_expected = false;
    bool initialising = false;
    int16_t srq_nesting = 0;
    int16_t address = 0;        // device address word of the DUT
    int16_t status_mode = 1;    // 1: the serial-poll byte is the status; 2: the "*ESR?" reply
    bool board_ready = false;   // board 1 on line and cleared (once a run)
};
const DutChannelState& dut_channel();
// Forgets everything, as at program start (tests).
void dut_channel_reset_all();
