// The data log's own state and the pieces its modules share: the record
// writer, the field lines, and the printed log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "executive/globals.h"
#include "platform/record_file.h"

// One instance for the program run.
struct LogState {
    plat::RecordFile file;     // the open data-log file
    int16_t header_written = 0;  // the sequence header of this run is in the file
    int16_t test_open = 0;       // a test header was logged and its footer not yet
    int16_t record_open = 0;     // the last record can still take a line before its ")"
    int16_t header_last = 0;     // that record is the test header (it takes the TTSBL line)
    std::string pending_start;   // start date-time until the sequence header is written
    std::string path;            // of the open file (also in RunInfo)

    // The printed log.
    int16_t printed_seq_header = 0;
    int16_t printed_test_header = 0;
    int16_t page_lines = 0;         // lines on the printer's current page
    bool page_seq_header_only = false;  // the page holds the sequence header and nothing after it
    std::string print_seq_header;   // prepared by logsh
    std::string print_test_header;  // prepared by logth
    std::string test_name;
    bool printed_anything = false;  // a print job is under way
};
LogState& log_state();
// Back to the state of a fresh program run (the file closed as it stands).
void log_reset();

// The closing line of every record but SQHDR and SQFTR.
inline constexpr std::string_view kRecordClose = "   )\n";
inline constexpr int kFieldIndent = 6;  // fields of test-level records
inline constexpr int kRunFieldIndent = 3;  // fields of SQHDR and SQFTR

// A field of a step or characterization string: its tag, its longest value
// and the message when it is longer.
struct FieldLimit {
    const char* tag;
    size_t longest;
    const char* too_long;
};

// A field line: `indent` blanks, the tag, a blank and the value in double
// quotes. The value is cut to `limit` characters (0: no limit); a double
// quote or a control character in it (which would tear the record) is
// replaced by a single quote or a blank, and the replacement is noted.
void add_field(std::string& text, int indent, std::string_view tag, std::string_view value,
               size_t limit = 0);
// The same, left out when the value is empty.
void add_field_if(std::string& text, int indent, std::string_view tag, std::string_view value,
                  size_t limit = 0);
// Shows what add_field replaced since the last call, once per record.
void report_mended_values();
// Forgets it: the text that held the values is not written (the log is off).
void forget_mended_values();

// Appends a whole record in a critical section. A failure posts
// "LOG ERROR-> CAN'T WRITE TO DATA LOG FILE", shows it (system_error) and
// gives -1; the file keeps only whole records.
int16_t write_record(std::string_view text);
// Writes a line into the open record, before its closing line.
int16_t write_into_open_record(std::string_view line);
// Forces the file to the disk (end of a test or a sequence); as write_record
// on failure.
int16_t force_log();
// Closes the file in a critical section; published path kept.
int16_t close_log();

// Writes the sequence header of this run when it is still pending.
int16_t write_sh();

// The printed log (the printing parts of logsh, logth, logtf and logdata).
void prepare_print_seq_header();
void prepare_print_test_header(std::string_view test_name);
int16_t print_moskhardcopy(std::string_view step_data);
void print_test_footer(int16_t end_code);
// The end of a sequence for the printer: the job is handed on.
void end_print_job();
