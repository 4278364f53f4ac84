// The exact bytes of a run's data-log records, of its report and of an
// OK-to-ship document, against the files in tests/golden/. Set
// MOSK_UPDATE_GOLDEN=1 to write the files anew from what the station makes
// (and read the difference before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "datalog/log_fixture.h"
#include "datalog/startend.h"

namespace {

std::string golden_path(const std::string& name) {
    return std::string(MOSK_SOURCE_DIR) + "/tests/golden/" + name;
}

void expect_golden(const std::string& name, const std::string& actual) {
    const std::string path = golden_path(name);
    if (std::getenv("MOSK_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no golden file " << path;
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(actual, s.str()) << "differs from " << path;
}

class Golden : public LogFixture {
protected:
    Golden() {
        auto& info = g_run.info;
        info[INFO_HUMIDITY] = "45.00";
        info[INFO_TEMPERATURE] = "23.50";
        info[INFO_ROUTER_REVISION] = "1.2";
        info[INFO_ROUTER_PATH] = "C:\\KOVMOSK\\FILES\\r_config";
        info[INFO_INVENTORY_PATH] = "C:\\KOVMOSK\\FILES\\g_config";
        info[INFO_STATION_SERIAL] = "TS540-0001";
        info[INFO_CAL_LINE_1] = "KOV Instruments Calibration Laboratory";
        info[INFO_CAL_LINE_1 + 1] = "12 Meter Road";
        info[INFO_CAL_LINE_1 + 2] = "Springfield";
        info[INFO_CAL_LINE_1 + 3] = "ISO 17025 accredited";
        info[INFO_CONTROL_REVISION] = "1.5";
        info[INFO_CONTROL_PATH] = "C:\\KOVMOSK\\FILES\\VDX540.CON";
        inventory(
            "CEDAT ( ISYSTEMNO \"1\" INAME \"Dm\" IDDRIVER \"hp3456a\" IUNIT \"1\" IADDRESS \"22\"\n"
            "  IIDNO \"CE-0412\" IDUEDATE \"03/15/49\" IMODELOPTION \"HP 3456A DVM\"\n"
            "  ISERIALNO \"2201A04127\" ITYPEID \"DMM\" ICALDATE \"03/15/24\" IVERSION \"n/a\" )\n"
            "CEDAT ( ISYSTEMNO \"1\" INAME \"Sg\" IDDRIVER \"fl6060a\" IUNIT \"1\" IADDRESS \"2\"\n"
            "  IIDNO \"CE-0101\" IDUEDATE \"n/a\" IMODELOPTION \"FLUKE 6060A\"\n"
            "  IPATH \"C:\\KOVMOSK\\FILES\\sg1.tbl\" )\n"
            "CEDAT ( ISYSTEMNO \"1\" INAME \"Ps\" IDDRIVER \"dp4400\" IUNIT \"1\" IADDRESS \"5\"\n"
            "  IIDNO \"CE-0388\" IDUEDATE \"04/02/49\" )\n");
    }

    // A run of three tests: one failed, one stopped by the operator, one cut
    // short by a signal, which ends the sequence too.
    void log_run() {
        ASSERT_EQ(logsh(), 0);
        at(2025, 1, 3, 10, 15, 20);
        ASSERT_EQ(logth("DC_GAINS"), 0);
        ASSERT_EQ(log_test_block("DC_GAINS"), 0);
        ASSERT_EQ(data_header("$Revision: 1.4 $"), 0);
        ASSERT_EQ(log_section("CH1"), 0);
        ASSERT_EQ(Logd("P;1;1.002;V;0.990;;1.010;;CH1 GAIN;"), 0);
        ASSERT_EQ(Logc("F;2;0.953;V;0.990;;1.010;;CH1 OFFSET;0.980;1.020;;gain 0.953; retried"), 0);
        ASSERT_EQ(Logi("P;3;5;;;;;;CH1 DAC SETTING;"), 0);
        ASSERT_EQ(Log_char_data("01/02/25;07/02/25;1.1;C:\\KOVMOSK\\FILES\\g_config;2.0;"
                                "C:\\KOVMOSK\\FILES\\sg1.tbl"),
                  0);
        ASSERT_EQ(Log_char_data(";;;;;C:\\KOVMOSK\\FILES\\sg2.tbl"), 0);
        ASSERT_EQ(log_section("CH2"), 0);
        ASSERT_EQ(Logd("P;4;-0.0012;V;;;0.0050;;CH2 BALANCE;"), 0);
        entry("Dm", 1)->used = 1;
        ASSERT_EQ(Log_equipment("Sg", 1), 0);
        post_error("TEST FAILED 1 STEPS ; DC_GAINS");
        at(2025, 1, 3, 10, 16, 5);
        ASSERT_EQ(logtf(END_ERROR), 0);

        ASSERT_EQ(logth("HF_CAL"), 0);
        ASSERT_EQ(log_test_block("HF_CAL"), 0);
        ASSERT_EQ(data_header("$Revision: 2.0 $"), 0);
        ASSERT_EQ(log_section("CH1"), 0);
        ASSERT_EQ(Logd("P;1;0.998;V;0.990;;1.010;;CH1 FLATNESS 100 MHZ;"), 0);
        ASSERT_EQ(logtf(END_OPERATOR_INTERRUPT), 0);

        g_run.test_revision.clear();
        at(2025, 1, 3, 10, 17, 0);
        ASSERT_EQ(logth("LF_CAL"), 0);
        ASSERT_EQ(logtf(END_SYSTEM_INTERRUPT), 0);
        at(2025, 1, 3, 10, 17, 1);
        ASSERT_EQ(logsf(END_SYSTEM_INTERRUPT), 0);
    }
};

TEST_F(Golden, RunRecords) {
    log_run();
    expect_golden("B012345.DLF", dlf());
}

// The report of a passed run and its ship document: a full verification of a
// unit with a well-formed serial number.
TEST_F(Golden, ReportAndShipDocument) {
    g_run.sequence_display = "VDX540.PV";
    g_run.sequence_name = "PV";
    set_run_start_time("01/03/125 101500");
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("DC_GAINS"), 0);
    ASSERT_EQ(log_test_block("DC_GAINS"), 0);
    ASSERT_EQ(data_header("$Revision: 1.4 $"), 0);
    ASSERT_EQ(log_section("CH1"), 0);
    ASSERT_EQ(Logd("P;1;1.002;V;0.990;;1.010;;CH1 GAIN;"), 0);
    ASSERT_EQ(Logc("P;2;0.995;V;0.990;;1.010;;CH1 OFFSET AT FULL SCALE AND 50 OHM INPUT;0.980;1.020;;"),
              0);
    ASSERT_EQ(log_section("CH2"), 0);
    ASSERT_EQ(Logd("P;3;-0.0012;V;;;0.0050;;CH2 BALANCE;"), 0);
    ASSERT_EQ(logtf(END_PASS), 0);
    ASSERT_EQ(logth("HF_CAL"), 0);
    ASSERT_EQ(data_header("$Revision: 2.0 $"), 0);
    ASSERT_EQ(Logd("P;1;0.998;V;0.990;;1.010;;CH1 FLATNESS 100 MHZ;"), 0);
    ASSERT_EQ(logtf(END_PASS), 0);
    ASSERT_EQ(logsf(END_PASS), 0);
    at(2025, 1, 3, 10, 20, 0);
    ASSERT_EQ(seqendutil(END_PASS), 0) << last_error();
    expect_golden("report.txt", drives.read("KOVMOSK/rpt/report"));
    expect_golden("oktoship.txt", drives.read("KOVMOSK/rpt/oktoship"));
    // Both went to the station printer, the ship document first.
    EXPECT_EQ(printed(), drives.read("KOVMOSK/rpt/oktoship") + drives.read("KOVMOSK/rpt/report"));
}

}  // namespace
