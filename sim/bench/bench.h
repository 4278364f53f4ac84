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
// Tests build a bench of their own on a station they made (without a DUT
// unless they give it a state folder):
//   sim::Bench bench(station, inventory, wiring, sim::BenchSpec{});
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "sim/bench/bench_file.h"
#include "sim/bench/signal_net.h"
#include "sim/bench/station_files.h"
#include "sim/bench/wiring.h"
#include "sim/device.h"
#include "sim/trace.h"
#include "sim/instruments/twin.h"

namespace sim {

class Station;
class Operator;
class Vdx540;

class Bench {
public:
    // The DUT stands on the bench when `dut_state` names its state folder
    // (its NV RAM and truth): at the inventory's "Dut" address on board 1,
    // or at primary address 1 when the inventory names none.
    Bench(Station& st, const std::vector<StationInstrument>& inventory, const RouterWiring& wiring,
          const BenchSpec& spec, const std::filesystem::path* dut_state = nullptr);
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    SignalNet& net() { return net_; }
    Wiring& wiring() { return *wiring_; }
    Operator& bench_operator() { return *operator_; }
    // The twin of an instrument ("Dm", 1), or nullptr.
    Twin* instrument(const std::string& cls, int unit);
    Vdx540* dut() { return dut_; }
    const std::vector<StationInstrument>& inventory() const { return inventory_; }
    // Inventory entries the bench has no model for (shown in the trace).
    const std::vector<std::string>& missing() const { return missing_; }

    // A line in the bus trace, when one is written ("bench: ...").
    void note(const std::string& line);

    // The DUT's power switch: the DUT hands the bench what to do when the
    // operator switches it; the operator switches it.
    void on_dut_power(std::function<void(bool on)> switch_to);
    void switch_dut_power(bool on);

private:
    SignalNet net_;
    std::vector<StationInstrument> inventory_;
    std::unique_ptr<Wiring> wiring_;
    std::vector<std::unique_ptr<Twin>> twins_;
    Vdx540* dut_ = nullptr;  // owned by board 1's bus
    std::unique_ptr<Operator> operator_;
    std::function<void(bool)> dut_power_;
    std::vector<std::string> missing_;
    Trace* trace_ = nullptr;
};

// The labels of r_config that name instruments of this inventory
// ("PS_OUT" -> "Ps1.OUT", "DMM_IN" -> "Dm1.IN", "SG253" -> "Sg3.OUT").
std::map<std::string, std::string> instrument_places(const std::vector<StationInstrument>& inventory);

// Makes the program's station build this bench (the bench builder of
// sim/station.h) and the operator watch the keyboard.
void install_station_bench();
// The bench built last, while its station lives; else nullptr.
Bench* station_bench();
// Builds the bench on `st` from the station files and the bench file
// (MOSKSIM/bench.toml), once for a station, and gives it to the station to
// keep; throws BenchFileError for a damaged bench file.
void build_station_bench(Station& st);

}  // namespace sim
