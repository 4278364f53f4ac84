// The GPIB board driver.
//
// Drives uPD7210-based PCII ("PC2") and PCIIA ("PC2A") boards through the
// port space, polling; the 8237 DMA controller moves all but the last byte of
// long transfers. The board is always system controller and controller in
// charge.
//
// Designators: a device address word (>= 0) holds board * 100 + primary
// address in its low byte (read as a signed byte: board 0 is 0..29, board 1
// is 100..127) and the secondary address byte (0x60..0x7F, 0 = none) in its
// high byte. A board handle (< 0) names a board: -1 board 0, -2 board 1, -3
// board 2.
//
// Results that are a status word are the board status word (bits below); it
// is negative when an error bit is set.
#pragma once

#include <cstdint>
#include <string_view>

constexpr uint16_t GPIB_SRQ = 0x0001;        // SRQ line asserted
constexpr uint16_t GPIB_NO_END = 0x0002;     // a read ended without END
constexpr uint16_t GPIB_NO_BOARD = 0x0400;   // board missing at initialisation
constexpr uint16_t GPIB_BAD_SAD = 0x0800;    // bad secondary address
constexpr uint16_t GPIB_BAD_PAD = 0x1000;    // bad primary address
constexpr uint16_t GPIB_NO_LISTENER = 0x2000;
constexpr uint16_t GPIB_TIMEOUT = 0x4000;    // time limit exceeded
constexpr uint16_t GPIB_ERROR = 0x8000;

// Time limit of every later transfer, in milliseconds (initially 30 000).
void gpib_set_timeout(int32_t ms);

// Board handle: initialises the board, brings it on line, asserts REN and
// pulses IFC; the status word. Device: writes "*RST" to it; the write result.
int16_t gpib_online(int16_t designator);
// Initialises the chip but leaves it in reset; the slot is not on line.
int16_t gpib_offline(int16_t board_handle);
// Takes boards 0, 1 and 2 off line; 0.
int gpib_close_all();

// Addresses the device as listener and writes `count` bytes; the number of
// data bytes written, or -1.
int gpib_write(int16_t designator, const void* buf, int count);
// gpib_write of the whole text; its last character on success, 0 on failure.
int gpib_write_string(std::string_view text, int16_t designator);
// Addresses the device as talker and reads at most `count` bytes; the number
// read, or -1 on time-out (the bytes read stay in the buffer, NUL-terminated).
// A count of 0 reads nothing and gives the status word.
int gpib_read(int16_t designator, void* buf, int count);
// gpib_read and a NUL after the bytes (buf holds count + 1); the buffer, or
// nullptr with an empty buffer.
char* gpib_read_string(char* buf, int count, int16_t designator);

// Device: SDC to it; board handle: DCL. The status word.
int16_t gpib_clear(int16_t designator);
// Device: GET to it; board handle: GET to the present listeners. The status word.
int16_t gpib_trigger(int16_t designator);
// Serial-polls the device: *status = its status byte (0..255), or -1 when
// the poll's read failed. The status word.
int16_t gpib_serial_poll(int16_t address, int16_t* status);
// Sends interface command bytes with ATN; the number sent, or -1.
int gpib_command(int16_t board_handle, const void* bytes, int count);
// The status word after a refresh; the word is then cleared.
int16_t gpib_board_status(int16_t board_handle);
// Device settings of one address: write terminator ('N': CR LF), read EOS
// byte, append the terminator, EOI with the last byte, reads end on the EOS
// byte. 0, or -1 for a designator that names no device.
int gpib_configure(int16_t address, uint8_t terminator, uint8_t eos, int append, int eoi,
                   int eos_end);
