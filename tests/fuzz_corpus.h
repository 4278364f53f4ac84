// Replays a fuzz target's kept corpus in a unit test: every file of a folder
// goes through the target's exercise, and the file's name prefix says what
// it must give (ok_* accepted, bad_* refused, crash_* only run through).
//
//   int n = mosk_test::replay_corpus(dir, [](std::string_view name, const std::string& bytes) {
//       ... EXPECT on exercise(bytes) by name ...
//   });
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "executive/os_err.h"

namespace mosk_test {

// Calls `check` with each file's name and bytes, the error slot cleared
// first; the number of files replayed.
inline int replay_corpus(const std::filesystem::path& dir,
                         const std::function<void(std::string_view name, const std::string& bytes)>& check) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        clear_error();
        check(entry.path().filename().string(), bytes);
        ++replayed;
    }
    return replayed;
}

inline bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace mosk_test
