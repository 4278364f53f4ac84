// A scenario for tests of the instrument layer and the model drivers:
// an inventory on the emulated board 0, scripted devices at its addresses,
// and the layer counted as started, so that a lookup resets nothing.
//
//   class MyTest : public mosk_test::InstrScenario {};
//   TEST_F(MyTest, Something) {
//       sim::ScriptedDevice& dmm = device(22);
//       inventory(block("Dm", "hp3456a", 1, 22));
//       double v;
//       Dm("MODE DCV", &v, 1);
//       EXPECT_EQ(dmm.messages(), (Msgs{"S0F1"}));
//   }
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "executive/os_err.h"
#include "sim/scripted_device.h"
#include "tests/bus_fixture.h"

namespace mosk_test {

using Msgs = std::vector<std::string>;

// A scripted device whose status byte changes when it receives a given
// message. A byte with 0x40 (RQS) is posted as a service request: the next
// serial poll reads it whole, later polls without RQS.
class StatusDevice : public sim::ScriptedDevice {
public:
    using ScriptedDevice::ScriptedDevice;
    void status_after(const std::string& message, uint8_t stb) { after_[message] = stb; }
    void post(uint8_t stb) {
        set_status(stb);
        if (stb & 0x40) request_service();
    }
    void on_message(std::string_view text) override {
        ScriptedDevice::on_message(text);
        if (auto it = after_.find(std::string(text)); it != after_.end()) post(it->second);
    }

private:
    std::map<std::string, uint8_t> after_;
};

class InstrScenario : public BusScenario {
protected:
    // Writes and loads g_config; board 0 goes on line.
    void inventory(const std::string& blocks) {
        g_config(blocks);
        ASSERT_EQ(load_inventory(), 0) << last_error();
        set_instr_layer_started(true);
        ASSERT_GE(gpib_online(-1), 0);
        instr_error_flag = 0;
        clear_error();
    }
    // A scripted device on board 0's bus.
    StatusDevice& device(int address) {
        devices_.push_back(std::make_unique<StatusDevice>(address));
        board0().bus().attach(*devices_.back());
        return *devices_.back();
    }

private:
    std::vector<std::unique_ptr<StatusDevice>> devices_;
};

}  // namespace mosk_test
