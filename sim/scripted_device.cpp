#include "sim/scripted_device.h"

namespace sim {

void ScriptedDevice::on_message(std::string_view text) {
    messages_.emplace_back(text);
    raw_.push_back(raw_message());
    if (!next_.empty()) {
        reply(next_.front());
        next_.pop_front();
        return;
    }
    if (auto it = answers_.find(std::string(text)); it != answers_.end()) reply(it->second);
}

}  // namespace sim
