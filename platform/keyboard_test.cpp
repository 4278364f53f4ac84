#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/brk.h"

namespace {

// A table like the soft-key bar's: F1 code 2, F2 code 1, F3 'Q', cursor up 5,
// cursor down with code 0.
uint8_t g_table[] = {59, 1, 2, 60, 1, 1, 61, 1, 'Q', 72, 1, 5, 80, 1, 0, 255};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        keys = &plat::kbd_use_script();
        plat::kbd_reset();
        plat::kbd_set_table(g_table);
        plat::kbd_install();
        plat::break_clear();
        plat::critical_reset();
    }
    void TearDown() override {
        plat::kbd_remove();
        plat::kbd_set_table(nullptr);
        plat::kbd_reset();
        plat::break_clear();
        plat::critical_reset();
    }
    plat::ScriptedKeys* keys = nullptr;
};

TEST_F(KeyboardTest, TableKeysDeliverTheirCodesAndOthersPassAsTheyAre) {
    keys->add({plat::keys::F3, plat::keys::UP, plat::keys::DOWN, plat::keys::F5, 'a',
               plat::keys::RETURN});
    EXPECT_EQ(plat::kbd_read(), 'Q');
    EXPECT_EQ(plat::kbd_read(), 5);
    EXPECT_EQ(plat::kbd_read(), plat::keys::DOWN);  // code 0: as usual
    EXPECT_EQ(plat::kbd_read(), plat::keys::F5);    // not in the table
    EXPECT_EQ(plat::kbd_read(), 'a');
    EXPECT_EQ(plat::kbd_read(), 10);
}

TEST_F(KeyboardTest, CodeChangesInTheTableTakeEffectAtOnce) {
    keys->add({plat::keys::UP, plat::keys::UP});
    EXPECT_EQ(plat::kbd_read(), 5);
    g_table[11] = 0;
    EXPECT_EQ(plat::kbd_read(), plat::keys::UP);
    g_table[11] = 5;
}

TEST_F(KeyboardTest, BreakKeysRaiseTheBreakAndDisableThemselves) {
    keys->add(plat::keys::F2);
    try {
        plat::kbd_read();
        FAIL() << "F2 did not break";
    } catch (const plat::Break& b) {
        EXPECT_EQ(b.signal, SIGINT);
    }
    EXPECT_EQ(plat::help_key_flag(), 0);
    EXPECT_TRUE(plat::kbd_break_keys_disabled());

    // Disabled: F1 is swallowed and only sets the help-key flag.
    keys->add({plat::keys::F1, 'x'});
    EXPECT_EQ(plat::kbd_read(), 'x');
    EXPECT_EQ(plat::help_key_flag(), 1);
    EXPECT_EQ(plat::break_pending(), 0);

    plat::kbd_enable_break_keys();
    keys->add(plat::keys::F1);
    EXPECT_THROW(plat::kbd_read(), plat::Break);
    EXPECT_EQ(plat::help_key_flag(), 1);
}

TEST_F(KeyboardTest, BusyProgramNoticesABreakKeyAtItsNextCheck) {
    keys->add_ahead(plat::keys::F2);
    EXPECT_THROW(plat::break_check(), plat::Break);
    // A key that is not typed ahead is not taken by a poll.
    keys->add('z');
    plat::kbd_enable_break_keys();
    EXPECT_NO_THROW(plat::break_check());
    EXPECT_FALSE(plat::kbd_hit());
    EXPECT_EQ(plat::kbd_read(), 'z');
}

// F1 at a wait with a help handler: help runs inside the wait, no break, and
// the wait goes on for the key after it. Typed ahead while busy, F1 still
// breaks in with the help-key flag 1; F2 always breaks; swallowed while the
// break keys are disabled; never opens help inside help.
int g_helps = 0;
std::vector<int> g_keys_in_help;
void help_handler() {
    ++g_helps;
    // The viewer reads keys of its own; F1 pressed in it does nothing.
    g_keys_in_help.push_back(plat::kbd_read());
    g_keys_in_help.push_back(plat::kbd_read());
}

