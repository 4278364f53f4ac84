// Fuzz target of the level-correction table reader (see sg_table_exercise.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "drivers/sg_table_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sg_table_fuzzing::sg_table_exercise(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
