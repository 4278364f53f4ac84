// The help fuzz target's kept corpus: every input runs through, the valid
// indexes are taken and the broken ones refused with a help message.
#include <gtest/gtest.h>

#include "help/help_exercise.h"
#include "tests/fuzz_corpus.h"

namespace {

TEST(HelpFuzzCorpus, ReplaysEveryFile) {
    const char* drives = std::getenv("MOSKDRIVES");
    const std::string kept = drives ? drives : "";
    const int replayed = mosk_test::replay_corpus(
        std::filesystem::path(MOSK_SOURCE_DIR) / "help" / "fuzz_corpus",
        [](std::string_view name, const std::string& bytes) {
            const int result = help_fuzzing::help_exercise(bytes);
            if (mosk_test::starts_with(name, "ok_")) {
                EXPECT_EQ(result, 0) << name << ": " << last_error();
            } else if (mosk_test::starts_with(name, "bad_")) {
                EXPECT_EQ(result, -1) << name;
                EXPECT_EQ(last_error().rfind("HELP ERROR-> ", 0), 0u) << name << ": " << last_error();
            }
        });
    EXPECT_GT(replayed, 10);
    console_close();
    plat::kbd_set_source(nullptr);
    plat::set_key_end_handler(nullptr);
    if (drives) ::setenv("MOSKDRIVES", kept.c_str(), 1);
    else ::unsetenv("MOSKDRIVES");
}

}  // namespace
