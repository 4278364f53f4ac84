#include "console/menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "console/console_fixture.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "platform/wkit.h"

namespace wk = plat::wk;
using plat::keys::RETURN;

namespace {

Items numbered(int n) {
    Items items;
    for (int i = 0; i < n; ++i) items.push_back("ITEM" + std::to_string(i + 1));
    return items;
}

// Text at message-window coordinates.
std::string msg_at(int row, int col, int len) { return wk::text_at(8 + row, 1 + col, len); }

class MenuTest : public ConsoleTest {};

TEST_F(MenuTest, SevenChoicesMakeOneColumnFromRowOne) {
    keys->then([] {
          EXPECT_TRUE(msg_blank(0));
          for (int i = 0; i < 7; ++i)
              EXPECT_EQ(msg_at(1 + i, 31, 7), std::to_string(i + 1) + ".ITEM" + std::to_string(i + 1));
          EXPECT_TRUE(msg_blank(8));
          // The default (index 2) in the highlight colour, the others not.
          EXPECT_EQ(msg_attr(3, 31), 32);
          EXPECT_EQ(msg_attr(2, 31), 6);
          EXPECT_EQ(prompt_row().substr(1, 23), "ENTER SELECTION NUMBER:");
      })
        .add(RETURN);
    EXPECT_EQ(select_item(numbered(7), 2), 2);
    // On leaving the message window and the prompt are cleared.
    EXPECT_TRUE(msg_blank(3));
    EXPECT_EQ(prompt_row(), std::string(78, ' '));
}

TEST_F(MenuTest, TwentyChoicesMakeTwoColumnsFromRowZero) {
    keys->then([] {
          EXPECT_EQ(msg_at(0, 17, 7), "1.ITEM1");
          EXPECT_EQ(msg_at(9, 17, 9), "10.ITEM10");
          EXPECT_EQ(msg_at(0, 41, 9), "11.ITEM11");
          EXPECT_EQ(msg_at(9, 41, 9), "20.ITEM20");
          EXPECT_TRUE(msg_blank(10));
      })
        .text("17\n");
    EXPECT_EQ(select_item(numbered(20), 0), 16);
}

TEST_F(MenuTest, ThirtyOneChoicesPageWithTheSpaceKey) {
    keys->then([] {
          EXPECT_EQ(msg_at(0, 5, 7), "1.ITEM1");
          EXPECT_EQ(msg_at(9, 5, 9), "10.ITEM10");
          EXPECT_EQ(msg_at(0, 29, 9), "11.ITEM11");
          EXPECT_EQ(msg_at(9, 53, 9), "30.ITEM30");
          EXPECT_EQ(msg_at(10, 8, 59),
                    "------->PRESS SPACE KEY FOR NEXT PAGE of SELECTIONS<-------");
          EXPECT_EQ(msg_attr(10, 8), 32);
      })
        .add(' ')
        .then([] {
            EXPECT_TRUE(msg_blank(0));
            EXPECT_EQ(msg_at(1, 31, 9), "31.ITEM31");
            EXPECT_TRUE(msg_blank(2));
        })
        .add(' ')
        .then([] { EXPECT_EQ(msg_at(0, 5, 7), "1.ITEM1"); })
        .text("31\n");
    EXPECT_EQ(select_item(numbered(31), 0), 30);
}

TEST_F(MenuTest, DefaultOnAnotherPageOpensThatPage) {
    keys->then([] { EXPECT_EQ(msg_at(1, 31, 9), "31.ITEM31"); }).add(RETURN);
    EXPECT_EQ(select_item(numbered(31), 30), 30);
}

TEST_F(MenuTest, DigitsOutsideTheChoicesAreRefusedOneByOne) {
    // n = 12: 0 is refused, 1 accepted, 3 (making 13) refused, 2 accepted.
    keys->text("0").add('1').add('3').add('2').add(RETURN);
    const int beeps = beep_count();
    EXPECT_EQ(select_item(numbered(12), 0), 11);
    EXPECT_EQ(beep_count() - beeps, 2);

    keys->text("13").add(plat::keys::BACKSPACE).add(plat::keys::BACKSPACE).add(RETURN);
    EXPECT_EQ(select_item(numbered(12), 5), 5);  // all digits erased: the default
}

TEST_F(MenuTest, CursorKeysMoveTheDefaultAndBeepAtTheEnds) {
    using namespace plat::keys;
    keys->add({UP, DOWN, DOWN, DOWN}).then([] { EXPECT_EQ(msg_attr(3, 31), 32); }).add(RETURN);
    const int beeps = beep_count();
    EXPECT_EQ(select_item(numbered(3), 0), 2);
    EXPECT_EQ(beep_count() - beeps, 2);  // up on the first, down on the last
    // The cursor keys give their codes only while the menu is open.
    EXPECT_EQ(key_code(10), 0);
    EXPECT_EQ(key_code(12), 0);
    keys->add(UP);
    EXPECT_EQ(read_key(), UP);
}

TEST_F(MenuTest, NoValidDefaultMeansReturnAloneBeeps) {
    keys->add(RETURN).text("2\n");
    const int beeps = beep_count();
    EXPECT_EQ(select_item(numbered(4), -1), 1);
    EXPECT_EQ(beep_count() - beeps, 1);
}

TEST_F(MenuTest, SoftPagingUsesTheScrollKeysAndE) {
    // 35 choices with soft paging: F7 scrolls down ("D"), F6 up ("U").
    keys->then([] {
          EXPECT_EQ(key_code(6), 0);
          EXPECT_EQ(key_code(7), 'D');
          EXPECT_EQ(wk::text_at(22, 61, 8), " SCROLL ");
          EXPECT_EQ(wk::text_at(23, 61, 8), "  DOWN  ");
          EXPECT_TRUE(msg_row(10).find("SPACE") == std::string::npos);
      })
        .add(plat::keys::F7)
        .then([] {
            EXPECT_EQ(msg_at(1, 31, 9), "31.ITEM31");
            EXPECT_EQ(key_code(6), 'U');
            EXPECT_EQ(key_code(7), 0);
        })
        .add(' ')  // space does not page with soft paging
        .add(plat::keys::F6)
        .then([] { EXPECT_EQ(msg_at(0, 5, 7), "1.ITEM1"); })
        .add('E');
    const int beeps = beep_count();
    EXPECT_EQ(select_item(numbered(35), 0, 1), 69);
    EXPECT_EQ(beep_count() - beeps, 1);
}

TEST_F(MenuTest, LoopingMenuTakesTheStarAndTheLoopingCriteria) {
    keys->add('2')
        .add('*')
        .then([] {
            EXPECT_EQ(title_row(0).substr(1, 76), center_line("\"*\" INDICATES DEFAULT VALUES"));
            // FailMode 0 (ask) is the default action.
            EXPECT_TRUE(msg_trim(6).ends_with(" *   ?      Ask operator what to do")) << msg_trim(6);
            EXPECT_TRUE(msg_trim(4).ends_with("     X      Abort loop")) << msg_trim(4);
        })
        .text("0")   // a leading zero is refused
        .text("5C0")  // and one after a letter
        .text("\n");
    LoopSpec loop;
    const int beeps = beep_count();
    EXPECT_EQ(select_item_looping(numbered(3), 0, &loop), 1);
    EXPECT_EQ(beep_count() - beeps, 2);
    EXPECT_EQ(loop.count, 5);
    EXPECT_EQ(loop.action, 1);
    EXPECT_EQ(loop.condition, -1);
    EXPECT_EQ(title_row(0), std::string(78, ' '));

    // Chosen with RETURN: the record is left alone.
    LoopSpec untouched{7, 0, 2};
    keys->add(RETURN);
    EXPECT_EQ(select_item_looping(numbered(3), 1, &untouched), 1);
    EXPECT_EQ(untouched.count, 7);
}

TEST(Looping, ParseLooping) {
    struct Case {
        const char* text;
        int16_t count, condition, action;
    };
    const Case cases[] = {
        {"", -1, -1, 0},    {"3xp", 3, 0, 2},  {"10", 10, -1, 0},
        {"c?", -1, -1, 0},  {"PF", -1, -1, 0}, {"12c7", 7, -1, 1},
        {"99999999", 32767, -1, 0},
    };
    for (const auto& c : cases) {
        LoopSpec s{1, 0, 9};
        parse_looping(c.text, &s);
        EXPECT_EQ(s.count, c.count) << c.text;
        EXPECT_EQ(s.condition, c.condition) << c.text;
        EXPECT_EQ(s.action, c.action) << c.text;
    }
}

TEST_F(MenuTest, DefaultLoopActionFollowsFailMode) {
    set_menu_hooks(MenuHooks{[]() -> int16_t { return 2; }, nullptr, nullptr});
    LoopSpec s;
    parse_looping("4", &s);
    EXPECT_EQ(s.action, 2);
    keys->then([] { EXPECT_TRUE(msg_trim(4).ends_with(" *   X      Abort loop")) << msg_trim(4); })
        .text("10\n");  // a 0 after a digit is taken
    EXPECT_EQ(ask_looping(35), "10");
    set_menu_hooks(MenuHooks{});
}

TEST(ListSyntax, ValidAndInvalidLists) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"1,4-6,8-", true}, {"3-1", true},   {"2,", true},   {"", true},    {"10", true},
        {"5-", true},       {"1,,2", false}, {"1-2-3", false}, {",1", false}, {"11", false},
        {"0", false},       {"1-11", false}, {"1 2", false}, {"a", false},  {"1-,2", true},
    };
    for (const auto& c : cases) EXPECT_EQ(list_is_valid(c.text, 10) == 0, c.valid) << c.text;
}

