// Replays the fuzz target's seed corpus and the crashes it has found: files
// named ok_* pass the index pass, bad_* fail it with a posted message, and
// crash_* only have to run through.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "control/cntl_exercise.h"
#include "executive/globals.h"
#include "executive/os_err.h"

namespace {

namespace fs = std::filesystem;

TEST(FuzzCorpus, ReplaysEveryFile) {
    const fs::path dir = fs::path(MOSK_SOURCE_DIR) / "control" / "fuzz_corpus";
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        clear_error();
        const int result = cntl_fuzzing::cntl_exercise(bytes);
        if (name.rfind("ok_", 0) == 0) {
            EXPECT_EQ(result, 0) << name << ": " << last_error();
        } else if (name.rfind("bad_", 0) == 0) {
            EXPECT_EQ(result, -1) << name;
            EXPECT_NE(last_error().find("CONTROL ERROR-> "), std::string::npos) << name;
        }
        ++replayed;
    }
    EXPECT_GT(replayed, 10);
    g_run = RunInfo{};
}

}  // namespace
