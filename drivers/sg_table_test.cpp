// The level-correction table: frequency plan, columns, correction factor
// and the reader with every refusal.
#include "drivers/sg_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "datalog/datalog.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "tests/scenario.h"

namespace {

using sgtable::SgTable;

struct Rows {
    int r;
    double f0, f1;
};
Rows rows_of(double f) {
    Rows x{-1, 0, 0};
    EXPECT_TRUE(sgtable::plan_rows(f, &x.r, &x.f0, &x.f1)) << f;
    return x;
}

TEST(SgTablePlan, RowNumberRule) {
    struct Case {
        double f;
        int row;
        double f0, f1;
    } cases[] = {
        {0.1, 0, 0.1, 0.2},       {0.15, 0, 0.1, 0.2},     {1.0, 8, 0.9, 1.0},
        {1.5, 10, 1.0, 2.0},      {15.0, 20, 10.0, 20.0},  {85.0, 27, 80.0, 89.99999},
        {95.0, 30, 90.0, 100.0},  {244.0, 45, 240.0, 244.99999}, {245.0, 48, 245.0, 255.0},
        {500.0, 80, 495.0, 505.0}, {512.0, 84, 512.0, 522.0}, {885.0, 125, 880.0, 889.99999},
        {890.0, 128, 890.0, 900.0}, {1000.0, 138, 990.0, 1000.0},
    };
    for (const Case& c : cases) {
        const Rows x = rows_of(c.f);
        EXPECT_EQ(x.r, c.row) << c.f;
        EXPECT_DOUBLE_EQ(x.f0, c.f0) << c.f;
        EXPECT_DOUBLE_EQ(x.f1, c.f1) << c.f;
        EXPECT_DOUBLE_EQ(sgtable::row_frequency(c.row), c.f0) << c.f;
        EXPECT_DOUBLE_EQ(sgtable::row_frequency(c.row + 1), c.f1) << c.f;
    }
    int r;
    double f0, f1;
    EXPECT_FALSE(sgtable::plan_rows(0.0999, &r, &f0, &f1));
    EXPECT_FALSE(sgtable::plan_rows(1000.001, &r, &f0, &f1));
    EXPECT_FALSE(sgtable::plan_rows(std::nan(""), &r, &f0, &f1));
    // The spare row after a segment that its successor does not meet.
    EXPECT_DOUBLE_EQ(sgtable::row_frequency(29), 89.99999);
    EXPECT_DOUBLE_EQ(sgtable::row_frequency(139), 1000.0);
}

double vpp_of(double dbm) { return 0.632455532 * std::pow(10.0, dbm / 20.0); }

// A table whose factor tells its row and column apart: 1 + row/1000 + col/100.
SgTable marked_table(int rows = sgtable::MAX_ROWS) {
    SgTable t;
    t.rows = rows;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < sgtable::COLUMNS; ++k) t.factor[r][k] = 1 + r / 1000.0 + k / 100.0;
    return t;
}

TEST(SgTableCorrection, InterpolatesBetweenRowsAndColumns) {
    const SgTable t = marked_table();
    // 15 MHz at a generator level of 15 dBm (7.5 behind a 2X pad is the
    // level at the DUT): rows 20/21 halfway, columns 0 (16.5) and 1 (13).
    const double v = vpp_of(15.0) / 2;
    const double a = 1 + 20.5 / 1000 + 0.0, b = 1 + 20.5 / 1000 + 0.01;
    const double vl = vpp_of(13) / 2, vh = vpp_of(16.5) / 2;
    EXPECT_NEAR(sgtable::sg_correction(t, 15.0, v, 2), b + (a - b) * (v - vl) / (vh - vl), 1e-12);
    // On a column's own level the factor is that column's.
    EXPECT_NEAR(sgtable::sg_correction(t, 95.0, vpp_of(-2.0), 1), 1 + 30.5 / 1000 + 0.04, 1e-12);
    EXPECT_NEAR(sgtable::sg_correction(t, 95.0, vpp_of(-37.0), 1), 1 + 30.5 / 1000 + 0.11, 1e-12);
    EXPECT_NEAR(sgtable::sg_correction(t, 95.0, vpp_of(16.5), 1), 1 + 30.5 / 1000 + 0.0, 1e-12);
}

