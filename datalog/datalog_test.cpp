// The data-log file: step strings and their limits, the run's records in
// their order, the flags that let every interrupt path call the operations,
// the file name and its safety, and what a failing disk leaves behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "datalog/dlf/dlf_read.h"
#include "datalog/log_fixture.h"

namespace fs = std::filesystem;

namespace {

class DataLog : public LogFixture {
protected:
    // The records of the unit's file, read back.
    dlf::LogFile read_back(const std::string& serial = "B012345") const {
        std::FILE* f = std::fopen(drives.host("KOVMOSK/VDX540/" + serial + ".DLF").c_str(), "rb");
        EXPECT_NE(f, nullptr);
        dlf::LineReader in(f);
        dlf::LogFile log = dlf::read_log(in);
        if (f) std::fclose(f);
        return log;
    }
    void one_test_run(int16_t code = END_PASS) {
        ASSERT_EQ(logsh(), 0);
        ASSERT_EQ(logth("DC_GAINS"), 0);
        ASSERT_EQ(data_header("$Revision: 1.4 $"), 0);
        ASSERT_EQ(Logd("P;1;1.0;V;0.9;;1.1;;GAIN;"), 0);
        ASSERT_EQ(logtf(code), 0);
        ASSERT_EQ(logsf(code), 0);
    }
};

// ---- Step-data strings ----

TEST_F(DataLog, EveryStepFieldHasItsLimit) {
    static const char* const kMessages[] = {
        "LOG ERROR-> EXCEEDED P/F ARGUMENT LENGTH",
        "LOG ERROR-> EXCEEDED STEP ARGUMENT LENGTH",
        "LOG ERROR-> EXCEEDED FLOATING POINT VALUE LENGTH",
        "LOG ERROR-> EXCEEDED FLOATING POINT UNIT LENGTH",
        "LOG ERROR-> EXCEEDED LOW SPEC VALUE LENGTH",
        "LOG ERROR-> EXCEEDED LOW SPEC UNIT LENGTH",
        "LOG ERROR-> EXCEEDED HIGH SPEC VALUE LENGTH",
        "LOG ERROR-> EXCEEDED HIGH SPEC UNIT LENGTH",
        "LOG ERROR-> EXCEEDED STEP DESCRIPTION LENGTH",
        "LOG ERROR-> EXCEEDED LOW ADVERTISED SPEC VALUE LENGTH",
        "LOG ERROR-> EXCEEDED HIGH ADVERTISED SPEC VALUE LENGTH",
        "LOG ERROR-> EXCEEDED ADVERTISED SPEC UNIT LENGTH",
    };
    const size_t longest[] = {1, 10, 24, 10, 24, 10, 24, 10, 60, 24, 24, 10};
    for (size_t field = 0; field < 12; ++field) {
        for (size_t extra : {0, 1}) {
            std::string s;
            for (size_t i = 0; i < 12; ++i) {
                // Digits fit every field (the step number must be numeric).
                if (i == field) s += std::string(longest[i] + extra, '1');
                s += ';';
            }
            s += "comment";
            std::string text, value;
            clear_error();
            const int16_t rc = format_sp_dat('C', s, text, value);
            if (extra) {
                EXPECT_EQ(rc, -1) << field;
                EXPECT_EQ(last_error(), kMessages[field]);
            } else {
                EXPECT_EQ(rc, 0) << field << ": " << last_error();
                EXPECT_EQ(value, "comment");
            }
        }
    }
}

TEST_F(DataLog, DelimitersStringValueAndStepNumber) {
    struct Case {
        char kind;
        const char* step;
        const char* error;  // nullptr: accepted
        const char* value;
    };
    const Case cases[] = {
        {'D', "P;1;2;V;1;;3;;D;", nullptr, ""},                         // 9 ";", nothing after
        {'D', "P;1;2;V;1;;3;;D", "LOG ERROR-> MISSING FIELD (BAD DELIMITER)", ""},
        {'I', "P;1;2;V;1;;3;;D;a;b;;c", nullptr, "a;b;;c"},            // ";" kept in the value
        {'C', "P;1;2;V;1;;3;;D;0;4;", "LOG ERROR-> MISSING FIELD (BAD DELIMITER)", ""},
        {'C', "  \tP;1;2;V;1;;3;;D;0;4;;x", nullptr, "x"},              // leading white space
        {'D', "P;1a;2;V;1;;3;;D;", "LOG ERROR-> NON NUMERIC STEP NUMBER", ""},
        {'D', "P;-1.5E+2;2;V;1;;3;;D;", nullptr, ""},
        {'D', "P;;;;;;;;D;", nullptr, ""},                               // no step number
    };
    for (const Case& c : cases) {
        std::string text, value;
        clear_error();
        const int16_t rc = format_sp_dat(c.kind, c.step, text, value);
        if (c.error) {
            EXPECT_EQ(rc, -1) << c.step;
            EXPECT_EQ(last_error(), c.error) << c.step;
        } else {
            EXPECT_EQ(rc, 0) << c.step << ": " << last_error();
            EXPECT_EQ(value, c.value) << c.step;
        }
    }
    std::string text, value;
    const std::string base = "P;1;2;V;1;;3;;D;";
    EXPECT_EQ(format_sp_dat('D', base + std::string(511, 'x'), text, value), 0);
    EXPECT_EQ(format_sp_dat('D', base + std::string(512, 'x'), text, value), -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> EXCEEDED STRING VALUE LENGTH");
}

// One-sided limits leave their lines out; a string value gets its PCMST line
// only when it is not empty.
TEST_F(DataLog, StepRecordLeavesEmptyFieldsOut) {
    std::string text, value;
    ASSERT_EQ(format_sp_dat('D', "F;7;3.5;V;;;3.0;;LIMIT;", text, value), 0);
    EXPECT_EQ(text,
              "   SPDAT (\n      PSPTY \"D\"\n      PRSLT \"F\"\n      PSTPN \"7\"\n"
              "      PMSVL \"3.5\"\n      PMSVU \"V\"\n      PHISV \"3.0\"\n      PSTPD \"LIMIT\"\n");
    EXPECT_EQ(value, "");
}

TEST_F(DataLog, LogModeOffWritesNothingButStillChecksSteps) {
    LogMode = LOG_OFF;
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    EXPECT_EQ(Logd("P;1;2;V;1;;3;;GAIN;"), 0);
    EXPECT_EQ(Logd("P;1;2;V;1;;3;;GAIN"), -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> MISSING FIELD (BAD DELIMITER)");
    EXPECT_EQ(log_section(""), 0);
    EXPECT_EQ(Log_char_data("too;few"), 0);
    EXPECT_EQ(logtf(END_PASS), 0);
    EXPECT_EQ(logsf(END_PASS), 0);
    EXPECT_FALSE(fs::exists(drives.host("KOVMOSK/VDX540")));
    EXPECT_TRUE(g_run.datalog_path.empty());
    LogMode = LOG_ON;
}

TEST_F(DataLog, CharacterizationStrings) {
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    EXPECT_EQ(Log_char_data("1;2;3;4;5"), -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> MISSING FIELD (BAD DELIMITER)");
    EXPECT_EQ(Log_char_data("1;2;3;4;5;6;7"), -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> TOO MANY FIELDS (BAD DELIMITER)");
    EXPECT_EQ(Log_char_data("123456789;;;;;"), -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> EXCEEDED ACTUAL CHAR. DATE LENGTH");
    EXPECT_EQ(Log_char_data(";;;;12345678;"), -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> EXCEEDED CHAR. DATA VERS. NO. LENGTH");
    const std::string before = dlf();
    EXPECT_EQ(Log_char_data(" ;;;;;"), 0);  // six empty fields: nothing
    EXPECT_EQ(dlf(), before);
    EXPECT_EQ(log_section(""), -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> EMPTY SECTION BLOCK LABEL STRING");
    EXPECT_EQ(log_test_block(""), -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> EMPTY TEST BLOCK LABEL STRING");
}

// ---- The run ----

TEST_F(DataLog, TwoRunsOfOneUnitShareItsFile) {
    one_test_run(END_PASS);
    at(2025, 1, 4, 9, 0, 0);
    one_test_run(END_FAIL);
    const dlf::LogFile log = read_back();
    ASSERT_EQ(log.runs.size(), 2u);
    EXPECT_TRUE(log.runs[0].complete);
    EXPECT_TRUE(log.runs[1].complete);
    EXPECT_EQ(log.runs[0].footer->text("SSQES"), "1:PASS");
    EXPECT_EQ(log.runs[1].footer->text("SSQES"), "0:FAIL");
    EXPECT_EQ(log.runs[1].header.text("SSSDT"), "01/04/125 090000");
}

// The program was killed inside a write and left part of a line: the next
// run of the unit begins on a line of its own and reads back whole.
TEST_F(DataLog, ARunAfterOneKilledInsideAWriteBeginsItsOwnLine) {
    one_test_run(END_PASS);
    const std::string whole = dlf();
    drives.write("KOVMOSK/VDX540/B012345.DLF", whole + "SQHDR (\n   SINNM \"VDX540\"\n   SSR");
    at(2025, 1, 4, 9, 0, 0);
    one_test_run(END_PASS);
    const dlf::LogFile log = read_back();
    ASSERT_EQ(log.runs.size(), 3u);
    EXPECT_FALSE(log.runs[1].complete);
    EXPECT_TRUE(log.runs[2].complete) << log.runs[2].problem;
    EXPECT_EQ(log.runs[2].header.text("SSSDT"), "01/04/125 090000");
}

TEST_F(DataLog, ARunWithoutATestWritesNothing) {
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logsf(END_PASS), 0);
    EXPECT_TRUE(fs::exists(drives.host("KOVMOSK/VDX540/B012345.DLF")));
    EXPECT_EQ(dlf(), "");
}

// The executive may call logtf and logsf on every interrupt path, and logth
// or logsh twice: nothing is written twice.
TEST_F(DataLog, RepeatedCallsDoNothing) {
    EXPECT_EQ(logtf(END_ERROR), 0);  // no test open
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    ASSERT_EQ(logtf(END_OPERATOR_INTERRUPT), 0);
    ASSERT_EQ(logtf(END_OPERATOR_INTERRUPT), 0);
    ASSERT_EQ(logsf(END_OPERATOR_INTERRUPT), 0);
    ASSERT_EQ(logsf(END_OPERATOR_INTERRUPT), 0);
    const dlf::LogFile log = read_back();
    ASSERT_EQ(log.runs.size(), 1u);
    ASSERT_EQ(log.runs[0].tests.size(), 1u);
    EXPECT_EQ(log.runs[0].tests[0].footer->text("TTSES"), "2:OPERATOR INTERRUPT");
    EXPECT_TRUE(log.runs[0].complete);
}

// RE-RUN TEST after a failure runs the test again inside its open record:
// the procedure opens its test block again, and its label has no header to
// go into any more. Neither the last step nor the space between records
// takes it.
TEST_F(DataLog, ATestRunAgainInItsOpenRecordKeepsTheRecordsWhole) {
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("lfcal"), 0);
    ASSERT_EQ(log_test_block("lfcal"), 0);
    ASSERT_EQ(data_header("$Revision: 1.4 $"), 0);
    ASSERT_EQ(log_section("CH1"), 0);
    ASSERT_EQ(Logd("F;1;1.0;V;0.9;;0.95;;LF;"), 0);
    ASSERT_EQ(logth("lfcal"), 0);
    ASSERT_EQ(log_test_block("lfcal"), 0);
    ASSERT_EQ(log_section("CH1"), 0);
    ASSERT_EQ(log_test_block("lfcal"), 0);
    ASSERT_EQ(logtf(END_FAIL), 0);
    ASSERT_EQ(logsf(END_FAIL), 0);
    const std::string text = dlf();
    EXPECT_EQ(text.find("TTSBL"), text.rfind("TTSBL")) << text;
    EXPECT_NE(text.find("      TTSDT \"01/03/125 101500\"\n      TTSBL \"lfcal\"\n   )\n"), std::string::npos) << text;
    const dlf::LogFile log = read_back();
    ASSERT_EQ(log.runs.size(), 1u);
    ASSERT_EQ(log.runs[0].tests.size(), 1u);
    EXPECT_EQ(log.runs[0].tests[0].items.size(), 3u);  // SEDAT, SPDAT, SEDAT
    EXPECT_TRUE(log.runs[0].complete) << log.runs[0].problem;
}

// Logging switched off in the settings during a run: the file is closed as
// it stands, and the unit's next sequence with logging on is logged again.
TEST_F(DataLog, LoggingSwitchedOffDuringARunLogsTheNextRun) {
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    LogMode = LOG_OFF;
    ASSERT_EQ(logtf(END_OPERATOR_INTERRUPT), 0);
    ASSERT_EQ(logsf(END_OPERATOR_INTERRUPT), 0);
    EXPECT_FALSE(log_state().file.is_open());
    LogMode = LOG_ON;
    at(2025, 1, 4, 9, 0, 0);
    one_test_run();
    const dlf::LogFile log = read_back();
    ASSERT_EQ(log.runs.size(), 2u);
    EXPECT_FALSE(log.runs[0].complete);
    EXPECT_TRUE(log.runs[1].complete);
    EXPECT_EQ(log.runs[1].header.text("SSSDT"), "01/04/125 090000");
}

TEST_F(DataLog, EndStatusAndDateTimeTexts) {
    post_error("DRIVER ERROR-> Dm; NO REPLY");
    EXPECT_EQ(end_status_text(END_ERROR), "0:DRIVER ERROR-> Dm: NO REPLY");
    EXPECT_EQ(end_status_text(END_SYSTEM_ERROR), "0:DRIVER ERROR-> Dm: NO REPLY");
    EXPECT_EQ(end_status_text(END_PASS), "1:PASS");
    EXPECT_EQ(end_status_text(END_OPERATOR_INTERRUPT), "2:OPERATOR INTERRUPT");
    EXPECT_EQ(end_status_text(END_SYSTEM_INTERRUPT), "0:SYSTEM INTERRUPT");
    EXPECT_EQ(end_status_text(END_FAIL), "0:FAIL");
    at(1999, 12, 31, 23, 59, 58);
    EXPECT_EQ(Get_dt(), "12/31/99 235958");
    at(2000, 2, 29, 0, 0, 0);
    EXPECT_EQ(Get_dt(), "02/29/100 000000");
}

TEST_F(DataLog, InvalidTestModeClosesTheFile) {
    ASSERT_EQ(logsh(), 0);
    TestMode = 7;
    EXPECT_EQ(logth("T1"), -1);
    EXPECT_EQ(last_error(), "MOSK INTERNAL ERROR-> TestMode IS INVALID");
    EXPECT_TRUE(saw("MOSK INTERNAL ERROR-> TestMode IS INVALID"));
    EXPECT_FALSE(log_state().file.is_open());
    EXPECT_EQ(dlf(), "");
}

TEST_F(DataLog, MissingTestRevisionEndsTheProgram) {
    struct Ended {
        int status;
    };
    set_exit_handler([](int status) { throw Ended{status}; });
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    g_run.test_revision.clear();
    EXPECT_THROW(data_header("no keyword here"), Ended);
    set_exit_handler(nullptr);
    EXPECT_TRUE(saw("LOG ERROR-> CAN'T FIND TEST REVISION NUMBER"));
    // terminate closed the test and the sequence as a system error.
    const dlf::LogFile log = read_back();
    ASSERT_EQ(log.runs.size(), 1u);
    EXPECT_TRUE(log.runs[0].complete);
    EXPECT_EQ(log.runs[0].tests[0].footer->text("TTSES").substr(0, 2), "0:");
}

// ---- Equipment ----

TEST_F(DataLog, EquipmentOfTheRunInListOrder) {
    inventory(
        "CEDAT ( ISYSTEMNO \"1\" INAME \"PwrSensor\" IDDRIVER \"hp8481a\" IUNIT \"2\" IADDRESS \"0\""
        " IIDNO \"PS-2\" IDUEDATE \"N/A\" )\n"
        "CEDAT ( ISYSTEMNO \"1\" INAME \"Dm\" IDDRIVER \"hp3456a\" IUNIT \"1\" IADDRESS \"22\""
        " IIDNO \"CE-1\" IDUEDATE \"03/15/49\" IMODELOPTION \"HP 3456A digital volts\" )\n");
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    EXPECT_EQ(Log_equipment("Pwr", 3), -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> INSTRUMENT Pwr NOT FOUND IN G_CONFIG FILE");
    EXPECT_EQ(Log_equipment("Pwr", 2), 0);
    entry("Dm", 1)->used = 1;
    ASSERT_EQ(logtf(END_PASS), 0);
    ASSERT_EQ(logsf(END_PASS), 0);
    const dlf::LogFile log = read_back();
    ASSERT_EQ(log.runs.size(), 1u);
    ASSERT_EQ(log.runs[0].equipment.size(), 2u);
    EXPECT_EQ(log.runs[0].equipment[0].text("CEQNM"), "Dm");
    EXPECT_EQ(log.runs[0].equipment[0].text("CMDOP"), "HP 3456A digital volts");  // 22
    EXPECT_EQ(log.runs[0].equipment[0].text("CCLDD"), "03/15/49");
    EXPECT_EQ(log.runs[0].equipment[1].text("CEQNM"), "PwrSensor");
    EXPECT_FALSE(log.runs[0].equipment[1].get("CCLDD"));  // "N/A" is left out
    EXPECT_TRUE(log.runs[0].complete);
}

// An inventory value longer than its field is not cut into a false record
// (a due date "03/15/2049" would read "03/15/20"): that entry's record and
// the sequence footer are not written, the run gets no report or ship
// document, and the operator is told which entry of g_config to mend.
TEST_F(DataLog, AnEquipmentValueTooLongForItsFieldEndsTheRunWithoutFooter) {
    struct Case {
        std::string extra;
        const char* message;
        const char* names;
    } cases[] = {
        {"IDUEDATE \"03/15/2049\"", "LOG ERROR-> CAL. EQUIP. STRING TOO LOG ",
         "G_CONFIG ENTRY Dm 1: CCLDD LONGER THAN 8 CHARACTERS"},
        {"IDUEDATE \"03/15/49\" IPATH \"C:\\" + std::string(130, 'P') + "\"", "LOG ERROR-> CAL. EQUIP. PATH IS TOO LONG ",
         "G_CONFIG ENTRY Dm 1: CGCPA LONGER THAN 127 CHARACTERS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove_all(drives.host("KOVMOSK/VDX540"));
        inventory(std::string("CEDAT ( ISYSTEMNO \"1\" INAME \"Dm\" IDDRIVER \"hp3456a\" IUNIT \"1\""
                              " IADDRESS \"22\" IIDNO \"CE-1\" ") + c.extra + " )\n"
                  "CEDAT ( ISYSTEMNO \"1\" INAME \"Ps\" IDDRIVER \"dp4400\" IUNIT \"1\""
                  " IADDRESS \"5\" IIDNO \"CE-2\" IDUEDATE \"04/02/49\" )\n");
        bool hook = false;
        device_hooks().seq_end = [&](int16_t) {
            hook = true;
            return 0;
        };
        mark_sequence_open();
        ASSERT_EQ(logsh(), 0);
        ASSERT_EQ(logth("T1"), 0);
        entry("Dm", 1)->used = 1;
        entry("Ps", 1)->used = 1;
        ASSERT_EQ(logtf(END_PASS), 0);
        EXPECT_EQ(logsf(END_PASS), -1);
        EXPECT_EQ(last_error(), c.message);
        EXPECT_TRUE(saw(c.names));
        EXPECT_FALSE(hook);
        EXPECT_FALSE(sequence_open());
        EXPECT_FALSE(log_state().file.is_open());
        const dlf::LogFile log = read_back();
        ASSERT_EQ(log.runs.size(), 1u);
        // The entries before it in list order (Ps) are recorded; none after.
        ASSERT_EQ(log.runs[0].equipment.size(), 1u);
        EXPECT_EQ(log.runs[0].equipment[0].text("CEQNM"), "Ps");
        EXPECT_FALSE(log.runs[0].footer);
        EXPECT_EQ(dlf().find("Dm"), std::string::npos);
    }
}

// Every instrument of the shipped inventory, as the default station uses it,
// fits the equipment record: no sequence end warns about the station's own
// g_config.
TEST_F(DataLog, ShippedInventoryFitsTheEquipmentRecords) {
    std::ifstream in(std::string(MOSK_SOURCE_DIR) + "/station/g_config");
    ASSERT_TRUE(in);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    file("g_config", text);
    ASSERT_EQ(read_g_config(), 0) << last_error();
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    int used = 0;
    for (InstrEntry* e = inventory_head(); e; e = e->next, ++used) e->used = 1;
    EXPECT_GT(used, 5);
    ASSERT_EQ(logtf(END_PASS), 0);
    ASSERT_EQ(logsf(END_PASS), 0);
    EXPECT_FALSE(saw("LOG ERROR-> CAL. EQUIP. STRING TOO LOG"));
    EXPECT_FALSE(saw("LOG ERROR-> CAL. EQUIP. PATH IS TOO LONG"));
    const dlf::LogFile log = read_back();
    ASSERT_EQ(log.runs.size(), 1u);
    EXPECT_EQ(static_cast<int>(log.runs[0].equipment.size()), used);
}

// ---- The end of the sequence ----

TEST_F(DataLog, SequenceEndRunsTheUnitsHookOnce) {
    std::vector<int> codes;
    device_hooks().seq_end = [&](int16_t code) {
        codes.push_back(code);
        post_error("CAL_END ERROR-> NV RAM LOCKED");
        return -1;
    };
    mark_sequence_open();
    one_test_run(END_FAIL);
    EXPECT_EQ(codes, std::vector<int>{END_FAIL});
    EXPECT_TRUE(saw("ERROR RETURNED BY 'seq_end()'"));
    EXPECT_TRUE(saw("CAL_END ERROR-> NV RAM LOCKED"));
    EXPECT_FALSE(sequence_open());
    EXPECT_EQ(logsf(END_FAIL), 0);
    EXPECT_EQ(codes.size(), 1u);
}

TEST_F(DataLog, AVanishedFileIsReportedAndNothingMoreWritten) {
    bool hook = false;
    device_hooks().seq_end = [&](int16_t) {
        hook = true;
        return 0;
    };
    mark_sequence_open();
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    ASSERT_EQ(logtf(END_PASS), 0);
    fs::remove_all(drives.host("KOVMOSK/VDX540"));
    EXPECT_EQ(logsf(END_PASS), -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> DATA LOG FILE DISAPPEARED");
    EXPECT_FALSE(log_state().file.is_open());
    EXPECT_FALSE(hook);  // no report or ship document from a run without its record
    EXPECT_FALSE(fs::exists(drives.host("KOVMOSK/VDX540")));
}

// ---- The file's name ----

TEST_F(DataLog, FileNameAndFolder) {
    ASSERT_EQ(logsh(), 0);
    EXPECT_EQ(g_run.datalog_path, "\\kovmosk\\VDX540\\B012345.DLF");
    EXPECT_TRUE(fs::exists(drives.host("KOVMOSK/VDX540/B012345.DLF")));
    ASSERT_EQ(logsf(END_PASS), 0);
    // A drive argument puts the logs on that drive's root.
    g_datalog_root = "D:\\";
    g_run.dut_serial = "J0999999";
    ASSERT_EQ(logsh(), 0);
    EXPECT_EQ(g_run.datalog_path, "D:\\VDX540\\J0999999.DLF");
    EXPECT_TRUE(fs::exists(drives.host("VDX540/J0999999.DLF", 'D')));
    ASSERT_EQ(logsf(END_PASS), 0);
    g_datalog_root = "\\kovmosk\\";
    // The choice of a new sequence forgets the old unit's file.
    log_clear_instrument_fields();
    EXPECT_TRUE(g_run.datalog_path.empty());
}

TEST_F(DataLog, DebugModeWritesTempdataInTheCurrentFolder) {
    const fs::path here = fs::current_path();
    fs::current_path(drives.root());
    LogMode = LOG_DEBUG;
    one_test_run();
    LogMode = LOG_ON;
    fs::current_path(here);
    EXPECT_EQ(g_run.datalog_path, ".\\tempdata");
    const dlf::LogFile log = [&] {
        std::FILE* f = std::fopen((drives.root() / "tempdata").c_str(), "rb");
        EXPECT_NE(f, nullptr);
        dlf::LineReader in(f);
        dlf::LogFile l = dlf::read_log(in);
        if (f) std::fclose(f);
        return l;
    }();
    ASSERT_EQ(log.runs.size(), 1u);
    EXPECT_TRUE(log.runs[0].complete);
    EXPECT_FALSE(fs::exists(drives.host("KOVMOSK/VDX540")));
}

TEST_F(DataLog, ASerialNumberNeverLeadsOutOfTheUnitsFolder) {
    const char* const kSerials[] = {"..\\..\\AUTOEXEC", "../../x", "A\\B", "C:X", "X\"Y",
                                    "A;B", "..", "", "B0\n12"};
    for (const char* sn : kSerials) {
        g_run.dut_serial = sn;
        clear_error();
        EXPECT_EQ(logsh(), -1) << sn;
        EXPECT_EQ(last_error().rfind("LOG ERROR-> ", 0), 0u) << sn << ": " << last_error();
    }
    // Nothing was made anywhere on the drives but the folders that were there
    // (the station files laid before the test are no part of it).
    const std::string station = drives.host("KOVMOSK/FILES").string();
    size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(drives.root()))
        if (e.is_regular_file() && e.path().extension() != ".PRN" &&
            e.path().string().rfind(station, 0) != 0)
            ++files;
    EXPECT_EQ(files, 0u);
    EXPECT_TRUE(serial_number_problem("B012345").empty());
    EXPECT_FALSE(serial_number_problem("B01/345").empty());
}

// A value from outside (the DUT's reply in a comment, an operator name from
// the environment) with a double quote or a line end does not tear the record.
TEST_F(DataLog, QuotesAndLineEndsInValuesAreMended) {
    g_run.operator_name = "O\"NEIL";
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    ASSERT_EQ(Logd("P;1;2;V;1;;3;;ID;TEK \"VDX540\"\r\nFV:1.2"), 0);
    EXPECT_NE(mosk_test::screen_text().find("LOG WARNING-> QUOTE OR CONTROL CHARACTER REPLACED IN PCMST"),
              std::string::npos);
    ASSERT_EQ(logtf(END_PASS), 0);
    ASSERT_EQ(logsf(END_PASS), 0);
    const dlf::LogFile log = read_back();
    ASSERT_EQ(log.runs.size(), 1u);
    EXPECT_TRUE(log.runs[0].complete) << log.runs[0].problem;
    EXPECT_EQ(log.runs[0].header.text("SUSER"), "O'NEIL");
    EXPECT_EQ(log.runs[0].tests[0].items[0].text("PCMST"), "TEK 'VDX540'  FV:1.2");

    // With the log off nothing is written, so nothing was mended: the next
    // run's clean records bring no warning.
    g_run.operator_name = "TESTER";
    clear_message();
    ASSERT_EQ(mosk_test::screen_text().find("LOG WARNING->"), std::string::npos);
    LogMode = LOG_OFF;
    EXPECT_EQ(Logd("P;1;2;V;1;;3;;TAB\tIN DESCRIPTION;"), 0);
    LogMode = LOG_ON;
    one_test_run();
    EXPECT_EQ(mosk_test::screen_text().find("LOG WARNING->"), std::string::npos);
}

// ---- A failing disk ----

// The file-size limit of the process stands for a full disk: a record that
// does not fit is not written at all, the data-log write error is shown, and the
// file is a sequence of whole records, so that logging goes on once there is
// room again.
TEST_F(DataLog, AFullDiskLeavesWholeRecords) {
    ASSERT_EQ(logsh(), 0);
    ASSERT_EQ(logth("T1"), 0);
    const auto size = fs::file_size(drives.host("KOVMOSK/VDX540/B012345.DLF"));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = size + 60;  // part of the next record, not all of it
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int16_t full = Logd("P;1;1.0;V;0.9;;1.1;;A STEP WHOSE RECORD DOES NOT FIT;");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(full, -1);
    EXPECT_EQ(last_error(), "LOG ERROR-> CAN'T WRITE TO DATA LOG FILE");
    EXPECT_TRUE(saw("LOG ERROR-> CAN'T WRITE TO DATA LOG FILE"));
    EXPECT_EQ(fs::file_size(drives.host("KOVMOSK/VDX540/B012345.DLF")), size);
    ASSERT_EQ(Logd("P;2;1.0;V;0.9;;1.1;;NEXT STEP;"), 0);
    ASSERT_EQ(logtf(END_PASS), 0);
    ASSERT_EQ(logsf(END_PASS), 0);
    const dlf::LogFile log = read_back();
    ASSERT_EQ(log.runs.size(), 1u);
    EXPECT_TRUE(log.runs[0].complete) << log.runs[0].problem;
    ASSERT_EQ(log.runs[0].tests[0].items.size(), 1u);
    EXPECT_EQ(log.runs[0].tests[0].items[0].text("PSTPD"), "NEXT STEP");
}

}  // namespace
