// The board variables come from the program's environment block.
#include "gpib/gpib_internal.h"
#include "platform/env.h"

namespace gpib {

std::optional<std::string> gpib_getenv(const char* name) {
    std::optional<std::string> v = plat::env_get(name);
    if (v && v->size() > 255) v->resize(255);
    return v;
}

}  // namespace gpib
