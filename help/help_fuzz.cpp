// Fuzz target of the help index and topic files (see help_exercise.h).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "help/help_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    help_fuzzing::help_exercise(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
