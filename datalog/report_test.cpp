// The report generator and the ship document: finding the run, the
// filters, MOSKREPORT, the formatters' messages, files from the old PC and
// files cut short, the screen view, the printer device, and when a unit may
// be shipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "datalog/log_fixture.h"
#include "datalog/startend.h"
#include "platform/dos_path.h"
#include "platform/printer.h"
#include "platform/wkit.h"
#include "testlib/tmode.h"

namespace fs = std::filesystem;

namespace {

// A run as the data log writes it: `tests` is a list of (name, status,
// steps), each step "P" or "F" with a description.
struct TestSpec {
    std::string name;
    std::string status;
    std::vector<std::pair<std::string, std::string>> steps;
};

std::string run_text(const std::string& start, const std::vector<TestSpec>& tests,
                     bool footer = true) {
    std::string s = "SQHDR (\n   SINNM \"VDX540\"\n   SSRLN \"B012345\"\n   SSPTY \"CAL\"\n"
                    "   SSTSN \"PC\"\n   SUSER \"TESTER\"\n   SSSDT \"" +
                    start + "\"\n)\n";
    int n = 0;
    for (const TestSpec& t : tests) {
        s += "   TSHDR (\n      TTSNM \"" + t.name + "\"\n      TTSDT \"" + start + "\"\n   )\n";
        s += "   SEDAT (\n      ESSBL \"CH1\"\n   )\n";
        for (const auto& [result, description] : t.steps) {
            s += "   SPDAT (\n      PSPTY \"D\"\n      PRSLT \"" + result + "\"\n      PSTPN \"" +
                 std::to_string(++n) + "\"\n      PMSVL \"1.0\"\n      PMSVU \"V\"\n" +
                 "      PLWSV \"0.9\"\n      PHISV \"1.1\"\n";
            if (!description.empty()) s += "      PSTPD \"" + description + "\"\n";
            s += "   )\n";
        }
        s += "   TSFTR (\n      TTSES \"" + t.status + "\"\n      TTSVN \"1.0\"\n      TTEDT \"" +
             start + "\"\n   )\n";
    }
    if (footer) s += "SQFTR (\n   SSQES \"1:PASS\"\n   SSEDT \"" + start + "\"\n)\n";
    return s;
}

class Report : public LogFixture {
protected:
    void SetUp() override {
        plat::dos_mkdir("\\kovmosk\\rpt");
        set_run_start_time("01/03/125 101500");
    }
    // Writes the unit's data-log file and opens it for the report.
    dlf::LineReader& open_log(const std::string& text) {
        drives.write("KOVMOSK/VDX540/B012345.DLF", text);
        file_.reset(std::fopen(drives.host("KOVMOSK/VDX540/B012345.DLF").c_str(), "rb"));
        EXPECT_TRUE(file_);
        reader_ = std::make_unique<dlf::LineReader>(file_.get());
        return *reader_;
    }
    LastRun find(const std::string& text, const std::string& start = "01/03/125 101500") {
        return findlastseq(open_log(text), start);
    }
    // The report of the run found from the run start time, with these options.
    std::string report(const std::string& text, const std::string& options) {
        dlf::LineReader& in = open_log(text);
        const LastRun run = findlastseq(in, run_start_time());
        EXPECT_TRUE(run.found);
        EXPECT_EQ(printlastseq(in, options, run.offset), 0) << last_error();
        return drives.read("KOVMOSK/rpt/report");
    }
    static size_t count(const std::string& s, const std::string& part) {
        size_t n = 0;
        for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) ++n;
        return n;
    }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::unique_ptr<dlf::LineReader> reader_;
};

const std::vector<TestSpec> kMixedRun = {
    {"T_PASSED", "1:PASS", {{"P", "PASSING IN PASSED"}}},
    {"T_FAILED", "0:TEST FAILED", {{"P", "PASSING IN FAILED"}, {"F", "FAILING IN FAILED"}}},
    // An error text that holds "PASS" is no pass.
    {"T_ERROR", "0:TEST ERROR->(hf_cal) BYPASS RELAY", {{"P", "PASSING IN ERROR"}}},
};

