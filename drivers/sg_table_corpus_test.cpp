// Replays the table fuzz target's seed corpus and the crashes it has found:
// files named ok_* are accepted, bad_* refused with a driver message, and
// crash_* only have to run through.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "drivers/sg_table_exercise.h"
#include "executive/os_err.h"
#include "tests/fuzz_corpus.h"

namespace {

TEST(SgTableFuzzCorpus, ReplaysEveryFile) {
    const int replayed = mosk_test::replay_corpus(
        std::filesystem::path(MOSK_SOURCE_DIR) / "drivers" / "fuzz_corpus",
        [](std::string_view name, const std::string& bytes) {
            const int result = sg_table_fuzzing::sg_table_exercise(bytes);
            if (mosk_test::starts_with(name, "ok_")) {
                EXPECT_GT(result, 0) << name << ": " << last_error();
            } else if (mosk_test::starts_with(name, "bad_")) {
                EXPECT_EQ(result, -1) << name;
                EXPECT_TRUE(mosk_test::starts_with(last_error(), "DRIVER ERROR-> SG TABLE ")) << name << ": " << last_error();
            }
        });
    EXPECT_GE(replayed, 8);
}

}  // namespace
