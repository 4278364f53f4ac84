#include "executive/os_misc.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "console/keyasm.h"
#include "executive/os_err.h"
#include "tests/scenario.h"

TEST(GetRevision, ExpandedUnexpandedAndMissing) {
    EXPECT_EQ(get_revision("$Revision: 6.17 $"), "6.17");
    EXPECT_EQ(get_revision("static char id[] = \"$Revision: 1.2 $\";"), "1.2");
    EXPECT_EQ(get_revision("$Revision$"), "0.0");
    EXPECT_EQ(get_revision("no keyword here"), std::nullopt);
    EXPECT_EQ(get_revision("only one $ sign"), std::nullopt);
    EXPECT_EQ(get_revision("$Header: x 1.1 $"), std::nullopt);
}

TEST(MakeUpper, OnlyLettersChange) {
    std::string s = "abz AZ 09;\xe9";
    make_upper(s);
    EXPECT_EQ(s, "ABZ AZ 09;\xe9");
}

TEST(ErrorSlot, KeepsSeventySixCharactersAndDefault) {
    clear_error();
    post_error(std::string(100, 'X'));
    EXPECT_EQ(last_error().size(), 76u);
    EXPECT_TRUE(error_pending());
    clear_error();
    EXPECT_FALSE(error_pending());
}

namespace {

class OutOfMemory : public mosk_test::Scenario {
protected:
    void SetUp() override {
        open_console();
        key_hook(KEYHOOK_INSTALL);
    }
};

TEST_F(OutOfMemory, TheBoxIsPartOfTheGuardedAllocation) {
    // The interrupt key while the box is up is lost like any Ctrl-C inside a
    // critical section; the caller gets its answer.
    keys().add(plat::keys::F2).add(plat::keys::RETURN);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_NO_THROW(p = alloc_mem(SIZE_MAX));
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(saw("MOSK ERROR-> OUT OF MEMORY"));
    EXPECT_TRUE(saw("MOSK SYSTEM ERROR"));
    EXPECT_EQ(keys().remaining(), 0u);
    EXPECT_EQ(plat::critical_depth(), 0);
}

}  // namespace
