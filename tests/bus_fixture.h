// A scenario with the emulated GPIB boards and an inventory, for tests of
// the instrument and DUT channels against devices on the buses.
//
//   class MyTest : public mosk_test::BusScenario {};
//   TEST_F(MyTest, Something) {
//       g_config(block("Dm", "hp3456a", 1, 22));      // the inventory file
//       sim::ScriptedDevice dmm(22);
//       board0().bus().attach(dmm);
//       ASSERT_EQ(load_inventory(), 0);
//       ...
//   }
//
// Board 0 is a PCII at 0x2B8 without DMA, board 1 a PCIIA at 0x22E1 on DMA
// channel 1, as GPIB0 and GPIB1 describe them. The console is open on the
// in-memory screen; every wait for a key is answered with RETURN and the
// screen is recorded (saw()). The program clock is fast.
#pragma once

#include <string>

#include "config/config.h"
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"
#include "platform/clock.h"
#include "platform/ports.h"
#include "sim/station.h"
#include "tests/scenario.h"

namespace mosk_test {

class BusScenario : public Scenario {
protected:
    BusScenario() {
        plat::set_fast_clock(true);
        saved_clock_ = plat::clock_now();
        env("GPIB0", "PC2 0 5 87");
        env("GPIB1", "PC2A 1 7 1");
        for (auto& b : gpib::g_board) b = gpib::BoardSlot{};
        gpib_set_timeout(1000);
        b0_ = &st_.add_board(sim::Layout::PCII, 87, 0, 0);
        b1_ = &st_.add_board(sim::Layout::PCIIA, 1, 1, 1);
        plat::use_ports(&st_);
        g_run.station_number = 1;
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        free_inventory();
        set_instr_layer_started(false);
        keys().responder = [](const std::string&, plat::ScriptedKeys& k) { k.add(plat::keys::RETURN); };
        open_console();
    }
    ~BusScenario() override {
        if (console_is_open()) console_close();
        free_inventory();
        set_instr_layer_started(false);
        plat::use_ports(nullptr);
        for (auto& b : gpib::g_board) b = gpib::BoardSlot{};
        gpib_set_timeout(30000);
        plat::clock_set(saved_clock_);
    }

    // One CEDAT block; `extra` holds more tag/value pairs.
    static std::string block(const std::string& name, const std::string& driver, int unit, int address,
                             const std::string& due = "n/a", const std::string& extra = "",
                             int station = 1) {
        return "CEDAT ( ISYSTEMNO \"" + std::to_string(station) + "\" INAME \"" + name +
               "\" IDDRIVER \"" + driver + "\" IUNIT \"" + std::to_string(unit) + "\" IADDRESS \"" +
               std::to_string(address) + "\" IIDNO \"ID-" + name + std::to_string(unit) +
               "\" IDUEDATE \"" + due + "\" " + extra + ")\n";
    }
    // Writes g_config into the MOSKFILES folder with a revision line first.
    void g_config(const std::string& blocks) { file("g_config", "GVERSION \"$Revision: 2.7 $\"\n" + blocks); }

    sim::Board& board0() { return *b0_; }
    sim::Board& board1() { return *b1_; }
    sim::Station& station() { return st_; }

private:
    sim::Station st_;
    sim::Board* b0_ = nullptr;
    sim::Board* b1_ = nullptr;
    plat::DateTime saved_clock_;
};

}  // namespace mosk_test