TEST(SgTableCorrection, NoAnswerOutsideTheTable) {
    const SgTable t = marked_table();
    EXPECT_EQ(sgtable::sg_correction(t, 100.0, vpp_of(-40.0), 1), 0.0);
    EXPECT_EQ(sgtable::sg_correction(t, 100.0, vpp_of(16.6), 1), 0.0);
    EXPECT_EQ(sgtable::sg_correction(t, 0.05, vpp_of(0), 1), 0.0);
    EXPECT_EQ(sgtable::sg_correction(t, 1000.5, vpp_of(0), 1), 0.0);
    EXPECT_EQ(sgtable::sg_correction(t, 100.0, 0.0, 1), 0.0);
    EXPECT_EQ(sgtable::sg_correction(t, 100.0, vpp_of(0), 0), 0.0);
    // A table of 129 rows has no answer from 890 MHz up; 140 rows reach 1 GHz.
    EXPECT_EQ(sgtable::sg_correction(marked_table(129), 890.0, vpp_of(0), 1), 0.0);
    EXPECT_GT(sgtable::sg_correction(marked_table(129), 889.0, vpp_of(0), 1), 1.0);
    EXPECT_GT(sgtable::sg_correction(t, 999.0, vpp_of(0), 1), 1.0);
}

// ---- the reader ----

std::string row_line(double v = 1.00125) {
    std::string s;
    char buf[16];
    for (int k = 0; k < sgtable::COLUMNS; ++k) {
        std::snprintf(buf, sizeof buf, "%s%.5f", k ? " " : "", v + k / 1000.0);
        s += buf;
    }
    return s;
}

struct TableText {
    std::vector<std::string> header = {
        "Correction table", "of a test unit", "\"$Revision: 1.4 $\"", "g_config_ver: 2.7 ",
        "Date: 01/02/24", "Due_date: 01/02/25", "Attenuation = 3X", "column heading"};
    std::vector<std::string> rows = std::vector<std::string>(129, row_line());
    std::string eol = "\n";
    std::string tail;
    std::string text() const {
        std::string t;
        for (const auto& l : header) t += l + eol;
        for (const auto& l : rows) t += l + eol;
        return t + tail;
    }
};

TEST(SgTableReader, ReadsAGoodTable) {
    TableText good;
    good.rows[5] = "  1.1,1.2, 1.3\t1.4 1.5   1.6 1.7 1.8 1.9 2.0 2.1 2.2";
    SgTable t;
    ASSERT_EQ(sgtable::parse_sg_table(good.text(), &t), 3) << last_error();
    EXPECT_EQ(t.rows, 129);
    EXPECT_EQ(t.revision[0], 1);
    EXPECT_EQ(t.revision[1], 4);
    EXPECT_EQ(t.inventory_revision[1], 7);
    EXPECT_EQ(t.date, "01/02/24");
    EXPECT_EQ(t.due_date, "01/02/25");
    EXPECT_DOUBLE_EQ(t.factor[0][0], 1.00125);
    EXPECT_DOUBLE_EQ(t.factor[128][11], 1.01225);
    EXPECT_DOUBLE_EQ(t.factor[5][2], 1.3);
    EXPECT_DOUBLE_EQ(t.factor[5][11], 2.2);

    // DOS line ends, the extra rows up to 1 GHz and blank lines at the end.
    TableText dos = good;
    dos.eol = "\r\n";
    dos.rows.resize(140, row_line(1.2));
    dos.tail = "\r\n\r\n  \n";
    ASSERT_EQ(sgtable::parse_sg_table(dos.text(), &t), 3) << last_error();
    EXPECT_EQ(t.rows, 140);
    EXPECT_DOUBLE_EQ(t.factor[139][0], 1.2);
}

