// A device for tests: records what it receives and answers what the test
// says.
//
//   sim::ScriptedDevice dev(5);
//   dev.answer("*IDN?", "MAKER,MODEL,1,2\n");   // reply to one message
//   dev.answer_next("0\n");                     // reply to the next message, whatever it is
//   ... dev.messages() == {"*IDN?", ...}; dev.clears(), dev.triggers(), dev.polls()
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "sim/device.h"

namespace sim {

class ScriptedDevice : public Device {
public:
    using Device::Device;

    void answer(const std::string& message, std::string reply) { answers_[message] = std::move(reply); }
    void answer_next(std::string reply) { next_.push_back(std::move(reply)); }

    // Messages received (terminator removed) and their raw bytes.
    const std::vector<std::string>& messages() const { return messages_; }
    const std::vector<std::string>& raw_messages() const { return raw_; }
    int clears() const { return clears_; }
    int triggers() const { return triggers_; }
    int polls() const { return polls_; }

    void on_message(std::string_view text) override;
    void on_clear() override { ++clears_; }
    void on_trigger() override { ++triggers_; }
    void on_polled(uint8_t) override { ++polls_; }

private:
    std::map<std::string, std::string> answers_;
    std::deque<std::string> next_;
    std::vector<std::string> messages_;
    std::vector<std::string> raw_;
    int clears_ = 0;
    int triggers_ = 0;
    int polls_ = 0;
};

}  // namespace sim
