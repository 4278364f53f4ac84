// Fuzz target of the control-file language (see cntl_exercise.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "control/cntl_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cntl_fuzzing::cntl_exercise(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