TEST(ListSyntax, ExpandList) {
    EXPECT_EQ(expand_list("1,4-6,8-", 10), (std::vector<int16_t>{1, 4, 5, 6, 8, 9, 10}));
    EXPECT_EQ(expand_list("3-1", 10), (std::vector<int16_t>{3, 2, 1}));
    EXPECT_EQ(expand_list("2,", 10), (std::vector<int16_t>{2}));
    EXPECT_TRUE(expand_list("1,,2", 10).empty());
}

class ListEntryTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() /
               ("mosk_list_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        // A sequence of its own for each test, so that no list typed by an
        // earlier test is kept.
        g_run.sequence_name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        g_run.sequence_name.clear();
        ConsoleTest::TearDown();
    }
    std::filesystem::path dir_, old_;
};

TEST_F(ListEntryTest, TypedListIsReturnedAndBecomesTheDefault) {
    keys->then([] {
          EXPECT_EQ(key_code(3), 'Q');
          EXPECT_EQ(key_code(4), 'C');
          EXPECT_EQ(key_code(5), 0);  // no previous list yet
          EXPECT_EQ(key_code(7), 'W');
          EXPECT_EQ(key_code(8), 'R');
          EXPECT_EQ(wk::text_at(22, 21, 8), "CANCEL, ");
          EXPECT_EQ(prompt_row().substr(1, 11), "ENTER LIST:");
      })
        .text("1,4-6\n");
    EXPECT_EQ(select_list(numbered(8)).value_or("none"), "1,4-6");
    // The default soft keys are back.
    EXPECT_EQ(key_code(3), 0);
    EXPECT_EQ(key_code(1), 2);

    // Next time the previous list is shown, marked, and F5 brings it back.
    keys->then([] {
          EXPECT_EQ(key_code(5), 'X');
          EXPECT_EQ(prompt_row().substr(1, 17), "ENTER LIST: 1,4-6");
          EXPECT_EQ(msg_attr(1, 31), 32);  // 1 marked
          EXPECT_EQ(msg_attr(2, 31), 6);   // 2 not
          EXPECT_EQ(msg_attr(5, 31), 32);  // 5 marked
      })
        .add(plat::keys::F4)  // clear
        .text("2")
        .then([] { EXPECT_EQ(prompt_row().substr(1, 14), "ENTER LIST: 2 "); })
        .add(plat::keys::F5)  // the previous list again
        .text(",8\n");
    EXPECT_EQ(select_list(numbered(8)).value_or("none"), "1,4-6,8");
}

