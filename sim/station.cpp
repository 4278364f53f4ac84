#include "sim/station.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/env.h"

namespace sim {

uint16_t board_port(Layout layout, int s, int k) {
    if (layout == Layout::PCIIA) return static_cast<uint16_t>(0x2E1 + s * 0x2000 + k * 0x400);
    return static_cast<uint16_t>(s * 8 + k);
}

Board::Board(Station& st, int number, Layout layout, int switch_setting, int dma_channel)
    : st_(st),
      number_(number),
      layout_(layout),
      switch_(switch_setting),
      dma_channel_(dma_channel),
      bus_(number),
      chip_(bus_) {
    bus_.set_controller(this);
    bus_.set_trace(&st.trace());
}

void Board::bus_activity() { st_.pump(*this); }

Station::Station() : port_map_(65536, 0), dma_(mem_) { dma_.set_trace(&trace_); }

namespace {
Station* g_installed = nullptr;
std::string g_build_error;  // why make_station_ports built nothing
BenchBuilder g_builder = nullptr;
}  // namespace

void set_bench_builder(BenchBuilder builder) { g_builder = builder; }

Station::~Station() {
    if (plat::current_ports() == this) plat::use_ports(nullptr);
    if (g_installed == this) g_installed = nullptr;
}

Board& Station::add_board(Layout layout, int switch_setting, int dma_channel, int number) {
    if (number < 0) number = static_cast<int>(boards_.size());
    const size_t index = boards_.size();
    boards_.push_back(std::make_unique<Board>(*this, number, layout, switch_setting, dma_channel));
    for (int k = 0; k < 8; ++k) {
        uint16_t& slot = port_map_[board_port(layout, switch_setting, k)];
        if (slot == 0) slot = static_cast<uint16_t>(index * 8 + k + 1);
    }
    return *boards_.back();
}

Board* Station::board(int number) {
    for (auto& b : boards_) {
        if (b->number() == number) return b.get();
    }
    for (auto& [n, b] : aliases_) {
        if (n == number) return b;
    }
    return nullptr;
}

uint8_t Station::in(uint16_t port) {
    if (const uint16_t m = port_map_[port]) {
        // A status register shows what has moved by now; reading the data
        // register lets the next byte come.
        Board& b = *boards_[(m - 1) >> 3];
        const int reg = (m - 1) & 7;
        if (reg != 0) pump(b);
        const uint8_t v = b.chip().read(reg);
        if (reg == 0) pump(b);
        return v;
    }
    if (Dma8237::is_port(port)) {
        if (port == 0x08) {
            for (auto& b : boards_) pump(*b);
        }
        return dma_.read(port);
    }
    return 0xFF;
}

void Station::out(uint16_t port, uint8_t value) {
    if (const uint16_t m = port_map_[port]) {
        // No byte comes in from the bus during a register write: a device
        // takes far longer to answer a released handshake than the driver
        // takes for its next write, so the mode and EOS register that follow
        // a finish handshake or go-to-standby are in place for that byte. It
        // comes at the next read.
        boards_[(m - 1) >> 3]->chip().write((m - 1) & 7, value);
        return;
    }
    if (Dma8237::is_port(port)) {
        dma_.write(port, value);
        for (auto& b : boards_) {
            if (b->dma_channel() > 0) pump(*b);
        }
    }
}

std::optional<uint32_t> Station::dma_map(void* p, size_t len) { return mem_.map(p, len); }
void Station::dma_unmap(void* p) { mem_.unmap(p); }

void Station::pump(Board& bd) {
    if (pumping_) {
        again_ = true;
        return;
    }
    pumping_ = true;
    Upd7210& chip = bd.chip();
    const int c = bd.dma_channel();
    do {
        again_ = false;
        bd.bus().service_timers();
        for (;;) {
            chip.receive();
            if (c <= 0 || c > 3) break;
            if (dma_.to_memory(c)) {
                if (!chip.drq_in()) break;
                dma_.put(c, chip.dma_read());
            } else if (dma_.from_memory(c)) {
                if (!chip.drq_out()) break;
                chip.dma_write(dma_.get(c));
            } else {
                break;
            }
        }
    } while (again_);
    pumping_ = false;
}

BoardSetting parse_board_setting(const std::string* value) {
    BoardSetting s;
    if (!value) return s;
    std::string tokens[4];
    int n = 0;
    size_t i = 0;
    while (n < 4 && i < value->size()) {
        auto sep = [&](size_t k) { return std::strchr(" \t\r\n", (*value)[k]) != nullptr; };
        while (i < value->size() && sep(i)) ++i;
        const size_t start = i;
        while (i < value->size() && !sep(i)) ++i;
        if (i > start) tokens[n++] = value->substr(start, i - start);
    }
    if (n >= 1) s.layout = tokens[0].substr(0, 4) == "PC2A" ? Layout::PCIIA : Layout::PCII;
    if (n >= 2) s.dma_channel = std::atoi(tokens[1].c_str());
    if (n >= 4) s.switch_setting = std::atoi(tokens[3].c_str());
    return s;
}

std::unique_ptr<plat::PortSpace> make_station_ports() {
    auto st = std::make_unique<Station>();
    for (int slot = 0; slot < 2; ++slot) {
        const std::string name = "GPIB" + std::to_string(slot);
        const std::optional<std::string> v = plat::env_get(name.c_str());
        const BoardSetting s = parse_board_setting(v ? &*v : nullptr);
        Board* same = nullptr;
        for (auto& b : st->boards()) {
            if (b->port(0) == board_port(s.layout, s.switch_setting, 0)) same = b.get();
        }
        if (same) {
            st->serve_slot(slot, *same);
        } else {
            st->add_board(s.layout, s.switch_setting, s.dma_channel, slot);
        }
    }
    g_build_error.clear();
    if (const auto path = plat::env_get("MOSKSIMTRACE"); path && !path->empty()) {
        // A trace that was asked for and cannot be written is no trace at
        // all: the station is not built without it.
        if (!st->trace().open_file(*path)) {
            g_build_error = "MOSKSIMTRACE=" + *path + ": the bus trace cannot be written there (" +
                            std::strerror(errno) + ")";
            return nullptr;
        }
    }
    try {
        if (g_builder) g_builder(*st);
    } catch (const std::exception& e) {
        // The bench cannot be built as its files say: nothing is built.
        g_build_error = e.what();
        return nullptr;
    }
    g_installed = st.get();
    return st;
}

Station* installed_station() { return g_installed; }

const std::string& station_build_error() { return g_build_error; }

}  // namespace sim
