#include "sim/vdx540/attach.h"

#include <stdexcept>

#include "sim/durable_file.h"

namespace sim {

Vdx540& attach_vdx540(Bus& bus, const BenchSpec& bench, const std::filesystem::path& state_dir, int primary,
                      int secondary, SignalNet* net) {
    auto dut = std::make_unique<Vdx540>(primary, bench.unit, state_dir, net, secondary);
    std::string why;
    if (!replace_file(state_dir / "unit-truth.toml",
                      unit_truth_toml(bench.unit, dut->nvram_path().filename().string()), why))
        throw std::runtime_error("the simulated unit's truth: " + why);
    return static_cast<Vdx540&>(bus.add(std::move(dut)));
}

}  // namespace sim
