// The searches of cvr_calibration and lf_cal against small models of what
// they search, and lf_cal's levels of a record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "procedures/cvr_cal.h"
#include "procedures/lf_cal.h"

namespace {

// A reference seen through a channel: the level rises `slope` levels a DAC
// count about `centre`, the DAC clamps to 12 bits, the trace clips at +/-32767.
struct Reference {
    double slope = 6400.0 / 1024;  // one division per 1024 counts
    double centre = 2048;
    double clip = 32767;
    int dac = 0;
    std::vector<int> settings;  // every value set, before the clamp
    CvrSearch search(double target, int32_t start, int32_t step) {
        CvrSearch s;
        s.target = target;
        s.start = start;
        s.step = step;
        s.clip = 32000;
        s.set_dac = [this](int32_t a) {
            settings.push_back(a);
            dac = std::clamp(a, 0, 4095);
            return int16_t{0};
        };
        s.level = [this](double* l) {
            *l = std::clamp(std::round((dac - centre) * slope), -clip, clip);
            return int16_t{0};
        };
        return s;
    }
    // The DAC value (between counts) at which the level is `target`.
    double truth(double target) const { return centre + target / slope; }
};

TEST(CvrSearch, FindsTheMatchBetweenCountsFromEitherSide) {
    struct Case {
        const char* what;
        double target;
        int32_t start;
        int32_t step;
    } cases[] = {
        {"X1 +V from above", 1000, 3300, 1023},
        {"X1 -V from below", -700, 800, 1023},
        {"X100 +V from above", 4000.4, 3300, 2047},
        {"X100 -V from below", -4200.2, 800, 2047},
        {"start next to the match", 30, 2060, 1023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reference r;
        const CvrSearch s = r.search(c.target, c.start, c.step);
        double dac = 0;
        const char* why = "not run";
        ASSERT_EQ(cvr_dac_match(s, &dac, &why), 0) << why;
        // Interpolated between the last two readings: within a level.
        EXPECT_NEAR(dac, r.truth(c.target), 1 / r.slope);
        EXPECT_EQ(r.settings.front(), c.start);
    }
}

TEST(CvrSearch, EndsInItsOwnMessageWhenItCannotMatch) {
    struct Case {
        const char* what;
        Reference ref;
        double target;
        int32_t start, step;
        const char* why;
    } cases[] = {
        // Every reading is clipped: ten tries out of the clip region.
        {"never leaves the rails", Reference{40, 0, 32767, 0, {}}, 0, 4095, 10, "UNABLE TO GET DAC LEVEL IN RANGE"},
        // One step inwards lands on the other rail.
        {"overshoots onto the other rail", Reference{60, 2048, 32767, 0, {}}, 0, 2500, 1023, "CVR DAC OVERRANGED"},
        // No change over a whole step: a dead reference.
        {"reference does not move", Reference{0, 2048, 32767, 0, {}}, 100, 3300, 1023, "CVR DAC SENSITIVITY FAILED"},
        // The first step runs past the DAC's end and clamps: the measured
        // sensitivity is off, and the coarse steps never get within three
        // counts (the X100 search from 3000 of a unit whose +V match lies
        // near 3072).
        {"clamped at the DAC's end", Reference{}, 1024 * 6400.0 / 1024, 3000, 2047, "CVR DAC MATCH FAILED"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CvrSearch s = c.ref.search(c.target, c.start, c.step);
        double dac = 0;
        const char* why = nullptr;
        EXPECT_EQ(cvr_dac_match(s, &dac, &why), -1);
        ASSERT_NE(why, nullptr);
        EXPECT_STREQ(why, c.why);
    }
}

// The fine steps go five counts at a time: a level that crosses the target
// only on the fifth is still a failed match; on the fourth it is found.
TEST(CvrSearch, FiveFineStepsAreTheLimit) {
    for (int crossing : {4, 5}) {
        SCOPED_TRACE(crossing);
        // Flat within three counts of the coarse point so the coarse steps
        // stop there, then the level crosses the target after `crossing`
        // fine steps of five counts downwards.
        int dac = 0;
        const int coarse = 2000;
        CvrSearch s;
        s.target = 0;
        s.start = coarse + 1023;
        s.step = 1023;
        s.clip = 32000;
        s.set_dac = [&](int32_t a) {
            dac = a;
            return int16_t{0};
        };
        s.level = [&](double* l) {
            if (dac > coarse) *l = 1000;  // the first reading, one step above
            else if (dac > coarse - 5 * crossing) *l = 1;
            else *l = -1;
            return int16_t{0};
        };
        double found = 0;
        const char* why = nullptr;
        if (crossing == 5) {
            EXPECT_EQ(cvr_dac_match(s, &found, &why), -1);
            EXPECT_STREQ(why, "CVR DAC MATCH FAILED");
        } else {
            ASSERT_EQ(cvr_dac_match(s, &found, &why), 0) << why;
            // Halfway between the last coarse point (level 1) and the fine
            // point that crossed (level -1).
            EXPECT_DOUBLE_EQ(found, coarse - 5.0 * crossing / 2);
        }
    }
}

TEST(CvrSearch, AFailingDutExchangeEndsWithoutItsOwnMessage) {
    Reference r;
    CvrSearch s = r.search(0, 3300, 1023);
    s.level = [](double*) { return int16_t{-1}; };
    double dac = 0;
    const char* why = "";
    EXPECT_EQ(cvr_dac_match(s, &dac, &why), -1);
    EXPECT_EQ(why, nullptr);
}

// A record of n points: `base` up to the edge at `edge`, then `top`.
std::vector<int16_t> step_record(int n, int edge, int16_t base, int16_t top) {
    std::vector<int16_t> p(static_cast<size_t>(n), top);
    std::fill(p.begin(), p.begin() + std::min(edge, n), base);
    return p;
}

TEST(LfLevels, CountFromTheRisingEdge) {
    std::vector<int16_t> rec = step_record(500, 25, -125, 250);
    // The front corner 10 levels above the top.
    for (int i = 25; i < 60; ++i) rec[static_cast<size_t>(i)] = 260;
    double fc = 0, top = 0;
    const char* why = nullptr;
    ASSERT_EQ(lf_level(rec.data(), 500, 0, 30, &fc, &why), 0) << why;
    ASSERT_EQ(lf_level(rec.data(), 500, 250, 100, &top, &why), 0) << why;
    EXPECT_EQ(fc, 260);
    EXPECT_EQ(top, 250);
    EXPECT_DOUBLE_EQ(lf_corner_error(fc, top), 2.0);

    // The mean drops its fraction: seven points summing to 1753 are 250.
    std::vector<int16_t> seven = step_record(20, 1, -128, 250);
    seven[1] = 253;
    double level = 0;
    ASSERT_EQ(lf_level(seven.data(), 20, 0, 7, &level, &why), 0) << why;
    EXPECT_EQ(level, 250);
    // A negative sum is truncated towards zero too.
    std::vector<int16_t> low = step_record(20, 1, -128, -99);
    low[1] = -98;
    ASSERT_EQ(lf_level(low.data(), 20, 0, 2, &level, &why), 0) << why;
    EXPECT_EQ(level, -98);
}

TEST(LfLevels, NoEdgeOrAWindowPastTheRecordIsNoLevel) {
    const char* why = nullptr;
    double level = 0;
    // No base before the edge, or no edge at all (a dead channel pinned low).
    for (const auto& rec : {step_record(500, 0, -125, 100), step_record(500, 500, -128, 0)}) {
        EXPECT_EQ(lf_level(rec.data(), 500, 0, 10, &level, &why), -1);
        EXPECT_STREQ(why, "NO SIGNAL STEP IN THE RECORD, CHECK THE PULSE GENERATOR");
    }
    // At most 512 points are skipped: in a longer record still low at 600
    // the window counts from point 512.
    std::vector<int16_t> late = step_record(1000, 600, -120, 40);
    ASSERT_EQ(lf_level(late.data(), 1000, 100, 8, &level, &why), 0) << why;
    EXPECT_EQ(level, 40);
    ASSERT_EQ(lf_level(late.data(), 1000, 80, 8, &level, &why), 0) << why;
    EXPECT_EQ(level, -120);
    // Windows that would read past the points transferred.
    const std::vector<int16_t> rec = step_record(500, 25, -125, 250);
    for (int start : {376, 500}) {
        EXPECT_EQ(lf_level(rec.data(), 500, start, 100, &level, &why), -1) << start;
        EXPECT_STREQ(why, "FC_START, TOP_START OR LEN REACH PAST THE RECORD");
    }
    EXPECT_EQ(lf_level(rec.data(), 500, 375, 100, &level, &why), 0) << why;
    EXPECT_EQ(lf_level(rec.data(), 500, 10, 0, &level, &why), -1);
}

TEST(LfBisection, HalvesTowardsZeroWithinElevenSettings) {
    struct Case {
        const char* what;
        std::function<double(int)> error;
        int dac;
        size_t settings_at_most;
    } cases[] = {
        {"always below: up to the top", [](int) { return -1.0; }, 4093, 11},
        {"always above: down to the bottom", [](int) { return 1.0; }, 2, 11},
        {"zero at once", [](int) { return 0.0; }, 2048, 1},
        {"crosses at 1500", [](int d) { return (d - 1500) / 100.0; }, 1500, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> settings;
        int dac = 0;
        double m = 99;
        ASSERT_EQ(lf_bisect(
                      [&](int d, double* e) {
                          settings.push_back(d);
                          *e = c.error(d);
                          return int16_t{0};
                      },
                      &dac, &m),
                  0);
        EXPECT_EQ(settings.front(), 2048);
        if (settings.size() > 1) {
            EXPECT_TRUE(settings[1] == 1024 || settings[1] == 3071) << settings[1];
        }
        EXPECT_LE(settings.size(), c.settings_at_most);
        if (std::string(c.what).find("crosses") != std::string::npos) {
            EXPECT_NEAR(dac, c.dac, 2);
        } else {
            EXPECT_EQ(dac, c.dac);
        }
        EXPECT_EQ(m, c.error(dac));
    }
}

}  // namespace
