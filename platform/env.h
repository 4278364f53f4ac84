// The environment: the DOS environment and the program's environment block
// are both the process environment here.
#pragma once

#include <optional>
#include <string>

namespace plat {

// The value of a variable, or nothing when it is not set (an empty value is set).
std::optional<std::string> env_get(const char* name);
// Sets a variable for this process (and the programs it starts).
void env_set(const char* name, const std::string& value);
void env_unset(const char* name);

}  // namespace plat
