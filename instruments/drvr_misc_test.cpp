// Tick waits, instruction rows, and the operator's temperature and humidity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "executive/globals.h"
#include "instruments/drvr_misc.h"
#include "platform/clock.h"
#include "tests/scenario.h"

namespace {

class OperatorEntry : public mosk_test::Scenario {
protected:
    void SetUp() override { open_console(); }
};

TEST_F(OperatorEntry, TemperatureAsksAgainOutsideItsLimits) {
    keys().text("-80\n150\n-70\n");
    const int beeps = beep_count();
    double t = 0;
    EXPECT_EQ(Temperature(&t), 0);
    EXPECT_DOUBLE_EQ(t, -70);
    EXPECT_EQ(beep_count() - beeps, 2);
    EXPECT_EQ(g_run.info[INFO_TEMPERATURE], "-70.00");
    EXPECT_TRUE(saw("PLEASE ENTER THE TEMPERATURE IN DEGREES CENTIGRADE (Up to 6 chars.)"));
}

TEST_F(OperatorEntry, HumidityFromZeroToHundredPercent) {
    keys().text("-1\n100.5\n42.125\n");
    double h = 0;
    EXPECT_EQ(Humidity(&h), 0);
    EXPECT_NEAR(h, 42.125, 1e-5);
    EXPECT_EQ(g_run.info[INFO_HUMIDITY], "42.12");
    EXPECT_TRUE(saw("PLEASE ENTER THE HUMIDITY PERCENTAGE (Up to 5 chars.)"));
}

TEST_F(OperatorEntry, RowsUpToTheFirstEmptyOneAtMostEleven) {
    keys().text("\n\n");
    show_rows({"SET: sg253 (SG unit 3) AMPLITUDE control to 0.5 volts p-p.", " ", "LAST ROW", "", "HIDDEN"});
    EXPECT_TRUE(saw("LAST ROW"));
    EXPECT_FALSE(saw("HIDDEN"));
    std::vector<std::string> many;
    for (int i = 1; i <= 12; ++i) many.push_back("ROW NUMBER " + std::to_string(i) + " ");
    show_rows(many);
    EXPECT_TRUE(saw("ROW NUMBER 11 "));
    EXPECT_FALSE(saw("ROW NUMBER 12 "));
}

TEST(TickWait, OneMoreTickThanTheMillisecondsRoundedUp) {
    plat::set_fast_clock(true);
    struct Case {
        int ms;
        uint32_t ticks;
    } cases[] = {{0, 1}, {1, 2}, {55, 2}, {56, 3}, {1000, 20}};
    for (const Case& c : cases) {
        const uint32_t t0 = plat::bios_ticks();
        wait_ms(c.ms);
        // n + 1 changes of the count; one more when the count moved on between
        // the reading here and the wait's own first reading.
        const uint32_t ticks = plat::bios_ticks() - t0;
        EXPECT_GE(ticks, c.ticks) << c.ms;
        EXPECT_LE(ticks, c.ticks + 1) << c.ms;
    }
}

}  // namespace
