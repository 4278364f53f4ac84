// The simulated bench: the signal network, the instruments of g_config on
// board 0, the DUT on its board, the wiring of r_config and the operator
// who plugs the cables. It builds itself from the station's files when the
// program's station is made:
//
//   sim::install_station_bench();   // once, in the composition root
//   ... plat::ports_open() ...      // builds the station, then the bench
//   sim::Bench* b = sim::station_bench();
//   b->net().dc_at(b->net().find("DUT.CH1"));
//
// Tests build a bench of their own on a station they made:
//   sim::Bench bench(station, inventory, wiring, options);
#pragma once

#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "sim/bench/signal_net.h"
#include "sim/bench/station_files.h"
#include "sim/bench/wiring.h"
#include "sim/device.h"
#include "sim/instruments/twin.h"

namespace sim {

class Station;
class Bench;
class Operator;

// What the bench file asks of one instrument ("Dm1", "Rt1").
struct InstrumentFaults {
    Faults bus;              // off the bus, mute, slow (reply delay), garbage
    std::set<int> stuck_open;  // relays that do not close
};

struct BenchOptions {
    uint64_t seed = 1;
    std::map<std::string, InstrumentFaults> faults;  // by label, "Dm1"
};

// Where the DUT goes: its inventory entry, the bench it stands on.
struct DutPlacement {
    StationInstrument entry;
    Bench* bench = nullptr;
};
using DutMaker = std::unique_ptr<Device> (*)(const DutPlacement& where);
// The maker of the simulated DUT (the DUT's own module registers it).
void set_dut_maker(DutMaker maker);

class Bench {
public:
    Bench(Station& st, const std::vector<StationInstrument>& inventory, const RouterWiring& wiring,
          const BenchOptions& options);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    SignalNet& net() { return net_; }
    Wiring& wiring() { return *wiring_; }
    Operator& bench_operator() { return *operator_; }
    // The twin of an instrument ("Dm", 1), or nullptr.
    Twin* instrument(const std::string& cls, int unit);
    Device* dut() { return dut_.get(); }
    const std::vector<StationInstrument>& inventory() const { return inventory_; }
    // Inventory entries the bench has no model for (shown in the trace).
    const std::vector<std::string>& missing() const { return missing_; }

    // The DUT's power switch: the DUT hands the bench what to do when the
    // operator switches it; the operator switches it.
    void on_dut_power(std::function<void(bool on)> switch_to);
    void switch_dut_power(bool on);

private:
    SignalNet net_;
    std::vector<StationInstrument> inventory_;
    std::unique_ptr<Wiring> wiring_;
    std::vector<std::unique_ptr<Twin>> twins_;
    std::unique_ptr<Device> dut_;
    std::unique_ptr<Operator> operator_;
    std::function<void(bool)> dut_power_;
    std::vector<std::string> missing_;
};

// The labels of r_config that name instruments of this inventory
// ("PS_OUT" -> "Ps1.OUT", "DMM_IN" -> "Dm1.IN", "SG253" -> "Sg3.OUT").
std::map<std::string, std::string> instrument_places(const std::vector<StationInstrument>& inventory);

// Makes the program's station build this bench (the bench builder of
// sim/station.h) and the operator watch the keyboard.
void install_station_bench();
// The bench of the program's station, or nullptr.
Bench* station_bench();
// Builds the bench on `st` from the station files and the bench file; ""
// or why it could not be built.
std::string build_station_bench(Station& st);

}  // namespace sim