TEST_F(ListEntryTest, WrongKeysShowTheHintAndCancelReturnsNothing) {
    keys->add(RETURN)  // empty list
        .then([] {
            EXPECT_EQ(title_row(0).substr(1, 76),
                      center_line("Enter a comma-separated series of selection numbers."));
        })
        .text(",")    // a comma first is invalid
        .text("1--")  // second dash refused
        .then([] { EXPECT_EQ(prompt_row().substr(13, 3), "1- "); })
        .add(plat::keys::F3);
    const int beeps = beep_count();
    EXPECT_FALSE(select_list(numbered(5)).has_value());
    EXPECT_EQ(beep_count() - beeps, 3);
    EXPECT_EQ(key_code(3), 0);
}

TEST_F(ListEntryTest, ListIsSavedToAndRecalledFromTheListFile) {
    keys->add('W')
        .then([] { EXPECT_EQ(title_row(0).substr(1, 76), center_line("NO LIST TO WRITE")); })
        .text("2-3,5")
        .add(plat::keys::F7)
        .then([] { EXPECT_EQ(title_row(0).substr(1, 76), center_line("LIST SAVED")); })
        .add(plat::keys::F3);
    EXPECT_FALSE(select_list(numbered(6)).has_value());
    std::ifstream in("mosk.seq");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "2-3,5");

    {
        std::ofstream out("mosk.seq");
        out << " 1 ,\n 3-\n";
    }
    keys->add(plat::keys::F8)
        .then([] { EXPECT_EQ(prompt_row().substr(1, 16), "ENTER LIST: 1,3-"); })
        .add(RETURN);
    EXPECT_EQ(select_list(numbered(6)).value_or("none"), "1,3-");

    {
        std::ofstream out("mosk.seq");
        out << "1,9";
    }
    std::string buf;
    set_choices(numbered(6), {});
    EXPECT_EQ(recall_list(buf, 55), -1);
    EXPECT_EQ(title_row(1).substr(1, 76), center_line("1,9"));
    EXPECT_EQ(title_row(0).substr(1, 76), center_line("INVALID LIST READ:"));
    {
        std::ofstream out("mosk.seq");
        out << std::string(55, '1');
    }
    EXPECT_EQ(recall_list(buf, 55), -1);
    EXPECT_EQ(title_row(0).substr(1, 76), center_line("LIST TOO LONG"));
    std::filesystem::remove("mosk.seq");
    clear_error();
    EXPECT_EQ(recall_list(buf, 55), -1);
    EXPECT_EQ(title_row(0).substr(1, 76), center_line("CAN'T OPEN TEST LIST FILE"));
    // The file is looked for by the station's file search, which records why.
    EXPECT_EQ(last_error(), "CAN'T OPEN ./mosk.seq ");
}

