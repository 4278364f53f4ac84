// The status byte of the bus meters that report in bits (HP 3456A,
// HP 3478A, Fluke 8840A): a bit comes true, and when the service request
// mask holds it the meter asks for service; the poll that reads the byte
// takes every bit but "reading ready", which stays until the reading is
// read (or a new one begins).
#pragma once

#include <string>
#include <string_view>

#include "sim/instruments/twin.h"

namespace sim {

class BitStatusTwin : public Twin {
public:
    void on_talk() override;
    void on_polled(uint8_t stb) override;

protected:
    BitStatusTwin(const TwinSetup& s, uint8_t ready_bit) : Twin(s), ready_(ready_bit) {}

    void flag(uint8_t bit);
    void clear_bits(uint8_t bits);
    void set_mask(uint8_t mask);
    uint8_t mask() const { return mask_; }
    uint8_t bits() const { return status_; }
    // A reading is done: it waits as the reply, the ready bit comes true.
    void reading_done(std::string text);
    // A new reading begins: the last one is no longer ready.
    void reading_begins();

private:
    uint8_t ready_;
    uint8_t status_ = 0, mask_ = 0;
    std::string text_;
};

// A message upper-cased, blanks dropped (the meters ignore them).
std::string program_codes(std::string_view text);

}  // namespace sim
