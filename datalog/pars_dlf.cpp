// The report's reading of a data-log run: the formatters of its records and
// the date-times of the report.
#include <cstdio>
#include <string>

#include "datalog/report.h"
#include "executive/os_err.h"

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The text after the first ":" of an end status (all of it when there is none).
std::string after_colon(const std::string& status) {
    const size_t colon = status.find(':');
    return colon == std::string::npos ? status : status.substr(colon + 1);
}

std::string format(const char* fmt, auto... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    std::snprintf(s.data(), s.size() + 1, fmt, args...);
    return s;
}

// Reads the lines of the record the reader stands in, keeping the values of
// `keys` (each found at most once, in any order) until the line of `last`.
// 0 with every value found so far, -1 when the record's ")" comes first, 1
// when the file ends first or a new record begins (the record was torn by a
// program that was killed while writing it: the run ends there).
template <size_t N>
int16_t read_keys(dlf::LineReader& in, const std::string_view (&keys)[N], std::string_view last,
                  std::string (&values)[N], std::string& last_value) {
    std::string_view line;
    while (in.next(line)) {
        const dlf::DlfLine l = dlf::parse_dlf_line(line);
        if (l.closes) return -1;
        if (l.opens && dlf::is_record_tag(l.tag)) return 1;
        if (!l.has_value) continue;
        if (l.tag == last) {
            last_value = std::string(l.value);
            return 0;
        }
        for (size_t i = 0; i < N; ++i)
            if (l.tag == keys[i]) values[i] = std::string(l.value);
    }
    return 1;
}

int16_t failed(int16_t rc, const char* message) {
    if (rc < 0) post_error(message);
    return rc;
}

}  // namespace

std::string format_dlf_date(std::string_view text) {
    const auto d = dlf::parse_log_date(text);
    const size_t blank = text.find(' ');
    if (!d || blank == std::string_view::npos) return std::string(text);
    std::string_view time = text.substr(blank + 1);
    while (!time.empty() && time.front() == ' ') time.remove_prefix(1);
    return format("%02d-%s-%d %c%c:%c%c:%c%c", d->day, kMonths[d->month - 1], d->year + 1900,
                  time[0], time[1], time[2], time[3], time[4], time[5]);
}

int16_t formatseqhdr(dlf::LineReader& in, std::string& out, std::string* start_text) {
    static constexpr std::string_view keys[] = {"SINNM", "SSPTY", "SSRLN", "SSTSN", "SUSER"};
    std::string v[5], start;
    const int16_t rc = read_keys(in, keys, "SSSDT", v, start);
    if (rc != 0) return failed(rc, "formatseqhdr(): KEY(S) NOT FOUND");
    if (start_text) *start_text = start;
    out = format("Instrument:\t%s\t\tSequence Type:\t %s\nSerial Number:\t%s\t\tStart Date/Time: "
                 "%s\nUser/Station:\t%s/%s\n",
                 v[0].c_str(), v[1].c_str(), v[2].c_str(), format_dlf_date(start).c_str(),
                 v[4].c_str(), v[3].c_str());
    return 0;
}

int16_t formatseqftr(dlf::LineReader& in, std::string& out) {
    static constexpr std::string_view keys[] = {"SSQES"};
    std::string v[1], end;
    const int16_t rc = read_keys(in, keys, "SSEDT", v, end);
    if (rc != 0) return failed(rc, "formatseqftr(): KEY NOT FOUND");
    out = format("Sequence Exit Status:  %s", after_colon(v[0]).c_str());
    out = format("%s    End Date/Time:  %s\n", out.c_str(), format_dlf_date(end).c_str());
    return 0;
}

int16_t formattesthdr(dlf::LineReader& in, std::string& out, bool* passed) {
    static constexpr std::string_view keys[] = {"TTSNM"};
    std::string v[1], name;
    const int16_t rc = read_keys(in, keys, "TTSNM", v, name);
    if (rc != 0) return failed(rc, "formattesthdr(): TTSNM KEY NOT FOUND");
    out = format("  Test Name:  %s\n", name.c_str());
    // The test's own footer says whether it passed; the reader comes back.
    const uint64_t back = in.offset();
    const uint64_t line_no = in.line_number();
    *passed = false;
    std::string_view line;
    while (in.next(line)) {
        const dlf::DlfLine l = dlf::parse_dlf_line(line);
        if (l.opens && (l.tag == "TSHDR" || l.tag == "SQHDR" || l.tag == "SQFTR")) break;
        if (l.tag == "TTSES" && l.has_value) {
            // Status 1 is a pass; an error text that holds "PASS" is not.
            *passed = dlf::status_code(l.value) == 1;
            break;
        }
    }
    in.seek(back, line_no ? line_no + 1 : 0);
    return 0;
}

int16_t formattestftr(dlf::LineReader& in, std::string& out) {
    static constexpr std::string_view keys[] = {"TTSES"};
    std::string v[1], status;
    const int16_t rc = read_keys(in, keys, "TTSES", v, status);
    if (rc != 0) return failed(rc, "formattestftr(): TTSES KEY NOT FOUND");
    out = format("\tTest Exit Status:  %s\n\n", after_colon(status).c_str());
    return 0;
}

int16_t formatsec(dlf::LineReader& in, std::string& out) {
    static constexpr std::string_view keys[] = {"ESSBL"};
    std::string v[1], label;
    const int16_t rc = read_keys(in, keys, "ESSBL", v, label);
    if (rc != 0) return failed(rc, "formatsec(): ESSBL KEY NOT FOUND");
    out = format("   SECTION:  %s\n", label.c_str());
    return 0;
}

int16_t formatstep(dlf::LineReader& in, std::string& out, bool* passed) {
    static constexpr std::string_view keys[] = {"PSPTY", "PRSLT", "PMSVL",
                                                "PMSVU", "PLWSV", "PHISV"};
    std::string v[6], description;
    const int16_t rc = read_keys(in, keys, "PSTPD", v, description);
    if (rc != 0) return failed(rc, "formatstep(): KEY(S) NOT FOUND");
    *passed = v[1] != "F";
    out = format("%-29.29s %12.12s %12.12s %12.12s %6.6s %s\n", description.c_str(), v[4].c_str(),
                 v[2].c_str(), v[5].c_str(), v[3].c_str(), *passed ? "   " : "***");
    if (description.size() >= 30)
        out += format("%-29.29s\n", description.substr(29).c_str());
    return 0;
}
