// Fuzz target of the bench file reader: any text is either refused with a
// BenchFileError or read whole; a unit read from it writes a truth file
// that reads back as the same unit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/bench/bench_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sim::BenchSpec spec;
    try {
        spec = sim::read_bench_text(text, "bench.toml");
    } catch (const sim::BenchFileError&) {
        return 0;
    }
    const std::string truth = sim::unit_truth_toml(spec.unit, "nvram.bin");
    sim::BenchSpec again;
    try {
        again = sim::read_bench_text(truth, "unit-truth.toml");
    } catch (const sim::BenchFileError&) {
        __builtin_trap();  // the truth file of a unit must read back
    }
    if (again.unit.serial != spec.unit.serial || again.unit.model != spec.unit.model ||
        again.unit.firmware != spec.unit.firmware || again.unit.cal_firmware != spec.unit.cal_firmware)
        __builtin_trap();
    for (const sim::UnitParam& p : sim::unit_params()) {
        if (again.unit.truth.get(p.name) != spec.unit.truth.get(p.name)) __builtin_trap();
    }
    return 0;
}
