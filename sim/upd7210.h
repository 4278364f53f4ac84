// Emulation of the uPD7210 GPIB talker/listener/controller as the driver of
// gpib/ programs it: the board is system controller and controller in charge.
//
// Modelled: command bytes with ATN (and the chip's own listen and talk
// addresses), standby, data out with EOI (aux 0x06), data in with END on EOI
// or on the EOS byte, the RFD hold-off modes of auxiliary register A and
// finish handshake, no-listener errors, DMA requests on DI/DO (IMR2 0x10 and
// 0x20), IFC and REN, and the SRQ input.
//
// SRQ input: SRQI latches when the chip, as controller in charge, sees the
// SRQ line go true. The line the chip sees is the bus line while the
// transceiver bits of the address mode (0x30) are set, or the chip's own
// request while SPMR has rsv (0x40) set. Toggling either is how a driver
// tells the present level of a line that stays asserted.
#pragma once

#include <cstdint>

#include "sim/bus.h"

namespace sim {

class Upd7210 {
public:
    explicit Upd7210(Bus& bus);

    uint8_t read(int reg);
    void write(int reg, uint8_t v);

    // Moves the talker's next byte into the data-in register when the chip
    // can take one; true when a byte moved.
    bool receive();
    // DMA requests and transfers (no CPU register access).
    bool drq_in() const { return (imr2_ & 0x10) && rx_full_; }
    bool drq_out() const { return (imr2_ & 0x20) && tx_ready_; }
    uint8_t dma_read() { return read_dir(); }
    void dma_write(uint8_t b) { write_cdor(b); }

    // The SRQ input changed (the bus line, or a mode bit that gates it).
    void srq_update();

    // State for tests and the trace.
    bool in_reset() const { return reset_; }
    bool holding_off() const { return holdoff_; }
    bool controller_active() const { return cic_ && atn_; }

private:
    uint8_t read_dir();
    void write_cdor(uint8_t b);
    void aux(uint8_t v);
    void chip_reset();
    bool sees_srq() const;

    Bus& bus_;
    uint8_t isr1_ = 0, isr2_ = 0;
    uint8_t imr1_ = 0, imr2_ = 0, spmr_ = 0, admr_ = 0, adr0_ = 0, adr1_ = 0, eosr_ = 0;
    uint8_t auxra_ = 0, auxrb_ = 0, auxre_ = 0;
    uint8_t dir_ = 0;
    bool rx_full_ = false, rx_end_ = false, holdoff_ = false;
    bool tx_ready_ = false, eoi_next_ = false;
    bool reset_ = true, cic_ = false, atn_ = false, ta_ = false, la_ = false;
    bool srq_seen_ = false;
};

}  // namespace sim
