#include "executive/os_misc.h"

#include <gtest/gtest.h>

#include "executive/os_err.h"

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
