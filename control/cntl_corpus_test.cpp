// Replays the fuzz target's seed corpus and the crashes it has found: files
// named ok_* pass the index pass, bad_* fail it with a posted message, and
// crash_* only have to run through.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/cntl_exercise.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "tests/fuzz_corpus.h"

namespace {

TEST(FuzzCorpus, ReplaysEveryFile) {
    const int replayed = mosk_test::replay_corpus(
        std::filesystem::path(MOSK_SOURCE_DIR) / "control" / "fuzz_corpus",
        [](std::string_view name, const std::string& bytes) {
            const int result = cntl_fuzzing::cntl_exercise(bytes);
            if (mosk_test::starts_with(name, "ok_")) {
                EXPECT_EQ(result, 0) << name << ": " << last_error();
            } else if (mosk_test::starts_with(name, "bad_")) {
                EXPECT_EQ(result, -1) << name;
                EXPECT_NE(last_error().find("CONTROL ERROR-> "), std::string::npos) << name;
            }
        });
    EXPECT_GT(replayed, 10);
    g_run = RunInfo{};
}

}  // namespace
