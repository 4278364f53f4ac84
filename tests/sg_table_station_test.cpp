// The shipped level-correction table against the simulated generator it
// characterizes: the table's factors are the generator's own errors at the
// table points, a level corrected through it arrives within the table's
// accuracy and an uncorrected one measurably off.
//
// MOSK_WRITE_SG_TABLE=<file> makes the first test write a fresh
// characterization of the simulated unit to that file (to ship as
// station/sg1.tbl when the simulated unit changes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "drivers/sg_table.h"
#include "executive/os_err.h"
#include "sim/instruments/rf_level.h"

namespace {

using sgtable::SgTable;

double to_dbm(double vpp) { return 20.0 * std::log10(vpp / 0.632455532); }

// The bench's path from the generator to the DUT input: a relay contact of
// 0.1 ohm and the input cable of 0.05 to 0.15 ohm, in series with the DUT's
// 50 ohms; the table was made through the nominal path.
constexpr double kPathOhms = 0.2;
double divider(double ohms) { return 100.0 / (100.0 + ohms); }

// The factor the characterization finds at a table point: the generator's
// error taken out, with the power meter's own scatter (+-0.01 dB).
double measured_factor(const sim::RfLevelModel& m, int row, int col) {
    const double f = sgtable::row_frequency(row) * 1e6;
    uint32_t h = static_cast<uint32_t>(row * 7919 + col * 104729 + 12345);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const double scatter_db = 0.01 * ((h % 2001) / 1000.0 - 1.0);
    return std::pow(10.0, scatter_db / 20.0) / (m.gain(f, sgtable::column_dbm(col)) * divider(kPathOhms));
}

std::string characterization(const sim::RfLevelModel& m) {
    std::string t;
    t += "Level correction table of Sg unit 1: Fluke 6060A CE-0455 (serial 4870012)\n";
    t += "through its 2X pad and the relay path, measured at the DUT input.\n";
    t += "\"$Revision: 1.1 $\"\n";
    t += "g_config_ver: 1.1\n";
    t += "Date: 05/20/24\n";
    t += "Due_date: 05/20/49\n";
    t += "Attenuation = 2X\n";
    t += "dBm:  16.5    13     8     3    -2    -7   -12   -17   -22   -27   -32   -37\n";
    for (int r = 0; r < sgtable::MAX_ROWS; ++r) {
        for (int k = 0; k < sgtable::COLUMNS; ++k) {
            char num[16];
            std::snprintf(num, sizeof num, "%s%.5f", k ? " " : "", measured_factor(m, r, k));
            t += num;
        }
        t += "\n";
    }
    return t;
}

std::string shipped_table() {
    std::ifstream in(std::string(MOSK_SOURCE_DIR) + "/station/sg1.tbl", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(ShippedSgTable, CharacterizesTheSimulatedGenerator) {
    const sim::RfLevelModel unit = sim::fluke6060a_station_unit();
    if (const char* out = std::getenv("MOSK_WRITE_SG_TABLE")) {
        std::ofstream(out, std::ios::binary) << characterization(unit);
    }
    SgTable t;
    ASSERT_EQ(sgtable::parse_sg_table(shipped_table(), &t), 2) << last_error();
    EXPECT_EQ(t.rows, sgtable::MAX_ROWS);
    for (int r = 0; r < t.rows; ++r)
        for (int k = 0; k < sgtable::COLUMNS; ++k) {
            const double f = sgtable::row_frequency(r) * 1e6;
            const double ideal = 1.0 / (unit.gain(f, sgtable::column_dbm(k)) * divider(kPathOhms));
            EXPECT_NEAR(20 * std::log10(t.factor[r][k] / ideal), 0.0, 0.0101) << "row " << r << " col " << k;
        }
}

// What the device under test receives, relative to what was asked, when a
// level V (p-p at the DUT) is set through the 2X pad with factor c and a
// path of `ohms`.
double delivered_ratio(const sim::RfLevelModel& unit, double f_mhz, double vpp, double c, double ohms = kPathOhms) {
    const double sent_vpp = 2 * vpp * c;  // at the generator's connector
    return c * unit.gain(f_mhz * 1e6, to_dbm(sent_vpp)) * divider(ohms);
}

TEST(ShippedSgTable, CorrectedLevelsHoldTheTableAccuracy) {
    const sim::RfLevelModel unit = sim::fluke6060a_station_unit();
    SgTable t;
    ASSERT_EQ(sgtable::parse_sg_table(shipped_table(), &t), 2) << last_error();
    double worst = 0;
    // Frequencies between and on the table points, levels from the top
    // column to the bottom one (generator levels 16.5 .. -37 dBm).
    for (double f = 0.1; f <= 1000.0; f *= 1.0137) {
        for (double gen_dbm = -36.9; gen_dbm <= 16.4; gen_dbm += 1.7) {
            const double vpp = 0.632455532 * std::pow(10.0, gen_dbm / 20.0) / 2;
            const double c = sgtable::sg_correction(t, f, vpp, 2);
            ASSERT_GT(c, 0) << f << " MHz " << gen_dbm << " dBm";
            for (double ohms : {0.15, 0.25})
                worst = std::max(worst, std::fabs(delivered_ratio(unit, f, vpp, c, ohms) - 1));
        }
    }
    // The characterization's +-0.01 dB, the interpolation between the
    // points and the input cable's spread: within +-0.03 dB (0.35 %).
    EXPECT_LT(worst, 0.0035);
}

TEST(ShippedSgTable, UncorrectedLevelIsMeasurablyOff) {
    const sim::RfLevelModel unit = sim::fluke6060a_station_unit();
    // 0 dBm at the DUT at 100 MHz: the generator at +6 dBm behind the pad.
    const double vpp = 0.632455532;
    EXPECT_GT(std::fabs(delivered_ratio(unit, 100.0, vpp, 1.0) - 1), 0.03);
    SgTable t;
    ASSERT_EQ(sgtable::parse_sg_table(shipped_table(), &t), 2) << last_error();
    EXPECT_LT(std::fabs(delivered_ratio(unit, 100.0, vpp, sgtable::sg_correction(t, 100.0, vpp, 2)) - 1), 0.0035);
}

}  // namespace