TEST_F(Report, FindsTheRunOfThisSequenceAcrossAYearBoundary) {
    const std::string december = run_text("12/31/124 235000", {{"T1", "1:PASS", {}}});
    const std::string january = run_text("01/01/125 000500", {{"T2", "1:PASS", {}}});
    LastRun r = find(december + january, "01/01/125 000400");
    ASSERT_EQ(r.rc, 0);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.offset, december.size());
    // No run as new as the start: nothing to report.
    r = find(december + january, "01/01/125 000600");
    EXPECT_EQ(r.rc, 0);
    EXPECT_FALSE(r.found);
    // A run of a clock set back later in the file is not this sequence's:
    // the last run that began at or after the start is.
    r = find(january + december + january, "01/01/125 000400");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.offset, january.size() + december.size());
    // "SQHDR" inside a value is no header.
    const std::string tricky = run_text("01/02/125 000000", {{"SQHDR", "1:PASS", {{"P", "SQHDR"}}}});
    r = find(december + tricky, "01/01/125 000000");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.offset, december.size());
    // A header torn before its start time (a kill on the old PC) is passed
    // over: the run after it is found.
    r = find("SQHDR (\n   SINNM \"VDX540\"\n" + january, "01/01/125 000400");
    ASSERT_EQ(r.rc, 0) << last_error();
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.offset, std::string("SQHDR (\n   SINNM \"VDX540\"\n").size());
    // A start time without its quoted value.
    r = find("SQHDR (\n   SSSDT 01/01/125\n)\n");
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(last_error(), "findlastseq(): SSSDT STRING BAD");
}

TEST_F(Report, Filters) {
    const std::string text = run_text("01/03/125 101500", kMixedRun);
    const std::string all = report(text, "");
    for (const char* s : {"PASSING IN PASSED", "PASSING IN FAILED", "FAILING IN FAILED",
                          "PASSING IN ERROR", "Sequence Exit Status:  PASS"})
        EXPECT_EQ(count(all, s), 1u) << s;
    EXPECT_EQ(count(all, "Test Name:"), 3u);

    const std::string fail = report(text, "-f");
    EXPECT_EQ(count(fail, "PASSING IN PASSED"), 0u);
    EXPECT_EQ(count(fail, "PASSING IN FAILED"), 1u);
    EXPECT_EQ(count(fail, "FAILING IN FAILED"), 1u);
    EXPECT_EQ(count(fail, "PASSING IN ERROR"), 1u);
    EXPECT_EQ(count(fail, "Test Name:  T_PASSED"), 0u);
    EXPECT_EQ(count(fail, "Test Exit Status:"), 2u);
    EXPECT_EQ(count(fail, "SECTION:  CH1"), 2u);

    const std::string pass = report(text, "-p");
    EXPECT_EQ(count(pass, "FAILING IN FAILED"), 0u);
    EXPECT_EQ(count(pass, "PASSING IN"), 3u);
    EXPECT_EQ(count(pass, "Test Name:"), 3u);

    // A fail-filtered report of a run where every test passed: the sequence
    // header and footer alone.
    const std::string clean =
        report(run_text("01/03/125 101500", {{"T1", "1:PASS", {{"P", "A"}}}}), "-f");
    EXPECT_EQ(count(clean, "Test Name:"), 0u);
    EXPECT_EQ(count(clean, "Instrument:\tVDX540"), 1u);
    EXPECT_EQ(count(clean, "Sequence Exit Status:"), 1u);

    // A test that failed before its first step (an instrument that did not
    // answer) is a failure the fail-filtered report must show, with its
    // reason; the passed test stays out.
    const std::string early = report(
        run_text("01/03/125 101500", {{"T1", "1:PASS", {{"P", "A"}}},
                                      {"T_NO_STEP", "0:DRIVER ERROR-> Dm WON'T COMMUNICATE", {}}}),
        "-f");
    EXPECT_EQ(count(early, "Test Name:  T_NO_STEP"), 1u) << early;
    EXPECT_EQ(count(early, "Test Exit Status:  DRIVER ERROR-> Dm WON'T COMMUNICATE"), 1u) << early;
    EXPECT_EQ(count(early, "Test Name:  T1"), 0u) << early;
    EXPECT_EQ(count(report(run_text("01/03/125 101500", {{"T_NO_STEP", "0:FAIL", {}}}), "-p"),
                    "Test Name:"),
              0u);
}

TEST_F(Report, MoskreportValues) {
    struct Case {
        const char* value;  // nullptr: not set
        const char* options;
    } cases[] = {
        {nullptr, ""}, {"OFF", "OFF"}, {"report off", "OFF"}, {"Off", ""},  {"SEL", "SEL"},
        {"sel", "SEL"}, {"pass", "-p"}, {"PASS", "-p"}, {"FAIL", "-f"},  {"fail", "-f"},
        {"yes", ""},    {"OFF PASS", "OFF"},
    };
    for (const Case& c : cases) {
        if (c.value) env("MOSKREPORT", c.value);
        else unenv("MOSKREPORT");
        EXPECT_EQ(moskreport_options(), c.options) << (c.value ? c.value : "unset");
    }
}

