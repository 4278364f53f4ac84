#include "sim/upd7210.h"

#include <cstdio>

namespace sim {

namespace {
constexpr uint8_t DI = 0x01, DO = 0x02, ERR = 0x04, END = 0x10;
constexpr uint8_t CO = 0x08, SRQI = 0x40;
}  // namespace

Upd7210::Upd7210(Bus& bus) : bus_(bus) {}

uint8_t Upd7210::read(int reg) {
    switch (reg) {
        case 0: return read_dir();
        case 1: {
            const uint8_t v = isr1_;
            isr1_ = 0;
            return v;
        }
        case 2: {
            const uint8_t v = isr2_;
            isr2_ = 0;
            return v;
        }
        case 3: return spmr_;
        case 4: {
            uint8_t v = bus_.atn() ? 0 : 0x40;
            if (cic_) v |= 0x80;
            if (ta_) v |= 0x02;
            if (la_) v |= 0x04;
            return v;
        }
        case 5: return 0;
        case 6: return adr0_;
        default: return adr1_;
    }
}

void Upd7210::write(int reg, uint8_t v) {
    switch (reg) {
        case 0: write_cdor(v); break;
        case 1: imr1_ = v; break;
        case 2: imr2_ = v; break;
        case 3:
            spmr_ = v;
            srq_update();
            break;
        case 4:
            admr_ = v;
            srq_update();
            break;
        case 5: aux(v); break;
        case 6:
            if (v & 0x80) {
                adr1_ = v;
            } else {
                adr0_ = v;
                bus_.set_controller_address(v & 0x1F);
            }
            break;
        default: eosr_ = v; break;
    }
}

bool Upd7210::receive() {
    if (reset_ || !la_ || rx_full_ || holdoff_ || atn_) return false;
    uint8_t b;
    bool eoi;
    if (!bus_.peek(b, eoi)) return false;
    bus_.take();
    dir_ = b;
    rx_full_ = true;
    bool end = eoi;
    if ((auxra_ & 0x04) && ((auxra_ & 0x10) ? b == eosr_ : (b & 0x7F) == (eosr_ & 0x7F))) end = true;
    rx_end_ = end;
    isr1_ |= DI;
    if (end) isr1_ |= END;
    return true;
}

uint8_t Upd7210::read_dir() {
    const uint8_t v = dir_;
    if (!rx_full_) return v;
    rx_full_ = false;
    isr1_ &= ~DI;
    const int mode = auxra_ & 0x03;
    if (mode == 1 || (mode == 2 && rx_end_)) holdoff_ = true;
    rx_end_ = false;
    return v;
}

void Upd7210::write_cdor(uint8_t b) {
    if (reset_) return;
    if (cic_ && atn_) {
        isr2_ &= ~CO;
        const uint8_t own = adr0_ & 0x1F;
        if (b == 0x3F) {
            la_ = false;
        } else if (b == 0x5F) {
            ta_ = false;
        } else if (b >= 0x20 && b < 0x3F) {
            if ((b & 0x1F) == own && !(adr0_ & 0x20)) la_ = true;
        } else if (b >= 0x40 && b < 0x5F) {
            ta_ = (b & 0x1F) == own && !(adr0_ & 0x40);
        }
        if (bus_.atn_handshake_held()) {
            char note[48];
            std::snprintf(note, sizeof note, "ATN %02X held: the handshake never completes", b);
            bus_.note(note);
            return;
        }
        if (bus_.command(b)) {
            isr2_ |= CO;
        } else {
            isr1_ |= ERR;
        }
        return;
    }
    if (!ta_) return;  // neither controller active nor talker: the byte goes nowhere
    tx_ready_ = false;
    isr1_ &= ~DO;
    const bool eoi = eoi_next_;
    eoi_next_ = false;
    if (bus_.send(b, eoi)) {
        tx_ready_ = true;
        isr1_ |= DO;
    } else {
        isr1_ |= ERR;
    }
}

void Upd7210::chip_reset() {
    reset_ = true;
    cic_ = atn_ = ta_ = la_ = false;
    rx_full_ = rx_end_ = holdoff_ = tx_ready_ = eoi_next_ = false;
    isr1_ = isr2_ = 0;
    auxra_ = auxrb_ = auxre_ = 0;
    spmr_ = 0;
    bus_.set_atn(false);
    bus_.set_ifc(false);
    bus_.set_ren(false);
    srq_update();
}

void Upd7210::aux(uint8_t v) {
    if (v < 0x20) {
        switch (v) {
            case 0x00: reset_ = false; break;
            case 0x02: chip_reset(); break;
            case 0x03: holdoff_ = false; break;
            case 0x06: eoi_next_ = true; break;
            case 0x10:  // go to standby
                if (cic_ && atn_) {
                    atn_ = false;
                    bus_.set_atn(false);
                    if (ta_) {
                        tx_ready_ = true;
                        isr1_ |= DO;
                    }
                }
                break;
            case 0x11:  // take control
            case 0x12:
                if (cic_ && !atn_) {
                    atn_ = true;
                    bus_.set_atn(true);
                    tx_ready_ = false;
                    isr2_ |= CO;
                }
                break;
            case 0x16: bus_.set_ifc(false); break;
            case 0x1E:
                if (reset_) break;
                bus_.set_ifc(true);
                cic_ = true;
                atn_ = true;
                bus_.set_atn(true);
                ta_ = la_ = false;
                tx_ready_ = false;
                isr2_ |= CO;
                srq_update();
                break;
            case 0x17: bus_.set_ren(false); break;
            case 0x1F:
                if (!reset_) bus_.set_ren(true);
                break;
            default: break;
        }
    } else if (v >= 0x80 && v < 0xA0) {
        auxra_ = v & 0x1F;
    } else if (v >= 0xA0 && v < 0xC0) {
        auxrb_ = v & 0x1F;
    } else if (v >= 0xC0 && v < 0xE0) {
        auxre_ = v & 0x1F;
    }
    // 0x20-0x3F clock, 0x60-0x7F parallel poll, 0xE0-0xFF: nothing to emulate.
}

bool Upd7210::sees_srq() const {
    if (!cic_) return false;
    return (bus_.srq() && (admr_ & 0x30) == 0x30) || (spmr_ & 0x40);
}

void Upd7210::srq_update() {
    const bool now = sees_srq();
    if (now && !srq_seen_) isr2_ |= SRQI;
    srq_seen_ = now;
}

}  // namespace sim