TEST_F(KeyboardTest, HelpKeyAtAWaitRunsHelpThereAndTheWaitGoesOn) {
    g_helps = 0;
    g_keys_in_help.clear();
    plat::kbd_set_help_handler(help_handler);
    keys->add({'a', plat::keys::F1, plat::keys::F1, 'e', 'x', 'b'});
    EXPECT_EQ(plat::kbd_read(), 'a');
    EXPECT_EQ(plat::kbd_read(), 'b');
    EXPECT_EQ(g_helps, 1);
    EXPECT_EQ(g_keys_in_help, (std::vector<int>{'e', 'x'}));  // the F1 inside help went nowhere
    EXPECT_EQ(plat::break_pending(), 0);
    EXPECT_FALSE(plat::kbd_break_keys_disabled());
    EXPECT_EQ(plat::help_key_flag(), 0);

    // Busy: the poll breaks in, flag 1; the executive then runs help itself.
    keys->clear();
    keys->add_ahead(plat::keys::F1);
    EXPECT_THROW(plat::break_check(), plat::Break);
    EXPECT_EQ(plat::help_key_flag(), 1);
    EXPECT_EQ(g_helps, 1);

    // Disabled: swallowed at a wait too.
    keys->add({plat::keys::F1, 'c'});
    EXPECT_EQ(plat::kbd_read(), 'c');
    EXPECT_EQ(g_helps, 1);

    // F2 at a wait breaks as before.
    plat::kbd_enable_break_keys();
    keys->add(plat::keys::F2);
    EXPECT_THROW(plat::kbd_read(), plat::Break);
    EXPECT_EQ(plat::help_key_flag(), 0);
    plat::kbd_set_help_handler(nullptr);
}

TEST_F(KeyboardTest, BreakKeyInsideACriticalSectionIsLostButKeysStayAlive) {
    plat::critical_enter();
    keys->add_ahead(plat::keys::F2);
    EXPECT_NO_THROW(plat::break_check());
    plat::critical_leave();
    EXPECT_FALSE(plat::kbd_break_keys_disabled());
    keys->add_ahead(plat::keys::F2);
    EXPECT_THROW(plat::break_check(), plat::Break);
}

TEST_F(KeyboardTest, WithoutTheHookFunctionKeysArriveUntranslated) {
    plat::kbd_remove();
    keys->add({plat::keys::F2, plat::keys::F3});
    EXPECT_EQ(plat::kbd_read(), plat::keys::F2);
    EXPECT_EQ(plat::kbd_read(), plat::keys::F3);
    EXPECT_EQ(plat::break_pending(), 0);
}

TEST_F(KeyboardTest, TypeaheadIsFlushedAndTheBufferHoldsFifteenKeys) {
    for (int i = 0; i < 20; ++i) keys->add_ahead('a' + i);
    plat::kbd_poll();
    int n = 0;
    while (plat::kbd_hit()) {
        EXPECT_EQ(plat::kbd_read(), 'a' + n);
        ++n;
    }
    EXPECT_EQ(n, 15);
    keys->add_ahead('x');
    plat::kbd_flush();
    EXPECT_FALSE(plat::kbd_hit());
}

TEST_F(KeyboardTest, AWaitingReadTakesABurstOfKeysWithoutLosingAny) {
    // Keys that come in one burst while the program waits (pasted text) are
    // read in order, F2 among them breaking where it stands.
    keys->add('a');
    for (int i = 1; i < 25; ++i) keys->add_ahead('a' + i);
    keys->add_ahead(plat::keys::F2);
    keys->add_ahead('z');
    for (int i = 0; i < 25; ++i) ASSERT_EQ(plat::kbd_read(), 'a' + i) << i;
    EXPECT_THROW(plat::kbd_read(), plat::Break);
    EXPECT_EQ(plat::kbd_read(), 'z');
}

TEST(StreamKeys, LinesEndedEitherWayGiveOneReturnEach) {
    // Standard input is a file of keys: lines with line feeds, with carriage
    // return and line feed, and an empty line of each kind.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string text = "ab\r\ncd\n\r\n\ne\r";
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    plat::kbd_reset();
    plat::kbd_use_stream();
    plat::set_key_end_handler([] { throw 0; });
    std::vector<int> got;
    try {
        for (int i = 0; i < 20; ++i) got.push_back(plat::kbd_read());
    } catch (int) {
    }
    plat::set_key_end_handler(nullptr);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    plat::kbd_set_source(nullptr);
    const int R = plat::keys::RETURN;
    EXPECT_EQ(got, (std::vector<int>{'a', 'b', R, 'c', 'd', R, R, R, 'e', R}));
}

TEST(KeyboardDeathTest, ReadingPastTheScriptFailsLoudly) {
    EXPECT_DEATH(
        {
            plat::kbd_use_script();
            plat::kbd_read();
        },
        "past the end of the script");
}

}  // namespace
