// The simulated station as a backend of the port space: GPIB boards (each an
// emulated uPD7210 driving its own bus) at the ports of their layout, and the
// 8237 DMA controller with the memory it reaches.
//
// A bench (or a test) builds the station, attaches devices to the boards'
// buses and puts it in place of the port space:
//
//   sim::Station st;
//   sim::Board& b1 = st.add_board(sim::Layout::PCIIA, 0, 1);   // 0x2E1.., DMA 1
//   sim::ScriptedDevice dut(5);
//   b1.bus().attach(dut);
//   plat::use_ports(&st);
//
// The program itself uses make_station_ports(): a station with the boards the
// board variables (GPIB0, GPIB1) describe and the bus trace of MOSKSIMTRACE;
// the bench that builds itself from the station's files adds the devices
// through installed_station().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ports.h"
#include "sim/bus.h"
#include "sim/dma8237.h"
#include "sim/trace.h"
#include "sim/upd7210.h"

namespace sim {

enum class Layout { PCII, PCIIA };

// The port of chip register k for a layout and base-address switch setting.
uint16_t board_port(Layout layout, int switch_setting, int k);

class Station;

class Board final : public BusController {
public:
    Board(Station& st, int number, Layout layout, int switch_setting, int dma_channel);
    int number() const { return number_; }
    Layout layout() const { return layout_; }
    int switch_setting() const { return switch_; }
    int dma_channel() const { return dma_channel_; }
    uint16_t port(int k) const { return board_port(layout_, switch_, k); }
    Bus& bus() { return bus_; }
    Upd7210& chip() { return chip_; }

    void srq_changed() override { chip_.srq_update(); }
    void bus_activity() override;

private:
    Station& st_;
    int number_;
    Layout layout_;
    int switch_;
    int dma_channel_;
    Bus bus_;
    Upd7210 chip_;
};

class Station final : public plat::PortSpace {
public:
    Station();
    ~Station() override;

    // A board at the ports of its layout and switch setting, its DMA request
    // wired to channel dma_channel (0: none). `number` names its bus in the
    // trace (the board slot it serves). Ports another board already holds
    // stay with that board.
    Board& add_board(Layout layout, int switch_setting, int dma_channel, int number = -1);
    // The board serving slot `number` (as given to add_board or
    // serve_slot), or nullptr.
    Board* board(int number);
    // Lets board `b` serve slot `number` too (two board variables naming the
    // same ports name one board).
    void serve_slot(int number, Board& b) { aliases_.emplace_back(number, &b); }
    // True when a board answers at `port`.
    bool holds(uint16_t port) const { return port_map_[port] != 0; }
    const std::vector<std::unique_ptr<Board>>& boards() const { return boards_; }

    Dma8237& dma() { return dma_; }
    DmaMemory& dma_memory() { return mem_; }
    Trace& trace() { return trace_; }

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;
    std::optional<uint32_t> dma_map(void* p, size_t len) override;
    void dma_unmap(void* p) override;

    // Moves every byte that can move now (talker to board, DMA).
    void pump(Board& b);

    // Keeps something that belongs to this station (its bench) until the
    // station goes; it goes after the boards and the devices on them.
    void keep(std::shared_ptr<void> thing) { kept_.push_back(std::move(thing)); }

private:
    std::vector<std::shared_ptr<void>> kept_;  // declared first: destroyed last
    std::vector<std::unique_ptr<Board>> boards_;
    std::vector<std::pair<int, Board*>> aliases_;
    std::vector<uint16_t> port_map_;  // 0: nothing; else board index * 8 + register + 1
    DmaMemory mem_;
    Dma8237 dma_;
    Trace trace_;
    bool pumping_ = false;
    bool again_ = false;
};

// Board layout, DMA channel and switch setting as a board variable gives them
// ("PC2A 1 7 0"; missing tokens take those defaults).
struct BoardSetting {
    Layout layout = Layout::PCIIA;
    int dma_channel = 1;
    int switch_setting = 0;
};
BoardSetting parse_board_setting(const std::string* value);

// Puts the devices on a freshly built program station (the bench). A builder
// that cannot build the bench throws: the station is not built, and the
// exception's text is station_build_error().
using BenchBuilder = void (*)(Station& st);
void set_bench_builder(BenchBuilder builder);

// The program's station (PortFactory): boards for slots 0 and 1 from GPIB0 and
// GPIB1, the trace file of MOSKSIMTRACE, then the devices of the bench
// builder (none is registered yet: the buses stay empty).
std::unique_ptr<plat::PortSpace> make_station_ports();
// The station make_station_ports built, or nullptr.
Station* installed_station();
// Why the last make_station_ports built nothing ("" when it built one).
const std::string& station_build_error();

}  // namespace sim
