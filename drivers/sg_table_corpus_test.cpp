// Replays the table fuzz target's seed corpus and the crashes it has found:
// files named ok_* are accepted, bad_* refused with a driver message, and
// crash_* only have to run through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "drivers/sg_table_exercise.h"
#include "executive/os_err.h"

namespace {

namespace fs = std::filesystem;

TEST(SgTableFuzzCorpus, ReplaysEveryFile) {
    const fs::path dir = fs::path(MOSK_SOURCE_DIR) / "drivers" / "fuzz_corpus";
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        clear_error();
        const int result = sg_table_fuzzing::sg_table_exercise(bytes);
        if (name.rfind("ok_", 0) == 0) {
            EXPECT_GT(result, 0) << name << ": " << last_error();
        } else if (name.rfind("bad_", 0) == 0) {
            EXPECT_EQ(result, -1) << name;
            EXPECT_EQ(last_error().rfind("DRIVER ERROR-> SG TABLE ", 0), 0u) << name << ": " << last_error();
        }
        ++replayed;
    }
    EXPECT_GE(replayed, 8);
}

}  // namespace
