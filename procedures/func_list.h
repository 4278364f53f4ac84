// The test catalogue FuncList: the 32 procedure names in their fixed order,
// each with its entry. The position of an entry is the procedure index that
// sequences bind their tests to. The table ends with an entry whose name is
// null.
#pragma once

#include <cstdint>
#include <string_view>

using ProcedureEntry = int16_t (*)();

struct FuncEntry {
    const char* name;
    ProcedureEntry entry;
};

inline constexpr int kFuncCount = 32;

// The entries may be replaced (a station build that installs a procedure of
// its own, the executive's tests); the names and their order never change.
extern FuncEntry FuncList[kFuncCount + 1];

// Index of the entry whose name equals `name` exactly (case matters), or -1.
int16_t find_function(std::string_view name);