TEST_F(ListEntryTest, PreviousListThatNoLongerFitsIsDropped) {
    keys->text("2,7\n");
    ASSERT_EQ(select_list(numbered(8)).value_or("none"), "2,7");
    // The same sequence name with fewer choices: 7 is out of range. The list
    // is not shown, nothing is marked, DEFAULT INPUT is not offered and "X"
    // brings back nothing.
    keys->then([] {
          EXPECT_EQ(key_code(5), 0);
          EXPECT_EQ(prompt_row().substr(1, 14), "ENTER LIST:   ");
          EXPECT_EQ(msg_attr(2, 31), 6);
      })
        .add('X')
        .then([] { EXPECT_EQ(prompt_row().substr(1, 14), "ENTER LIST:   "); })
        .text("3\n");
    EXPECT_EQ(select_list(numbered(4)).value_or("none"), "3");
}

TEST_F(ListEntryTest, AnotherSequenceForgetsThePreviousList) {
    keys->text("3\n");
    ASSERT_TRUE(select_list(numbered(4)));
    g_run.sequence_name = "SEQ B";
    keys->then([] {
          EXPECT_EQ(key_code(5), 0);
          EXPECT_EQ(prompt_row().substr(1, 14), "ENTER LIST:   ");
      })
        .add(plat::keys::F3);
    EXPECT_FALSE(select_list(numbered(4)));
}

