#include "testlib/multi_txt.h"

#include <gtest/gtest.h>

#include "testlib/testlib_fixture.h"

namespace {

using namespace testlib_test;

class CntlTexts : public Station {
protected:
    void SetUp() override {
        std::string long_block;
        for (int k = 1; k <= 14; ++k) long_block += "\"long " + std::to_string(k) + "\" ";
        control("CONTROL ( TEST = t (\n"
                "  TEXT = three_blocks ( \"a1\" \"a2\" \"a3\" \"\" " + long_block + " \"\" \"c1\" \"c2\" )\n"
                "  TEXT = two ( \"first\" \"\" \"second\" )\n"
                "  TEXT = off ( \"NONE\" )\n"
                "  TEXT = off2 ( \"none\" \"more\" )\n"
                "  SECTION = s ( TEXT = here ( \"section line\" ) STEP = 1 ( TEXT = there ( \"step line\" ) ) )\n"
                ") )\n");
        ASSERT_EQ(CntlBegin("t"), 0);
    }
};

TEST_F(CntlTexts, BlocksAreAcknowledgedOneByOneUntilOneIsTooLongForTheWindow) {
    // One RETURN for the first block; the paged output pauses every ten
    // lines and at its end.
    std::vector<std::string> at_return;
    for (int k = 0; k < 8; ++k) keys->then([&] { at_return.push_back(message_text()); }).add(plat::keys::RETURN);
    EXPECT_EQ(show_cntl_text("three_blocks", SCOPE_TEST), 21);
    ASSERT_FALSE(at_return.empty());
    EXPECT_NE(at_return[0].find("a1"), std::string::npos);
    EXPECT_NE(at_return[0].find("a3"), std::string::npos);
    EXPECT_EQ(at_return[0].find("long"), std::string::npos) << "the first block alone";
    // The rest scrolled through the window: the long block and the last one.
    EXPECT_NE(message_text().find("c2"), std::string::npos);
    EXPECT_GE(at_return.size() - keys->remaining(), 2u);
}

TEST_F(CntlTexts, ShortBlocksEachWaitForReturn) {
    std::vector<std::string> shown;
    keys->then([&] { shown.push_back(message_text()); }).add(plat::keys::RETURN);
    keys->then([&] { shown.push_back(message_text()); }).add(plat::keys::RETURN);
    EXPECT_EQ(show_cntl_text("two", SCOPE_TEST), 3);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("first"), std::string::npos);
    EXPECT_EQ(shown[0].find("second"), std::string::npos);
    EXPECT_NE(shown[1].find("second"), std::string::npos);
}

TEST_F(CntlTexts, NoneShowsNothingAndLevelsAndModesAreHonoured) {
    EXPECT_EQ(show_cntl_text("off", SCOPE_TEST), 0);
    EXPECT_EQ(show_cntl_text("off2", SCOPE_TEST), 0);
    EXPECT_EQ(show_cntl_text("missing", SCOPE_TEST), -1);
    StepRecord step;
    ASSERT_NE(CntlFirstStep("s", &step), nullptr);
    EXPECT_EQ(show_cntl_text("here", SCOPE_SECTION + CNTL_TEXT_MESSAGE), 1);
    EXPECT_NE(message_text().find("section line"), std::string::npos);
    EXPECT_EQ(show_cntl_text("there", SCOPE_STEP + CNTL_TEXT_SCROLL), 1);
    EXPECT_NE(message_text().find("step line"), std::string::npos);
    EXPECT_EQ(show_cntl_text("there", SCOPE_SECTION + CNTL_TEXT_MESSAGE), -1) << "not a text of the section";
    EXPECT_TRUE(screens().empty()) << "no mode here waits for the operator";
}

}  // namespace
