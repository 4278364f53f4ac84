// The drivers' shared helpers: tables, conversions, SI formatting, units.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "executive/os_err.h"
#include "instruments/drvr_util.h"
#include "instruments/instr_fixture.h"

namespace {

TEST(RangeTable, FirstRowBelowTheValue) {
    constexpr RangeRow table[] = {{100000, 9}, {10000, 8}, {1000, 7}, {100, 6},
                                  {10, 5},     {1, 4},     {0.1, 3},  {-1.0, 2}};
    struct Case {
        double value;
        int16_t code;
    } cases[] = {{5, 4}, {10, 4}, {10.0001, 5}, {0.05, 2}, {0, 2}, {0.1, 2}, {0.2, 3}, {1e6, 9}};
    for (const Case& c : cases) EXPECT_EQ(range_code(c.value, table), c.code) << c.value;
}

TEST(KeywordMap, ExactTextOrNothing) {
    constexpr KeywordRow map[] = {{"ON", "Z1"}, {"OFF", "Z0"}};
    EXPECT_STREQ(map_keyword("ON", map), "Z1");
    EXPECT_STREQ(map_keyword("OFF", map), "Z0");
    EXPECT_EQ(map_keyword("on", map), nullptr);
    EXPECT_EQ(map_keyword("O", map), nullptr);
    EXPECT_EQ(map_keyword(nullptr, map), nullptr);
}

TEST(FormatSi, SignificantDigitsAndPrefix) {
    struct Case {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {50e6, 3, "50.0 M"},       {0.0015, 2, "1.5 m"},     {0.632455532, 3, "632 m"},
        {5, 6, "5.00000 "},        {-2.5e-9, 2, "-2.5 n"},   {1234, 1, "1 k"},
        {999.96, 4, "1.000 k"},    {0, 3, "0.00 "},          {1e-19, 3, "0.00 "},
        {2e18, 2, "2.0e+18"},      {-5e18, 2, "-5.0e+18"},   {3e17, 2, "300 P"},
        {1e-18, 1, "1 a"},         {12.5, 0, "10 "},       {7, 20, "7.00000000000 "},
    };
    for (const Case& c : cases) EXPECT_EQ(format_si(c.value, c.digits), c.text) << c.value << " " << c.digits;
}

TEST(LevelConversion, DbmAndVoltsPeakToPeakInto50Ohms) {
    EXPECT_NEAR(dbm_to_vpp(0), 0.632455532, 1e-12);
    EXPECT_NEAR(dbm_to_vpp(20), 6.32455532, 1e-9);
    EXPECT_NEAR(vpp_to_dbm(0.632455532), 0, 1e-9);
    EXPECT_NEAR(vpp_to_dbm(dbm_to_vpp(-37.5)), -37.5, 1e-9);
}

TEST(UnitCodes, KeywordsAnyCase) {
    struct Case {
        const char* text;
        int16_t code;
    } cases[] = {{"VOLT", 0},  {"volts", 0}, {"AMP", 1},   {"Amps", 1}, {"AMPERES", 1}, {"SEC", 2},
                 {"SECS", 2},  {"SECONDS", 2}, {"HZ", 3},  {"hertz", 3}, {"OHM", 4},    {"OHMS", 4},
                 {"RAT", 5},   {"RATIO", 5}, {"DC", 6},    {"AC", 7},   {"WID", 8},     {"WIDTH", 8},
                 {"PER", 9},   {"PERIOD", 9}, {"EXTB", 10}};
    for (const Case& c : cases) EXPECT_EQ(unit_code(c.text), c.code) << c.text;
    clear_error();
    EXPECT_EQ(unit_code("VOLTAGE"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> CAN NOT IDENTIFY <VOLTAGE> ARGUMENT");
}

TEST(SpecTable, RowOfTheValueGivesLowOrHighFigure) {
    constexpr SpecRow table[] = {{-127, 13, -6.0, 6.0}, {13, 20, -8.0, 9.0}};
    double r = 0;
    EXPECT_EQ(spec_value("SG", "AMPL_SPEC", -127, 1, table, &r), 0);
    EXPECT_EQ(r, -6.0);
    EXPECT_EQ(spec_value("SG", "AMPL_SPEC", 13, 2, table, &r), 0);
    EXPECT_EQ(r, 9.0);
    r = 0;
    EXPECT_EQ(spec_value("SG", "AMPL_SPEC", 0, 3, table, &r), 0);
    EXPECT_EQ(r, 0);
    clear_error();
    EXPECT_EQ(spec_value("SG", "AMPL_SPEC", 20, 1, table, &r), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> NO SPEC'S VALUE FOR SG AMPL_SPEC COMMAND 20.000000");
}

TEST(Numbers, WholeTextIsOneNumber) {
    double v = 0;
    EXPECT_TRUE(parse_number("-1.5E-3", &v));
    EXPECT_DOUBLE_EQ(v, -0.0015);
    EXPECT_TRUE(parse_number("+12", &v));
    EXPECT_DOUBLE_EQ(v, 12);
    for (const char* bad : {"", "10V", "ABC", "INF", "NAN", "0X10", "1 2"}) EXPECT_FALSE(parse_number(bad, &v)) << bad;
    EXPECT_FALSE(parse_number(nullptr, &v));
}

int16_t g_relay_calls = 0;
int16_t relay_handler(const char* c, const char* a) {
    ++g_relay_calls;
    return std::string(c) == "ON" && std::string(a) == "3" ? 0 : -1;
}

TEST(RelayDispatch, HandlerOfTheDriverName) {
    constexpr RelayRow table[] = {{"mi7210", relay_handler}};
    EXPECT_EQ(relay_dispatch("mi7210", "ON", "3", table), 0);
    EXPECT_EQ(g_relay_calls, 1);
    clear_error();
    EXPECT_EQ(relay_dispatch("mi7211", "ON", "3", table), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> <mi7211> NOT SUPPORTED");
    EXPECT_EQ(g_relay_calls, 1);
}

class SendInRange : public mosk_test::InstrScenario {};

TEST_F(SendInRange, WritesInsideTheLimitsOnly) {
    sim::ScriptedDevice& ps = device(5);
    inventory(block("Ps", "ps7204", 1, 5));
    ASSERT_TRUE(find_instrument("Ps", 1));
    EXPECT_EQ(send_in_range(-30, "VO %f", -30, 30, "VOLT", "PS"), 0);
    EXPECT_EQ(send_in_range(30.0001, "VO %f", -30, 30, "VOLT", "PS"), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> 30.0001 VOLT WOULD EXCEED PS RANGE");
    EXPECT_EQ(send_in_range(std::nan(""), "VO %f", -30, 30, "VOLT", "PS"), -1);
    EXPECT_EQ(ps.messages(), (mosk_test::Msgs{"VO -30.000000"}));
}

}  // namespace
