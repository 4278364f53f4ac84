/*
 * Checks the control-file helpers by their return values, their exact message texts and the state
 * they leave behind. The label table is one shared object that tests read through label_table(),
 * so the label tests begin with init_labels(). The block tests write a short control text to a
 * temporary file and read its first token before calling the helper, because the helpers start
 * from the current token. Messages are read back with last_error(), and where silence is expected
 * a known message is posted first.
 */
#include "control/cntl_misc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "executive/os_err.h"

namespace {

// Resetting in both SetUp and TearDown keeps labels from leaking into or out of a test, whatever
// order the tests run in.
struct Labels : ::testing::Test {
    void SetUp() override {
        init_labels();
        clear_error();
    }
    void TearDown() override { init_labels(); }
};

TEST_F(Labels, HashIsTheWeightedSumModulo300) {
    // The first character has weight 57 and each later one a weight one lower: 65 * 57 = 3705
    // gives 105, and adding 66 * 56 = 3696 gives 7401, so 201.
    EXPECT_EQ(label_hash("A"), 65 * 57 % 300);
    EXPECT_EQ(label_hash("AB"), (65 * 57 + 66 * 56) % 300);
    // Characters count as signed bytes; the hash is the absolute value.
    EXPECT_EQ(label_hash("\xff"), 57);
    // Beyond position 57 the weight turns negative.
    const std::string long_label(100, 'z');
    // The weights run from 57 down to -42 and add up to 750, so the sum is 122 * 750 = 91500, a
    // multiple of 300, and the expected hash is 0. The running sum goes far beyond 16 bits on the
    // way.
    long sum = 0;
    for (int i = 0; i < 100; ++i) sum += 'z' * (57 - i);
    EXPECT_EQ(label_hash(long_label.c_str()), std::labs(sum % 300));
}

TEST_F(Labels, ClashesOnlyBySameTextKindAndLevel) {
    ASSERT_EQ(add_label("volts", 21, 1), 0);
    EXPECT_EQ(add_label("Volts", 21, 2), 0);  // another text
    EXPECT_EQ(add_label("volts", 21, 7), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> LINE (7) -  DUPLICATE LABEL");
    EXPECT_EQ(add_label("volts", 23, 2), 0);  // another kind
    EXPECT_EQ(add_label("volts", 23, 2), -1);
    raise_level();
    EXPECT_EQ(add_label("volts", 23, 8), 0);  // another level
    // Four labels were accepted, at indexes 0 to 3, and the one entered at level 1 is the newest
    // "volts", so index 3 is expected.
    EXPECT_EQ(find_label("volts"), label_table().count - 1);
    EXPECT_EQ(add_label("volts", 23, 9), -1);
    pop_level();
    // Only the most recent entry with the text is examined: the kind-23
    // entry hides the earlier kind-21 one.
    init_labels();
    ASSERT_EQ(add_label("x", 21, 1), 0);
    ASSERT_EQ(add_label("x", 23, 1), 0);
    EXPECT_EQ(add_label("x", 21, 1), 0);
    EXPECT_EQ(find_label("nothing"), -1);
}

TEST_F(Labels, PopRestoresTheTableExactly) {
    ASSERT_EQ(add_label("outer", 22, 1), 0);
    LabelTable before;
    // The whole table is copied because the checks below compare it byte by byte, not only through
    // find_label().
    std::memcpy(&before, &label_table(), sizeof before);
    raise_level();
    ASSERT_EQ(add_label("inner", 0, 2), 0);
    ASSERT_EQ(add_label("outer", 16, 2), 0);  // same chain as the level-0 entry
    pop_level();
    const LabelTable& after = label_table();
    // Equal bytes over the whole area mean that popping must also undo what "inner" and the second
    // "outer" wrote there; moving the free pointer back would not be enough.
    EXPECT_EQ(std::memcmp(before.area, after.area, LABEL_AREA), 0);
    EXPECT_EQ(after.free, before.free);
    EXPECT_EQ(after.count, 1);
    EXPECT_EQ(after.level, 0);
    EXPECT_EQ(std::memcmp(before.heads, after.heads, sizeof before.heads), 0);
    EXPECT_EQ(find_label("outer"), 0);
    EXPECT_EQ(find_label("inner"), -1);
    // At level 0 the level stays 0.
    pop_level();
    EXPECT_EQ(label_level(), 0);
    EXPECT_EQ(label_table().count, 0);
}

TEST_F(Labels, TableLimits) {
    // L0 to L299 take 1390 bytes with their terminators, well below LABEL_AREA, so the entry count
    // is the limit reached here.
    for (int i = 0; i < LABEL_ENTRIES; ++i)
        ASSERT_EQ(add_label(("L" + std::to_string(i)).c_str(), 0, 1), 0) << i;
    char* free_before = label_table().free;
    EXPECT_EQ(add_label("L300", 0, 1), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> SYMBOL TABLE IS FULL");
    EXPECT_EQ(label_table().free, free_before);

    init_labels();
    const std::string big(249, 'b');  // 250 bytes with its terminator
    // Skipping the first character leaves 249 characters and a terminator, so twelve labels fill
    // the 3000 bytes exactly and even "x" finds no room. The changing last letter keeps the labels
    // distinct.
    for (int i = 0; i < LABEL_AREA / 250; ++i)
        ASSERT_EQ(add_label((big + static_cast<char>('A' + i)).c_str() + 1, 0, 1), 0) << i;
    EXPECT_EQ(add_label("x", 0, 1), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> STRING TABLE IS FULL");
}

TEST(Index, AppendsInOrderAndRefusesDuplicates) {
    ControlIndex list;
    ASSERT_EQ(add_index(&list, "b", 10), 0);
    ASSERT_EQ(add_index(&list, "a", 20), 0);
    ASSERT_EQ(add_index(&list, "B", 30), 0);
    EXPECT_EQ(add_index(&list, "a", 40), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> DUPLICATE TEST LABELS");
    std::vector<std::pair<std::string, int32_t>> got;
    for (IndexNode* n = list.head; n; n = n->next) got.emplace_back(n->label, n->offset);
    // The order is that of the calls, not alphabetical; "B" and "b" are different labels, and the
    // refused "a" at 40 leaves no node.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int32_t>>{{"b", 10}, {"a", 20}, {"B", 30}}));
    free_index(&list);
    EXPECT_EQ(list.head, nullptr);
}

struct Blocks : ::testing::Test {
    std::FILE* f = nullptr;
    CntlLex lex;
    void open(const std::string& text) {
        f = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
        lex.file = f;
        // The first read passes true, as begin() does, and makes the first token current.
        ASSERT_EQ(lex.next(true), 0);
    }
    void TearDown() override {
        if (f) std::fclose(f);
    }
};

TEST_F(Blocks, SkipBlockStopsAtTheClosingParenthesis) {
    // Nested pairs must be counted: the ")" after d is the one that matches the first "(", so the
    // next token is "tail".
    open("( a ( b ( c ) ) d ) tail");
    ASSERT_EQ(skip_block(lex), 0);
    EXPECT_TRUE(lex.is(TOK_RPAREN));
    ASSERT_EQ(lex.next(), 0);
    EXPECT_STREQ(lex.text, "tail");
}

TEST_F(Blocks, SkipBlockAtEndOfFile) {
    // The only ")" closes the inner block, so the outer one is still open when the file ends.
    open("( a ( b )");
    clear_error();
    EXPECT_EQ(skip_block(lex), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> MISSING RIGHT PARENTHESIS");
}

TEST_F(Blocks, FindInBlockLooksOnlyAtTheOuterLevel) {
    // The VARIABLE inside the SECTION block is passed over. The one found is followed by "=" and
    // then "v", hence the two reads.
    open("TEXT = a ( VALUE 1 ) SECTION = s ( VARIABLE ) VARIABLE = v");
    ASSERT_EQ(find_in_block(lex, KW_VARIABLE), 0);
    ASSERT_EQ(lex.next(), 0);
    ASSERT_EQ(lex.next(), 0);
    EXPECT_STREQ(lex.text, "v");
}

TEST_F(Blocks, FindInBlockStopsAtTheBlockEndWithoutMessage) {
    // The first ")" closes the nested block and the second ends the search, so the VARIABLE after
    // it is not reached.
    open("a ( VARIABLE ) ) VARIABLE");
    post_error("before");
    EXPECT_EQ(find_in_block(lex, KW_VARIABLE), -1);
    EXPECT_TRUE(lex.is(TOK_RPAREN));
    EXPECT_EQ(last_error(), "before");
}

TEST(LineError, FormatsTheLineAndIgnoresNoMessage) {
    post_error("kept");
    line_error(12, nullptr);
    EXPECT_EQ(last_error(), "kept");
    line_error(12, "INVALID CHARACTER");
    EXPECT_EQ(last_error(), "CONTROL ERROR-> LINE (12) -  INVALID CHARACTER");
}

}  // namespace