TEST(SgTableReader, RefusesWhatWouldSetAWrongLevel) {
    const std::string incomplete = "DRIVER ERROR-> SG TABLE IS NOT COMPLETE";
    struct Case {
        const char* what;
        void (*change)(TableText&);
        std::string message;
    } cases[] = {
        {"no rows", [](TableText& t) { t.rows.clear(); }, incomplete},
        {"no heading line", [](TableText& t) { t.rows.clear(); t.header.pop_back(); }, incomplete},
        {"128 rows", [](TableText& t) { t.rows.pop_back(); }, incomplete},
        {"revision without minor", [](TableText& t) { t.header[2] = "\"$Revision: 1 $\""; }, incomplete},
        {"revision unquoted", [](TableText& t) { t.header[2] = "$Revision: 1.4 $"; }, incomplete},
        {"inventory revision", [](TableText& t) { t.header[3] = "g_config_ver 2.7"; }, incomplete},
        {"no date", [](TableText& t) { t.header[4] = "Date:"; }, incomplete},
        {"no due date", [](TableText& t) { t.header[5] = "Due date: 1/2/25"; }, incomplete},
        {"no attenuation", [](TableText& t) { t.header[6] = "Attenuation = X"; }, incomplete},
        {"a blank row", [](TableText& t) { t.rows[40] = ""; }, incomplete},
        {"eleven numbers", [](TableText& t) { t.rows[7].erase(t.rows[7].rfind(' ')); }, incomplete},
        {"thirteen numbers", [](TableText& t) { t.rows[7] += " 1.0"; }, incomplete},
        {"a sign", [](TableText& t) { t.rows[3] = "-" + t.rows[3]; },
         "DRIVER ERROR-> SG TABLE LINE 12: BAD NUMBER <->"},
        {"a minus inside", [](TableText& t) { t.rows[3].replace(14, 1, "-"); },
         "DRIVER ERROR-> SG TABLE LINE 12: BAD NUMBER <1.0022->"},
        {"a letter", [](TableText& t) { t.rows[0].replace(0, 1, "l"); },
         "DRIVER ERROR-> SG TABLE LINE 9: BAD NUMBER <l>"},
        {"a slash", [](TableText& t) { t.rows[0].replace(1, 1, "/"); },
         "DRIVER ERROR-> SG TABLE LINE 9: BAD NUMBER <1/00125>"},
        {"two points", [](TableText& t) { t.rows[0].replace(3, 1, "."); },
         "DRIVER ERROR-> SG TABLE LINE 9: BAD NUMBER <1.0.125>"},
        {"an empty field", [](TableText& t) { t.rows[0].replace(7, 1, ",,"); },
         "DRIVER ERROR-> SG TABLE LINE 9: BAD NUMBER <,>"},
        {"a comma at the end", [](TableText& t) { t.rows[128] += ","; },
         "DRIVER ERROR-> SG TABLE LINE 137: BAD NUMBER <,>"},
        {"a ten-character number", [](TableText& t) { t.rows[1].replace(0, 7, "1.00125000"); },
         "DRIVER ERROR-> SG TABLE LINE 10: NUMBER <1.00125000> TOO LONG"},
        {"a zero factor", [](TableText& t) { t.rows[2].replace(0, 7, "0.00000"); },
         "DRIVER ERROR-> SG TABLE LINE 11: FACTOR 0.00000 OUT OF RANGE"},
        {"a factor of 20 dB", [](TableText& t) { t.rows[2].replace(0, 7, "10.0000"); },
         "DRIVER ERROR-> SG TABLE LINE 11: FACTOR 10.0000 OUT OF RANGE"},
        {"a long header line", [](TableText& t) { t.header[0] = std::string(80, 'x'); },
         "DRIVER ERROR-> SG TABLE LINE 1 IS TOO LONG"},
        {"a long row line", [](TableText& t) { t.rows[9] += std::string(250, ' '); },
         "DRIVER ERROR-> SG TABLE LINE 18 IS TOO LONG"},
        {"attenuation 0", [](TableText& t) { t.header[6] = "Attenuation = 0X"; },
         "DRIVER ERROR-> SG TABLE ATTENUATION 0 IS NOT VALID"},
        {"negative attenuation", [](TableText& t) { t.header[6] = "Attenuation = -2X"; },
         "DRIVER ERROR-> SG TABLE ATTENUATION -2 IS NOT VALID"},
        {"a separator in the date", [](TableText& t) { t.header[4] = "Date: 01;02"; },
         "DRIVER ERROR-> SG TABLE LINE 5: BAD DATE"},
        {"141 rows", [](TableText& t) { t.rows.resize(141, row_line()); },
         "DRIVER ERROR-> SG TABLE HAS MORE THAN 140 ROWS"},
        {"a row after a blank line", [](TableText& t) { t.tail = "\n" + row_line() + "\n"; },
         "DRIVER ERROR-> SG TABLE LINE 139 FOLLOWS THE ROWS' END"},
        {"text inside the rows", [](TableText& t) { t.rows[64] = "end of table"; },
         "DRIVER ERROR-> SG TABLE LINE 73: BAD NUMBER <e>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableText t;
        c.change(t);
        SgTable table;
        table.factor[0][0] = 7;
        clear_error();
        EXPECT_EQ(sgtable::parse_sg_table(t.text(), &table), -1);
        EXPECT_EQ(last_error(), c.message);
        // Nothing of a refused table is kept.
        EXPECT_EQ(table.factor[0][0], 0.0);
        EXPECT_EQ(table.rows, 0);
    }
}

// ---- loading through the file search ----

class SgTableLoad : public mosk_test::Scenario, public DataLogObserver {
protected:
    SgTableLoad() {
        set_datalog_observer(this);
        // The record is seen by the observer; no data-log file is open.
        LogMode = LOG_OFF;
        g_moskfiles = "C:\\KOVMOSK\\FILES";
        g_moskfiles_set = true;
        g_run.info[INFO_INVENTORY_PATH] = "C:\\KOVMOSK\\FILES\\g_config";
    }
    ~SgTableLoad() override {
        set_datalog_observer(nullptr);
        LogMode = saved_mode_;
    }
    void call(std::string_view op, std::string_view arg) override {
        if (op == "Log_char_data") records.emplace_back(arg);
    }
    std::vector<std::string> records;

private:
    int16_t saved_mode_ = LogMode;
};

TEST_F(SgTableLoad, WritesTheCharacterizationRecord) {
    file("sg2.tbl", TableText().text());
    SgTable t;
    std::string path;
    ASSERT_EQ(sgtable::load_sg_table(2, &t, &path), 3) << last_error();
    EXPECT_EQ(path, "C:\\KOVMOSK\\FILES\\sg2.tbl");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], "01/02/24;01/02/25;2.7;C:\\KOVMOSK\\FILES\\g_config;1.4;C:\\KOVMOSK\\FILES\\sg2.tbl");
}

TEST_F(SgTableLoad, MissingRefusedAndOversizedFiles) {
    SgTable t;
    EXPECT_EQ(sgtable::load_sg_table(5, &t), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> SG TABLE DOES NOT EXISTS");
    TableText bad;
    bad.rows.pop_back();
    file("sg5.tbl", bad.text());
    EXPECT_EQ(sgtable::load_sg_table(5, &t), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> SG TABLE IS NOT COMPLETE");
    file("sg5.tbl", std::string(sgtable::FILE_MAX + 10, '\n'));
    EXPECT_EQ(sgtable::load_sg_table(5, &t), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> SG TABLE sg5.tbl IS TOO LARGE");
    EXPECT_TRUE(records.empty());
}

}  // namespace
