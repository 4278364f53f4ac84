#include "testlib/testmalloc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/os_err.h"

namespace {

class TestMemory : public ::testing::Test {
protected:
    void SetUp() override {
        free_test_memory();
        clear_error();
    }
    void TearDown() override { free_test_memory(); }
};

TEST_F(TestMemory, HoldsTwentyBlocksAndRefusesTheTwentyFirst) {
    std::vector<void*> blocks;
    for (int i = 0; i < 20; ++i) {
        void* p = testmalloc(16);
        ASSERT_NE(p, nullptr) << "block " << i;
        blocks.push_back(p);
    }
    EXPECT_EQ(testmalloc(16), nullptr);
    EXPECT_EQ(last_error(), "TEST ERROR->(testmalloc) TOO MANY POINTERS REQUESTED. MAX = 20");

    // Releasing one from the middle closes the gap: one more fits, then the
    // list is full again.
    ASSERT_EQ(freemem(blocks[7]), 0);
    EXPECT_NE(testmalloc(16), nullptr);
    EXPECT_EQ(testmalloc(16), nullptr);

    // After the final release the whole list is free again.
    free_test_memory();
    for (int i = 0; i < 20; ++i) ASSERT_NE(testmalloc(8), nullptr) << "block " << i;
}

TEST_F(TestMemory, FreeingABlockThatIsNotListedFails) {
    void* p = testmalloc(32);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(freemem(p), 0);
    EXPECT_EQ(freemem(p), -1);  // already released
    EXPECT_EQ(last_error(), "TEST ERROR->(freemem) POINTER NOT IN ALLOCATION LIST");
    int local = 0;
    EXPECT_EQ(freemem(&local), -1);
    free_test_memory();
    void* q = testmalloc(8);
    free_test_memory();
    EXPECT_EQ(freemem(q), -1);  // released by the final release
}

TEST_F(TestMemory, AFailedAllocationIsNotListed) {
    EXPECT_EQ(testmalloc(static_cast<size_t>(-1) / 2), nullptr);
    EXPECT_EQ(last_error(), "TEST ERROR->(testmalloc) MEMORY ALLOCATION FAILURE.");
    for (int i = 0; i < 20; ++i) ASSERT_NE(testmalloc(8), nullptr) << "block " << i;
}

TEST(TestError, FormatsAndCutsAtSeventySixCharacters) {
    EXPECT_EQ(test_error("setrecordlength", "RECORD TO BIG"), 0);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(setrecordlength) RECORD TO BIG");

    // "TEST_ERROR ->(" + name + ") " is 22 characters with a 6-letter name.
    const std::string fits(54, 'x');
    test_error("ERRLOG", fits);
    EXPECT_EQ(last_error(), "TEST_ERROR ->(ERRLOG) " + fits);

    test_error("ERRLOG", fits + "yz");
    const std::string& cut = last_error();
    ASSERT_EQ(cut.size(), 76u);
    EXPECT_EQ(cut, "TEST_ERROR ->(ERRLOG) " + std::string(52, 'x') + "..");
}

}  // namespace
