#include "platform/brk.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// No poll routine and no break left over, before and after each test.
struct BreakFlag : ::testing::Test {
    void SetUp() override {
        plat::set_break_poll(nullptr);
        plat::break_clear();
        plat::critical_reset();
    }
    void TearDown() override {
        plat::break_clear();
        plat::critical_reset();
    }
    // The signal break_check threw, or 0 when it returned.
    static int checked() {
        try {
            plat::break_check();
        } catch (const plat::Break& b) {
            return b.signal;
        }
        return 0;
    }
};

TEST_F(BreakFlag, CtrlCInsideACriticalSectionIsLost) {
    {
        plat::CriticalGuard guard;
        plat::break_raise(SIGINT);
        EXPECT_EQ(checked(), 0);
    }
    EXPECT_EQ(checked(), 0);
}

TEST_F(BreakFlag, CtrlCFromBeforeACriticalSectionIsTakenAfterIt) {
    // It came while nothing held it off: a check inside a section that
    // opened since must not drop it.
    plat::break_raise(SIGINT);
    {
        plat::CriticalGuard guard;
        EXPECT_EQ(checked(), 0);
        plat::CriticalGuard nested;
        EXPECT_EQ(checked(), 0);
    }
    EXPECT_EQ(checked(), SIGINT);
    EXPECT_EQ(checked(), 0);
}

TEST_F(BreakFlag, OtherSignalsAreNotHeldOffAndNotHiddenByACtrlC) {
    plat::break_raise(SIGTERM);
    // A Ctrl-C right after must not turn the signal into an operator break.
    plat::break_raise(SIGINT);
    {
        plat::CriticalGuard guard;
        EXPECT_EQ(checked(), SIGTERM);
    }
    EXPECT_EQ(checked(), 0);

    // A Ctrl-C that is pending gives way to a signal.
    plat::break_raise(SIGINT);
    plat::break_raise(SIGUSR1);
    EXPECT_EQ(checked(), SIGUSR1);
    EXPECT_EQ(checked(), 0);
}

TEST_F(BreakFlag, SectionsNestAndResetEndsThemAll) {
    plat::critical_enter();
    plat::critical_enter();
    plat::critical_leave();
    EXPECT_EQ(plat::critical_depth(), 1);
    plat::critical_leave();
    plat::critical_leave();  // one too many changes nothing
    EXPECT_EQ(plat::critical_depth(), 0);
    plat::critical_enter();
    plat::critical_enter();
    plat::critical_reset();
    EXPECT_EQ(plat::critical_depth(), 0);
    plat::break_raise(SIGINT);
    EXPECT_EQ(checked(), SIGINT);
}

}  // namespace
