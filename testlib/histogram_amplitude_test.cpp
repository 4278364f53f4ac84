#include "testlib/histogram_amplitude.h"

#include <gtest/gtest.h>

#include <vector>

#include "executive/os_err.h"

namespace {

// Readings handed out in turn, and the pauses asked for.
struct Dut {
    std::vector<double> readings;
    size_t next = 0;
    int fail_at = -1;  // reading that fails, -1 for none
    std::vector<int> pauses;

    int read(double* v) {
        if (static_cast<int>(next) == fail_at) {
            post_error("DUT I/O ERROR-> READ FAILED");
            return -1;
        }
        *v = readings.at(next++);
        return 0;
    }
};

int measure(Dut& dut, double vdiv, double* out) {
    return histogram_amplitude_with(
        vdiv, out, [&](double* v) { return dut.read(v); }, [&](int ms) { dut.pauses.push_back(ms); });
}

TEST(HistogramAmplitude, FiveReadingsBelowFiveMillivoltsAndAboveOneVolt) {
    struct Case {
        double vdiv;
        size_t readings;
    } cases[] = {{0.002, 5}, {0.00499, 5}, {0.005, 1}, {0.1, 1}, {1.0, 1}, {1.01, 5}, {5.0, 5},
                 {-0.1, 5}};  // a scale below 5 mV however it came about
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vdiv);
        Dut dut;
        dut.readings = {1.0, 2.0, 3.0, 4.0, 5.0};
        double out = 0;
        ASSERT_EQ(measure(dut, c.vdiv, &out), 0);
        EXPECT_EQ(dut.next, c.readings);
        const double rms = c.readings == 5 ? 3.0 : 1.0;
        EXPECT_DOUBLE_EQ(out, rms / c.vdiv * 2.828);
        EXPECT_EQ(dut.pauses, std::vector<int>(c.readings == 5 ? 5 : 0, 500));
    }
}

TEST(HistogramAmplitude, AFailedReadingEndsTheMeasurement) {
    Dut dut;
    dut.readings = {1.0, 2.0, 3.0, 4.0, 5.0};
    dut.fail_at = 2;
    double out = -7.0;
    EXPECT_EQ(measure(dut, 0.002, &out), -1);
    EXPECT_EQ(last_error(), "DUT I/O ERROR-> READ FAILED");
    EXPECT_EQ(out, -7.0);
    EXPECT_EQ(dut.next, 2u);
    EXPECT_EQ(dut.pauses, std::vector<int>(2, 500));  // none after the failed reading
}

}  // namespace
