// Fuzz target of the PCX reader (see pcx_exercise.h).
#include <cstddef>
#include <cstdint>

#include "platform/pcx_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pcx_fuzzing::pcx_exercise(std::span<const uint8_t>(data, size));
    return 0;
}