TEST_F(Report, FormattersNameWhatIsMissing) {
    const std::string no_description =
        run_text("01/03/125 101500", {{"T1", "1:PASS", {{"P", ""}}}});
    dlf::LineReader& in = open_log(no_description);
    const LastRun run = findlastseq(in, run_start_time());
    ASSERT_TRUE(run.found);
    EXPECT_EQ(printlastseq(in, "", run.offset), -1);
    EXPECT_EQ(last_error(), "formatstep(): KEY(S) NOT FOUND");

    struct Case {
        const char* record;
        int16_t (*format)(dlf::LineReader&, std::string&);
        const char* message;
    } cases[] = {
        {"   SEDAT (\n   )\n", formatsec, "formatsec(): ESSBL KEY NOT FOUND"},
        {"   TSFTR (\n      TTSVN \"1\"\n   )\n", formattestftr, "formattestftr(): TTSES KEY NOT FOUND"},
        {"SQFTR (\n   SSQES \"1:PASS\"\n)\n", formatseqftr, "formatseqftr(): KEY NOT FOUND"},
        {"SQHDR (\n   SINNM \"X\"\n)\n",
         [](dlf::LineReader& r, std::string& o) { return formatseqhdr(r, o); },
         "formatseqhdr(): KEY(S) NOT FOUND"},
    };
    for (const Case& c : cases) {
        dlf::LineReader& r = open_log(c.record);
        std::string_view first;
        ASSERT_TRUE(r.next(first));
        std::string out;
        clear_error();
        EXPECT_EQ(c.format(r, out), -1) << c.record;
        EXPECT_EQ(last_error(), c.message);
    }
    EXPECT_EQ(format_dlf_date("01/03/125 101500"), "03-Jan-2025 10:15:00");
    EXPECT_EQ(format_dlf_date("12/31/91 235959"), "31-Dec-1991 23:59:59");
    EXPECT_EQ(format_dlf_date("garbage"), "garbage");
}

