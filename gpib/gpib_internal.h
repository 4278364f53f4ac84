// The driver's state and the steps its operations share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ports.h"

namespace gpib {

// Device settings flags.
constexpr uint8_t NO_EOI = 0x01;     // no EOI with the last byte of a write
constexpr uint8_t NO_APPEND = 0x02;  // the write terminator is not appended
constexpr uint8_t EOS_END = 0x04;    // reads end on the read EOS byte

// ISR1, ISR2 and ADSR bits.
constexpr uint8_t ISR1_DI = 0x01, ISR1_DO = 0x02, ISR1_ERR = 0x04, ISR1_END = 0x10;
constexpr uint8_t ISR2_CO = 0x08, ISR2_SRQI = 0x40;

// Chip registers.
enum Reg { DATA = 0, ISR1 = 1, IMR1 = 1, ISR2 = 2, IMR2 = 2, SPMR = 3, ADSR = 4, ADMR = 4,
           AUXMR = 5, ADR = 6, EOSR = 7 };

struct DeviceSettings {
    uint8_t flags = 0;
    uint8_t eos = 0;
    uint8_t terminator = 0x0A;
};

struct BoardSlot {
    char type[5] = "";
    int16_t dma = -1;
    int16_t irq = 0;
    int16_t switch_setting = 0;
    uint16_t port[8] = {};
    int16_t own = 30;
    int16_t system_controller = 1;
    uint16_t status = 0;
    bool refused = false;  // its board variable names no possible board
    uint16_t isr1 = 0;
    uint8_t holdoff = 0;
    DeviceSettings dev[31];
};

struct Current {
    uint8_t eos = 0;
    bool eos_end = false;
    uint8_t terminator = 0x0A;
    bool append = true;
    bool eoi = true;
};

constexpr int kBoards = 3;
extern BoardSlot g_board[kBoards];
extern int32_t g_time_limit;
extern int32_t g_timer_start;
extern uint16_t g_count;
extern Current g_current;

inline uint8_t rd(const BoardSlot& s, int reg) { return plat::inb(s.port[reg]); }
inline void wr(const BoardSlot& s, int reg, uint8_t v) { plat::outb(s.port[reg], v); }
inline int16_t status_of(const BoardSlot& s) { return static_cast<int16_t>(s.status); }

// The board of a handle, or -1 when it names none.
int board_of_handle(int16_t handle);

// A device address word taken apart: the low byte read as a signed byte
// gives board (low / 100) and primary (low % 100), the high byte the
// secondary address byte. Words that are board handles decode like any other.
struct Address {
    int board;         // 0 or 1
    int primary;       // may be out of range (even negative)
    int sad;           // secondary address byte as a signed byte (0 = none)
    bool has_entry;    // primary 0..30: there are device settings for it
    bool bad_primary;  // not 0..29
};
Address decode(int16_t address);
// Sets the bad-address bits of the board's status when the address names no
// device (a primary outside 0..29, a secondary byte below 0x60); true then.
// Addressing and the serial poll both check through it.
bool refuse_bad_address(BoardSlot& s, const Address& a);

std::optional<std::string> gpib_getenv(const char* name);
int16_t gpib_init_board(int board, int power_on);
int16_t gpib_status(int board);
// Brings the board on line when its slot is not; false when its status word
// is then negative.
bool bring_online(int board);

void load_talker_settings(int board, int primary);
void load_listener_settings(int board, int primary);
// 0, or -1 with the address bits set.
int address_talker(int16_t address);
int address_listener(int16_t address);

int gpib_write_data(int board, const uint8_t* buf, int count);
int gpib_read_data(int board, uint8_t* buf, int count);

// The timer on the time of day.
void timer_start();
int32_t timer_elapsed();
inline bool time_up() { return timer_elapsed() > g_time_limit; }

// Waits on ISR1 until one of `bits` shows in the accumulator or time is up;
// true when a bit showed.
bool wait_isr1(BoardSlot& s, uint8_t bits);

// One DMA chunk on the board's channel; the bytes it moved. `to_memory` for
// reads (which also end on END); `end` tells whether END ended it.
uint16_t dma_chunk(BoardSlot& s, uint32_t bus, uint32_t len, bool to_memory, bool& end);
// The first chunk of `count` bytes at `bus`: cut at the next 64 KiB page.
inline uint32_t first_chunk(uint32_t bus, uint32_t count) {
    const uint32_t low = bus & 0xFFFF;
    if (low != 0 && count > 0x10000 - low) return 0x10000 - low;
    return count;
}

}  // namespace gpib
