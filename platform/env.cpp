#include "platform/env.h"

#include <cstdlib>

namespace plat {

std::optional<std::string> env_get(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

void env_set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

void env_unset(const char* name) { ::unsetenv(name); }

}  // namespace plat