// A file made on the old PC (carriage return and line feed) reports as the
// same file with line feeds; so does one with carriage returns alone.
TEST_F(Report, LineEndsOfTheOldPc) {
    const std::string text = run_text("01/03/125 101500", kMixedRun);
    const std::string plain = report(text, "");
    std::string crlf, cr;
    for (char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    EXPECT_EQ(report(crlf, ""), plain);
    EXPECT_EQ(report(cr, ""), plain);
}

// The last run was cut short (the station lost power): the report holds what
// there is and says which run it could not read to its end.
TEST_F(Report, ARunCutShortIsReportedAsFarAsItGoes) {
    std::string text = run_text("01/03/125 101500", kMixedRun, false);
    text += "   SPDAT (\n      PSPTY \"D\"\n      PRSLT \"P\"\n";  // torn at the end
    const std::string r = report(text, "");
    EXPECT_EQ(count(r, "FAILING IN FAILED"), 1u);
    EXPECT_NE(r.find("*** The run started 03-Jan-2025 10:15:00 could not be read to its end"),
              std::string::npos);
    EXPECT_EQ(count(r, "Sequence Exit Status:"), 0u);
    // Killed inside that write, and the unit tested again: the torn record
    // ends the run where the next run's header begins.
    const std::string next = run_text("01/03/125 113000", {{"T_NEXT", "1:PASS", {{"P", "NEXT"}}}});
    dlf::LineReader& in = open_log(text + "\n" + next);
    const LastRun first = findlastseq(in, "01/03/125 101500");
    ASSERT_TRUE(first.found);
    ASSERT_EQ(printlastseq(in, "", 0), 0) << last_error();
    const std::string torn = drives.read("KOVMOSK/rpt/report");
    EXPECT_EQ(count(torn, "FAILING IN FAILED"), 1u);
    EXPECT_NE(torn.find("could not be read to its end"), std::string::npos);
    EXPECT_EQ(count(torn, "T_NEXT"), 0u);
    EXPECT_EQ(first.offset, text.size() + 1);  // the last run is the one found
}

TEST_F(Report, ShipAllowed) {
    struct Case {
        int16_t mode, code;
        const char* type;
        const char* serial;
        bool allowed;
    } cases[] = {
        {TESTMODE_FULL, END_PASS, "PV", "B123456", true},
        {TESTMODE_FULL, END_PASS, "CAL_PV", "j987654", true},
        {TESTMODE_FULL, END_PASS, "PV", "H1X3456", false},     // not all digits
        {TESTMODE_FULL, END_PASS, "PV", "B103456", false},     // third character 0
        {TESTMODE_FULL, END_PASS, "PV", "X123456", false},     // first letter
        {TESTMODE_FULL, END_PASS, "PV", "B12345", false},      // six characters
        {TESTMODE_FULL, END_PASS, "PV", "B1234567", false},    // eight
        {TESTMODE_FULL, END_PASS, "CAL", "B123456", false},    // not a shipping sequence
        {TESTMODE_FULL, END_PASS, "PV_CAL", "B123456", false},
        {TESTMODE_PARTIAL, END_PASS, "PV", "B123456", false},
        {TESTMODE_FULL, END_FAIL, "PV", "B123456", false},
    };
    for (const Case& c : cases) {
        TestMode = c.mode;
        g_run.sequence_name = c.type;
        g_run.dut_serial = c.serial;
        EXPECT_EQ(ship_allowed(c.code), c.allowed) << c.type << " " << c.serial;
    }
}

// The operator's warning at a sequence start that cannot end in a ship
// document, and the old ship document is gone.
TEST_F(Report, SequenceStartWarnsAndRemovesTheOldShipDocument) {
    drives.write("KOVMOSK/rpt/oktoship", "old\n");
    TestMode = TESTMODE_PARTIAL;
    LogMode = LOG_FAIL;
    ASSERT_EQ(seqstartutil(), 0);
    LogMode = LOG_ON;
    EXPECT_FALSE(fs::exists(drives.host("KOVMOSK/rpt/oktoship")));
    EXPECT_TRUE(saw("Operator - NOTE!!!"));
    EXPECT_TRUE(saw("The Test Mode is not set to FULL."));
    EXPECT_TRUE(saw("The Log Data Mode is not set to ALL."));
    EXPECT_TRUE(saw("The Instrument under test CANNOT be shipped after test completion."));
    EXPECT_FALSE(run_start_time().empty());

    keys().screens.clear();
    TestMode = TESTMODE_FULL;
    ASSERT_EQ(seqstartutil(), 0);
    EXPECT_FALSE(saw("Operator - NOTE!!!"));
    env("TMODE", "m");  // manual adjustment: no warning, report or document
    read_tmode();
    TestMode = TESTMODE_SELECT;
    ASSERT_EQ(seqstartutil(), 0);
    EXPECT_FALSE(saw("Operator - NOTE!!!"));
    g_run.datalog_path = "\\kovmosk\\VDX540\\B012345.DLF";
    EXPECT_EQ(seqendutil(END_PASS), 0);
    EXPECT_FALSE(fs::exists(drives.host("KOVMOSK/rpt/report")));
    unenv("TMODE");
    read_tmode();
}

// The end of a sequence: an empty data-log file is deleted; a report goes to
// a printer named by MOSKPRINTER that is a file; the operator is asked to
// start a printer other than lpt1.
TEST_F(Report, SequenceEnd) {
    drives.write("KOVMOSK/VDX540/B012345.DLF", "");
    g_run.datalog_path = "\\kovmosk\\VDX540\\B012345.DLF";
    ASSERT_EQ(seqendutil(END_PASS), 0);
    EXPECT_FALSE(fs::exists(drives.host("KOVMOSK/VDX540/B012345.DLF")));

    drives.write("KOVMOSK/VDX540/B012345.DLF", run_text("01/03/125 101500", kMixedRun));
    env("MOSKPRINTER", "C:\\KOVMOSK\\RPT\\COPY.TXT");
    ASSERT_EQ(seqendutil(END_PASS), 0) << last_error();
    // MOSKPRINTER is taken in lower case.
    EXPECT_EQ(drives.read("KOVMOSK/rpt/copy.txt"), drives.read("KOVMOSK/rpt/report"));
    EXPECT_TRUE(saw("Press ALT P, then press RETURN to start printer"));
    EXPECT_EQ(printed(), "");

    // lpt1 switched off: the report is not printed, and the run goes on.
    env("MOSKPRINTER", "LPT1");
    env("MOSKPRINTDEV", "OFF");
    plat::printer_close();
    ASSERT_EQ(seqendutil(END_PASS), 0);
    EXPECT_TRUE(saw("REPORT ERROR : LOCAL PRINTER NOT ON LINE"));
    // Another printer device that cannot take the report.
    env("MOSKPRINTER", "lpt2");
    EXPECT_EQ(seqendutil(END_PASS), -1);
    EXPECT_EQ(last_error(), "printfile(): CAN'T OPEN lpt2 FOR WRITE");
}

// The report's "please wait" is gone once the report is made, printed or
// not: a menu without a title of its own (the test-list menu after backing
// up from a run) must not come up under it.
TEST_F(Report, NoWaitTitleIsLeftWhenTheReportIsDone) {
    drives.write("KOVMOSK/VDX540/B012345.DLF", run_text("01/03/125 101500", kMixedRun));
    g_run.datalog_path = "\\kovmosk\\VDX540\\B012345.DLF";
    const auto title = [] { return plat::wk::text_at(6, 1, 78) + plat::wk::text_at(7, 1, 78); };
    struct Printer {
        const char* printer;
        const char* device;
        int16_t result;
    } cases[] = {{"LPT1", "C:\\KOVMOSK\\SPOOL\\LPT1.PRN", 0},
                 {"LPT1", "OFF", 0},  // not on line: a box, and the run goes on
                 {"lpt2", "C:\\KOVMOSK\\SPOOL\\LPT1.PRN", -1}};
    for (const Printer& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + c.device);
        env("MOSKPRINTER", c.printer);
        env("MOSKPRINTDEV", c.device);
        plat::printer_close();
        EXPECT_EQ(seqendutil(END_PASS), c.result) << last_error();
        EXPECT_EQ(title().find_first_not_of(' '), std::string::npos) << title();
    }
}