TEST_F(ListEntryTest, StarAsksForLoopingAndStoresTheRecord) {
    static LoopSpec stored;
    static std::string topic;
    set_menu_hooks(MenuHooks{nullptr, [](const LoopSpec& s) { stored = s; },
                             [](const char* t) {
                                 topic = t;
                                 return 0;
                             }});
    keys->text("1-2*").text("3XP\n");
    EXPECT_EQ(select_list(numbered(4)).value_or("none"), "1-2");
    EXPECT_EQ(topic, "Looping Criteria");
    EXPECT_EQ(stored.count, 3);
    EXPECT_EQ(stored.action, 2);
    EXPECT_EQ(stored.condition, 0);
    EXPECT_EQ(last_stored_loop().count, 3);
    set_menu_hooks(MenuHooks{});
}

TEST_F(ListEntryTest, ListTextIsLimitedTo54Characters) {
    // "1,1,1,..." of 54 characters, then one more comma.
    std::string list;
    while (list.size() < 53) list += "1,";
    list.resize(53);  // ends with "1"
    keys->text(list).add('2');  // the 54th character: "12"
    keys->add(',')
        .then([] { EXPECT_EQ(title_row(0).substr(1, 76), center_line("LIST IS TOO LONG")); })
        .add('3')  // a digit beyond 54 characters beeps
        .add(RETURN);
    const int beeps = beep_count();
    const auto r = select_list(numbered(12));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), 54u);
    EXPECT_EQ(beep_count() - beeps, 2);
}

TEST_F(MenuTest, InlineChoiceInThePromptLine) {
    const Items opts{"PASS", "FAIL"};
    // " 1)PASS 2)FAIL" is 14 long: the options start at column 59.
    keys->then([] {
          const std::string p = wk::text_at(19, 1, 78);
          EXPECT_EQ(p.substr(0, 11), "Stop on Fai");
          EXPECT_EQ(p.substr(59, 14), " 1)PASS 2)FAIL");
          EXPECT_EQ(wk::attr_at(19, 1 + 66), 32);  // default option 2 highlighted
          EXPECT_EQ(wk::attr_at(19, 1 + 60), 6);
          EXPECT_EQ(prompt_len(), 73);
      })
        .add(RETURN);
    EXPECT_EQ(select_inline("Stop on Failed Step", opts, 1), 1);

    keys->add({plat::keys::LEFT, plat::keys::LEFT, RETURN});
    const int beeps = beep_count();
    EXPECT_EQ(select_inline("x", opts, 1), 0);
    EXPECT_EQ(beep_count() - beeps, 1);
    EXPECT_EQ(key_code(11), 0);
    EXPECT_EQ(key_code(9), 0);

    keys->add({'3', '2', RETURN});
    EXPECT_EQ(select_inline("x", opts, 0), 1);
}

