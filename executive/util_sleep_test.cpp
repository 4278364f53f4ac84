#include "executive/util_sleep.h"

#include <gtest/gtest.h>

#include "platform/brk.h"
#include "platform/clock.h"

namespace {

// The fast clock for one test; the program's clock is put back afterwards.
struct FastClock : ::testing::Test {
    plat::DateTime saved = plat::clock_now();
    bool was_fast = plat::fast_clock();
    void SetUp() override { plat::set_fast_clock(true); }
    void TearDown() override {
        plat::clock_set(saved);
        plat::set_fast_clock(was_fast);
    }
};

TEST_F(FastClock, TimeOfDayInHundredths) {
    plat::clock_set_time(13, 7, 42, 25);
    const int32_t t = time_hundredths();
    EXPECT_GE(t, 13 * 360000 + 7 * 6000 + 42 * 100 + 25);
    EXPECT_LT(t, 13 * 360000 + 7 * 6000 + 42 * 100 + 35);
}

TEST_F(FastClock, WaitsTheCountOnTheProgramClock) {
    plat::clock_set_time(12, 0, 0, 0);
    sleep_secs(90);
    const int32_t t = time_hundredths();
    EXPECT_GE(t, 12 * 360000 + 90 * 100);
    EXPECT_LT(t, 12 * 360000 + 90 * 100 + 10);

    const int32_t before = time_hundredths();
    sleep_hundredths(0);
    sleep_hundredths(-500);
    EXPECT_LT(time_hundredths() - before, 10);
}

TEST_F(FastClock, AWaitOverMidnightEndsInTheNewDay) {
    plat::clock_set_time(23, 59, 59, 50);
    const int day = plat::clock_now().day;
    sleep_hundredths(100);
    const plat::DateTime now = plat::clock_now();
    EXPECT_NE(now.day, day);
    EXPECT_EQ(now.hour, 0);
    EXPECT_EQ(now.minute, 0);
    const int32_t t = time_hundredths();
    EXPECT_GE(t, 50);
    EXPECT_LT(t, 60);
}

// The wait ends a moment after its target, which lies just before midnight:
// the day has turned by then, and the wait must not go on for another day.
void overshoot_past_midnight() {
    static bool done = false;
    if (done) return;
    done = true;
    plat::clock_set_time(0, 0, 0, 2);
}

TEST_F(FastClock, AWaitThatEndsPastMidnightEndsThere) {
    plat::clock_set_time(23, 59, 59, 97);
    plat::set_break_poll(&overshoot_past_midnight);
    sleep_hundredths(2);
    plat::set_break_poll(nullptr);
    const plat::DateTime now = plat::clock_now();
    EXPECT_EQ(now.hour, 0);
    EXPECT_EQ(now.minute, 0);
    EXPECT_LT(time_hundredths(), 100);
}

}  // namespace