// MOSKREPORT=SEL, VIEW, FAIL ONLY: the report on the screen a page at a time,
// then printed as the operator asks.
TEST_F(Report, ViewOnTheScreenThenPrint) {
    env("MOSKREPORT", "SEL");
    drives.write("KOVMOSK/VDX540/B012345.DLF", run_text("01/03/125 101500", kMixedRun));
    g_run.datalog_path = "\\kovmosk\\VDX540\\B012345.DLF";
    std::vector<std::string> pages;
    keys().responder = [&](const std::string& screen, plat::ScriptedKeys& k) {
        if (screen.find("Report Generator Selections") != std::string::npos) {
            k.text("5\n");  // VIEW
        } else if (screen.find("PASS ONLY") != std::string::npos &&
                   screen.find("Print Report") == std::string::npos) {
            k.text("2\n");  // ALL
        } else if (screen.find("Press Return to Continue") != std::string::npos) {
            pages.push_back(screen);
            k.add(plat::keys::RETURN);
        } else if (screen.find("Print Report if Desired") != std::string::npos) {
            k.text("4\n");  // PRINT FAIL ONLY
        } else {
            k.add(plat::keys::RETURN);
        }
    };
    ASSERT_EQ(seqendutil(END_FAIL), 0) << last_error();
    ASSERT_EQ(pages.size(), 2u);  // 34 lines: a page of 23 and the rest
    EXPECT_NE(pages[0].find("Press Return to Continue, q to Quit"), std::string::npos);
    EXPECT_NE(pages[0].find("Instrument:"), std::string::npos);
    EXPECT_EQ(pages[1].find("q to Quit"), std::string::npos);
    EXPECT_NE(pages[1].find("Sequence Exit Status:"), std::string::npos);
    // What was printed is the fail-filtered report.
    EXPECT_EQ(count(printed(), "PASSING IN PASSED"), 0u);
    EXPECT_EQ(count(printed(), "FAILING IN FAILED"), 1u);
}

}  // namespace

namespace {

// The unit's end-of-sequence hook makes the report whatever its calibration
// end step did before it (that step fails while the unit's calibration status
// cannot be written).
TEST_F(Report, TheUnitsEndHookMakesTheReportAfterEveryStep) {
    drives.write("KOVMOSK/VDX540/B012345.DLF", run_text("01/03/125 101500", kMixedRun));
    g_run.datalog_path = "\\kovmosk\\VDX540\\B012345.DLF";
    ASSERT_FALSE(fs::exists(drives.host("KOVMOSK/rpt/report")));
    seq_end(END_FAIL);
    EXPECT_NE(drives.read("KOVMOSK/rpt/report").find("FAILING IN FAILED"), std::string::npos);
}

}  // namespace