TEST_F(MenuTest, InlineChoiceThatDoesNotFitShowsTheNotice) {
    // Two options of 37 characters displayed: 74 in all.
    const Items opts{std::string(34, 'a'), std::string(34, 'b')};
    keys->then([] {
          EXPECT_EQ(prompt_row().substr(0, 46), " TOTAL LENGTH OF ALL OPTIONS EXCEEDS 73 CHARS,");
      })
        .add('x')
        .add(RETURN);
    EXPECT_EQ(select_inline("msg", opts, 0), -1);
    // The notice stays in the prompt line for the caller.
    EXPECT_EQ(prompt_row().substr(0, 75),
              " TOTAL LENGTH OF ALL OPTIONS EXCEEDS 73 CHARS, PRESS RETURN KEY TO CONTINUE");
    EXPECT_EQ(key_code(11), 0);
    // 73 fits.
    const Items fits{std::string(34, 'a'), std::string(33, 'b')};
    keys->add(RETURN);
    EXPECT_EQ(select_inline("", fits, 0), 0);
}

TEST_F(MenuTest, SoftKeysDrawAndDeliverTheirCodes) {
    EXPECT_EQ(set_softkey(9, "A", "B", "Z"), 12);
    EXPECT_EQ(set_softkey(0, "A", "B", "Z"), 12);
    EXPECT_EQ(set_softkey(7, "CHG CONTROL", "VARIABLES", std::string(1, '\x04')), 0);
    EXPECT_EQ(wk::text_at(21, 63, 4), " F7 ");
    EXPECT_EQ(wk::text_at(22, 61, 8), "CHG CONT");
    EXPECT_EQ(wk::text_at(23, 61, 9), "VARIABLE ");
    EXPECT_EQ(wk::attr_at(21, 64), 32);
    EXPECT_EQ(wk::attr_at(22, 61), 6);
    keys->add(plat::keys::F7).add(plat::keys::F8);
    EXPECT_EQ(read_key(), 4);
    EXPECT_EQ(read_key(), plat::keys::F8);  // no code: as usual
    // A shorter label leaves nothing of the longer one behind.
    set_softkey(7, "  SAVE", "  LIST", "W");
    EXPECT_EQ(wk::text_at(22, 61, 8), "  SAVE  ");
    clear_softkey(7);
    EXPECT_EQ(key_code(7), 0);
    EXPECT_EQ(wk::text_at(21, 61, 8), std::string(8, ' '));
    EXPECT_EQ(wk::text_at(22, 61, 8), std::string(8, ' '));
    set_key_code(10, "5");
    EXPECT_EQ(key_code(10), '5');
    set_key_code(7, "5");  // not an arrow key: nothing
    EXPECT_EQ(key_code(7), 0);
    set_key_code(10, uint8_t{0});
}

TEST_F(MenuTest, BreakKeysInterruptAWaitUnlessDisabled) {
    keys->add(plat::keys::F2);
    EXPECT_THROW(show_and_wait("WAIT"), plat::Break);
    EXPECT_EQ(help_key(), 0);
    // The hook disabled itself; the executive enables it again.
    keys->add(plat::keys::F1).add(RETURN);
    show_and_wait("WAIT");
    EXPECT_EQ(help_key(), 1);
    key_hook(KEYHOOK_ENABLE);
    keys->add(plat::keys::F1);
    EXPECT_THROW(show_and_wait("WAIT"), plat::Break);
    EXPECT_EQ(help_key(), 1);
    key_hook(KEYHOOK_ENABLE);
    key_hook(KEYHOOK_DISABLE);
    keys->add(plat::keys::F2).add(RETURN);
    EXPECT_NO_THROW(show_and_wait("WAIT"));
}

TEST_F(MenuTest, BreakInsideAMenuResetsTheArrowCodes) {
    keys->add(plat::keys::F2);
    EXPECT_THROW(select_item(numbered(3), 0), plat::Break);
    EXPECT_EQ(key_code(10), 0);
    EXPECT_EQ(key_code(12), 0);
}

}  // namespace
