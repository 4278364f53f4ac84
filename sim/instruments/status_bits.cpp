#include "sim/instruments/status_bits.h"

#include <cctype>

namespace sim {

void BitStatusTwin::flag(uint8_t bit) {
    status_ |= bit;
    set_status(status_);
    if (bit & mask_) request_service();
}

void BitStatusTwin::clear_bits(uint8_t bits) {
    status_ &= static_cast<uint8_t>(~bits);
    set_status(status_);
    if (!(status_ & mask_)) withdraw_service();
}

void BitStatusTwin::set_mask(uint8_t mask) {
    mask_ = mask;
    if (status_ & mask_) request_service(); else withdraw_service();
}

void BitStatusTwin::reading_done(std::string text) {
    text_ = std::move(text);
    flag(ready_);
    if (talking()) on_talk();  // a read already waits for it
}

void BitStatusTwin::reading_begins() {
    text_.clear();
    clear_bits(ready_);
}

void BitStatusTwin::on_talk() {
    if (!(status_ & ready_) || text_.empty()) return;
    reply(text_);
    clear_bits(ready_);
}

void BitStatusTwin::on_polled(uint8_t) {
    // The poll cleared the request; the reported bits go with it.
    status_ &= ready_;
    set_status(status_);
}

std::string program_codes(std::string_view text) {
    std::string m;
    for (char c : text) {
        if (c != ' ') m += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return m;
}

}  // namespace sim
