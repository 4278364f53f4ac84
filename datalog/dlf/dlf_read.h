// Reading data-log files back: their lines, the tag and value of a line, the
// quick scan for a record tag, and whole runs with their tests, steps and
// equipment. It needs nothing but the standard library, so the report
// generator of the station and the dlf program share it.
//
//   std::FILE* f = std::fopen("B012345.DLF", "rb");
//   dlf::LineReader in(f);
//   dlf::LogFile log = dlf::read_log(in);
//   for (const dlf::Run& run : log.runs)
//       if (!run.complete) std::puts(run.problem.c_str());
//
// Lines may end in a line feed, a carriage return and a line feed (files made
// on the old PC), or a carriage return alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dlf {

// The tag and the value of one line. The tag is the first word after blanks
// and tabs; the value is the text between the first double quote and the
// next. A "(" or ")" outside quotes ends the line and gives no value.
struct DlfLine {
    std::string_view tag;
    std::string_view value;
    bool has_value = false;
    bool opens = false;   // "TAG (": a record begins
    bool closes = false;  // ")": the record ends
};
DlfLine parse_dlf_line(std::string_view line);

// Whether a tag is a record tag: five capital letters.
bool is_record_tag(std::string_view tag);

// Lines of an open file, from where the file stands on. A line is handed out
// without its line end and stays valid until the next call.
class LineReader {
public:
    explicit LineReader(std::FILE* file);
    // The next line; false at the end of the file or on a read error.
    bool next(std::string_view& line);
    // The next line whose tag is `tag` (the lines before it are passed over
    // without being parsed); false when there is none.
    bool next_with_tag(std::string_view tag, std::string_view& line);
    // File offset where the line last handed out begins, and where the next begins.
    uint64_t line_start() const { return line_start_; }
    uint64_t offset() const { return base_ + pos_; }
    // 1-based number of the line last handed out; 0 when unknown (after a
    // seek, or after lines passed over by next_with_tag).
    uint64_t line_number() const { return line_no_; }
    // Goes to a file offset (the start of a line). False when the file
    // cannot be positioned.
    bool seek(uint64_t offset, uint64_t line_number = 0);
    bool read_error() const { return error_; }
    bool at_end();

private:
    bool fill();
    bool take_line(size_t end, size_t next, std::string_view& line);

    std::FILE* file_;
    std::vector<char> buf_;
    size_t pos_ = 0;  // always at the start of a line
    size_t len_ = 0;
    uint64_t base_ = 0;  // file offset of buf_[0]
    uint64_t line_start_ = 0;
    uint64_t line_no_ = 0;
    bool counting_ = true;
    bool eof_ = false;
    bool error_ = false;
};

// One "TAG VALUE" line of a record.
struct Field {
    std::string tag;
    std::string value;
};

// A record: its tag, its fields in file order, where it begins, and whether
// its ")" line was read.
struct Record {
    std::string tag;
    std::vector<Field> fields;
    uint64_t line = 0;    // 1-based line of the "TAG (" line
    uint64_t offset = 0;  // file offset of that line
    bool closed = false;
    // The value of the first field with the tag, or nothing.
    std::optional<std::string> get(std::string_view field_tag) const;
    // The value, or an empty text.
    std::string text(std::string_view field_tag) const;
};

// One test of a run: its header, what it logged in order (SEDAT, SPDAT,
// CHDAT and any other record), and its footer when it was written.
struct Test {
    Record header;
    std::vector<Record> items;
    std::optional<Record> footer;
};

// One run: SQHDR ... SQFTR.
struct Run {
    Record header;
    std::vector<Test> tests;
    std::vector<Record> equipment;  // CEDAT
    std::vector<Record> other;      // records of no known place, kept as they came
    std::optional<Record> footer;
    // The file ends inside the run, or the run ends before its footer; the
    // problem says where.
    bool complete = false;
    std::string problem;
    // "run 3 (started 01/03/125 101500)": how messages name the run.
    std::string name(size_t index) const;
};

struct LogFile {
    std::vector<Run> runs;
    // Records before the first run header, or lines that belong to no record.
    std::vector<std::string> notes;
    bool read_error = false;
};

// Reads every run from the reader's position to the end of the file. Torn
// records (a record that ends without its ")" because the next begins or the
// file ends) are kept as far as they go.
LogFile read_log(LineReader& in);

// The run start of a data-log date-time text "mm/dd/yy hhmmss" (years since
// 1900, so 2025 is 125) as numbers that compare as points in time, or
// nothing when the text is not in that form.
struct DateTime {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;  // year since 1900
    bool operator<(const DateTime& o) const;
};
std::optional<DateTime> parse_log_date(std::string_view text);
// "2025-01-03T10:15:00" of a parsed date-time.
std::string iso_date(const DateTime& dt);

// The end status "1:PASS": its code (the number before the first ":"), or
// nothing when the text has none.
std::optional<int> status_code(std::string_view status);

}  // namespace dlf
