// The report generator and the OK-to-ship document: the run that just
// ended is found in its data-log file, formatted, filtered as MOSKREPORT
// asks, and printed or shown; a passed full calibration or verification of
// a well-formed serial number also prints its ship document.
//
//   std::FILE* f = plat::dos_fopen(g_run.datalog_path, "r");
//   dlf::LineReader in(f);
//   LastRun run = findlastseq(in, run_start_time());
//   if (run.rc == 0 && run.found) report_options(in, run.offset);
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "datalog/dlf/dlf_read.h"

// Where the report and the ship document are written.
inline constexpr const char* kReportFile = "/kovmosk/rpt/report";
inline constexpr const char* kShipDocFile = "/kovmosk/rpt/oktoship";

// The Get_dt text taken when the sequence started (seqstartutil).
const std::string& run_start_time();
void set_run_start_time(std::string_view text);

// The run of a data-log file that began at or after `start` (the last such
// run when the clock was ever set back). rc -1 with the reason posted.
struct LastRun {
    int16_t rc = 0;
    bool found = false;
    uint64_t offset = 0;  // of its SQHDR line
};
LastRun findlastseq(dlf::LineReader& in, std::string_view start);

// A serial number the ship document accepts: seven characters, the first one
// of B, J, H (either case), the third not "0", the last six digits.
bool serial_ok(std::string_view serial);
// FULL sequence, passed, of type CAL_PV or PV, with a serial number that
// serial_ok accepts.
bool ship_allowed(int16_t end_code);
int16_t genshipdoc();

// The report options of MOSKREPORT ("OFF", "", "-p", "-f"), or "SEL" for
// the menu.
std::string moskreport_options();
// The options as MOSKREPORT asks (with the menu for SEL), then the report.
int16_t report_options(dlf::LineReader& in, uint64_t offset);
// Writes the report of the run at `offset` to the report file and prints it,
// or shows it ("S" in the options) and offers to print it. "-p": passing
// steps only; "-f": the steps of failed tests only.
int16_t printlastseq(dlf::LineReader& in, std::string_view options, uint64_t offset);

// "03-Jan-2025 10:15:00" of a data-log date-time "01/03/125 101500"; a
// text in another form comes back as it is.
std::string format_dlf_date(std::string_view text);

// The report's formatters: each reads the lines of its record (the reader
// stands after the record's first line) into `out`. 0; -1 with its message
// posted when the record ends before its key; 1 when the file ends first or
// the next record begins (a torn record).
int16_t formatseqhdr(dlf::LineReader& in, std::string& out, std::string* start = nullptr);
int16_t formatseqftr(dlf::LineReader& in, std::string& out);
// Also tells whether the test passed (its footer's status is 1).
int16_t formattesthdr(dlf::LineReader& in, std::string& out, bool* passed);
int16_t formattestftr(dlf::LineReader& in, std::string& out);
int16_t formatsec(dlf::LineReader& in, std::string& out);
// Also tells whether the step passed.
int16_t formatstep(dlf::LineReader& in, std::string& out, bool* passed);

// A line of the ship document: `format` with its "%s" replaced by the text.
// A failed write closes the file (*file becomes null) and posts
// "writeline(): FAILED"; -1.
int16_t writeline(std::FILE*& file, std::string_view format, std::string_view text);

// Shows a text file on the whole screen, a page at a time.
int16_t filetoscreen(const char* path);
// Copies a file to the printer: "lpt1" (or "prn", "lpt2", "lpt3") is the
// station printer, any other name a file. Notes that something was printed.
int16_t printfile(const char* path, const std::string& printer);
// MOSKPRINTER in lower case; "lpt1" when it is not set.
std::string report_printer();
// Whether printfile printed anything since the flag was cleared.
bool report_printed();
void clear_report_printed();
