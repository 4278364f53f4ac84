// Fuzz target of the simulated VDX540's command language: any bytes, as
// program messages (one a line), reach a fresh unit with signals on its
// inputs; the unit then runs through its simulated time (resets, internal
// calibration, acquisitions) and every query it left is answered. It must
// neither crash nor hang, and whatever it answers must be whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "sim/bench/signal_net.h"
#include "sim/vdx540/vdx540.h"

namespace {

std::filesystem::path state_dir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string t = (base / "mosk-vdx540-fuzz-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return std::filesystem::path(t);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::set_fast_clock(true);
    sim::SignalNet net;
    // A sine on CH1, a pulse train on CH2, a level on CH3, CH4 open.
    const auto gen1 = net.terminal("Gen1.OUT"), gen2 = net.terminal("Gen2.OUT"), gen3 = net.terminal("Gen3.OUT");
    for (auto [g, ch] : {std::pair{gen1, "DUT.CH1"}, std::pair{gen2, "DUT.CH2"}, std::pair{gen3, "DUT.CH3"}})
        net.set_closed(net.link(g, net.terminal(ch), 0.01, ch), true);
    const double now = static_cast<double>(plat::clock_us()) * 1e-6;
    sim::Signal sine;
    sine.sines.push_back({0.3, 6e6, 0.1});
    net.drive_voltage(gen1, sine, 50);
    sim::Signal pulse;
    pulse.pulses.push_back({-0.2, 0.4, 1e-4, 3e-5, 1e-9, 1e-9, now});
    net.drive_voltage(gen2, pulse, 50);
    net.drive_voltage(gen3, sim::Signal::constant(0.7), 0.005);

    sim::UnitSpec unit = sim::unit_preset("default", 1);
    unit.fresh_nvram = true;
    sim::Vdx540 dut(1, unit, state_dir(), &net);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        dut.on_message(text.substr(at, end - at));
        // Time for what the message started: up to a few minutes, as the
        // unit wakes itself.
        for (int k = 0; k < 8; ++k) {
            plat::sleep_us(30'000'000);
            dut.on_timer();
        }
        at = end + 1;
    }
    // What it holds must be readable.
    (void)dut.error_log();
    for (int c = 0; c < 4; ++c) (void)dut.record(c);
    return 0;
}
