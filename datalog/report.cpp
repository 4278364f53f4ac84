// The report of a run: found in the data-log file, formatted record by
// record, filtered, written to the report file and printed or shown.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/menu.h"
#include "datalog/report.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "platform/env.h"

namespace {

constexpr int kReportPageLines = 60;
const std::string kTestRule(79, '=');
const std::string kSequenceRule(79, '-');

bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string::npos; }

// The report file as it is written, with its page counter.
class ReportOut {
public:
    ReportOut(std::FILE* f, bool paged) : file_(f), paged_(paged) {}
    ~ReportOut() {
        if (file_) MOSKCLOSE(file_);
    }
    int16_t put(std::string_view text, int lines) {
        if (!file_) return -1;
        if (writeline(file_, "%s", text) != 0) return -1;
        counter_ += lines;
        if (paged_ && counter_ >= kReportPageLines) {
            if (writeline(file_, "%s", "\f") != 0) return -1;
            counter_ = 0;
        }
        return 0;
    }
    void start_counter(int lines) { counter_ = lines; }
    int16_t close() {
        std::FILE* f = file_;
        file_ = nullptr;
        return f ? static_cast<int16_t>(MOSKCLOSE(f)) : -1;
    }

private:
    std::FILE* file_;
    bool paged_;
    int counter_ = 0;
};

// A test header item: the rule, the test line, the column titles and their rule.
std::string test_header_item(const std::string& test_line) {
    char titles[128];
    std::snprintf(titles, sizeof titles, "%22s %14s %15s %10s %10s  F\n", "Step Description", "Low",
                  "Measured", "High", "Units");
    return kTestRule + "\n" + test_line + titles + "----------------------------- ------------ " +
           "------------ ------------ ------ ---\n";
}

}  // namespace

LastRun findlastseq(dlf::LineReader& in, std::string_view start) {
    LastRun result;
    const auto wanted = dlf::parse_log_date(start);
    std::string_view line;
    while (in.next_with_tag("SQHDR", line)) {
        const uint64_t at = in.line_start();
        // On to the header's start time. A header that ends before it (the
        // next record begins, or the file ends) is a run cut short: passed over.
        while (in.next(line)) {
            const dlf::DlfLine l = dlf::parse_dlf_line(line);
            if (l.opens && dlf::is_record_tag(l.tag)) {
                if (l.tag == "SQHDR") in.seek(in.line_start());
                break;
            }
            if (l.closes) break;
            if (l.tag != "SSSDT") continue;
            if (!l.has_value) {
                post_error("findlastseq(): SSSDT STRING BAD");
                result.rc = -1;
                return result;
            }
            const auto when = dlf::parse_log_date(l.value);
            if (when && (!wanted || !(*when < *wanted))) {
                result.found = true;
                result.offset = at;
            }
            break;
        }
        if (in.read_error()) break;
    }
    if (in.read_error()) {
        post_error("findlastseq(): SSSDT SEARCH FAILED");
        result.rc = -1;
        result.found = false;
    }
    return result;
}

std::string moskreport_options() {
    const auto v = plat::env_get("MOSKREPORT");
    if (!v) return "";
    if (has(*v, "OFF") || has(*v, "off")) return "OFF";
    if (has(*v, "SEL") || has(*v, "sel")) return "SEL";
    if (has(*v, "PASS") || has(*v, "pass")) return "-p";
    if (has(*v, "FAIL") || has(*v, "fail")) return "-f";
    return "";
}

int16_t report_options(dlf::LineReader& in, uint64_t offset) {
    std::string options = moskreport_options();
    if (options == "SEL") {
        show_title("Report Generator Selections");
        static const char* const kChoice[] = {"OFF", "", "-p", "-f"};
        const int16_t c = select_item(
            {"NONE", "PRINT ALL", "PRINT PASS ONLY", "PRINT FAIL ONLY", "VIEW"}, 3);
        if (c >= 0 && c < 4) {
            options = kChoice[c];
        } else {
            static const char* const kView[] = {"OFF", "-S", "-S -p", "-S -f"};
            const int16_t v = select_item({"NONE", "ALL", "PASS ONLY", "FAIL ONLY"}, 3);
            options = kView[v >= 0 && v < 4 ? v : 0];
        }
        clear_title();
    }
    if (options == "OFF") return 0;
    return printlastseq(in, options, offset);
}

int16_t printlastseq(dlf::LineReader& in, std::string_view options, uint64_t offset) {
    if (!in.seek(offset)) {
        post_error("printlastseq(): CAN'T FIND THE RUN IN THE DATA LOG FILE");
        return -1;
    }
    show_title("Generating Report -- Please Wait");
    const bool screen = has(options, "S");
    const bool pass_filter = has(options, "-p");
    const bool fail_filter = !pass_filter && has(options, "-f");
    const bool filtered = pass_filter || fail_filter;

    std::FILE* f = MOSKOPEN(kReportFile, "w");
    if (!f) {
        post_error(std::string("printlastseq(): CAN'T OPEN ") + kReportFile + " FOR WRITE");
        return -1;
    }
    ReportOut out(f, !screen);

    std::string_view line;
    std::string text, start;
    // The run's header line, then its fields.
    if (!in.next(line)) {
        post_error("formatseqhdr(): KEY(S) NOT FOUND");
        return -1;
    }
    if (const int16_t h = formatseqhdr(in, text, &start); h != 0) {
        if (h > 0) post_error("formatseqhdr(): KEY(S) NOT FOUND");
        return -1;
    }
    if (out.put("\n\n" + text, 0) != 0) return -1;
    out.start_counter(5);

    std::string pending_test, pending_section;
    bool test_written = false, test_passed = false, cut_short = true;
    auto cut = [&] {
        // The file ends inside the run (or another run begins): the report
        // says so in place of the sequence footer.
        const std::string note = kSequenceRule + "\n" + "*** The run started " +
                                 format_dlf_date(start) +
                                 " could not be read to its end: the data log stops inside it ***\n";
        return out.put(note, 2);
    };
    while (in.next(line)) {
        const dlf::DlfLine l = dlf::parse_dlf_line(line);
        if (!l.opens || !dlf::is_record_tag(l.tag)) continue;
        int16_t rc = 0;
        if (l.tag == "SPDAT") {
            bool step_passed = true;
            rc = formatstep(in, text, &step_passed);
            if (rc == 0) {
                if (!filtered) {
                    rc = out.put(text, 1);
                } else if ((fail_filter && !test_passed) || (pass_filter && step_passed)) {
                    if (!pending_test.empty()) rc = out.put(test_header_item(pending_test), 5);
                    if (rc == 0 && !pending_test.empty()) test_written = true;
                    pending_test.clear();
                    if (rc == 0 && !pending_section.empty()) rc = out.put(pending_section, 1);
                    pending_section.clear();
                    if (rc == 0) rc = out.put(text, 1);
                }
            }
        } else if (l.tag == "SEDAT") {
            rc = formatsec(in, text);
            if (rc == 0) {
                if (filtered) pending_section = text;
                else rc = out.put(text, 1);
            }
        } else if (l.tag == "TSHDR") {
            rc = formattesthdr(in, text, &test_passed);
            if (rc == 0) {
                pending_section.clear();
                test_written = false;
                if (filtered) pending_test = text;
                else rc = out.put(test_header_item(text), 5);
            }
        } else if (l.tag == "TSFTR") {
            rc = formattestftr(in, text);
            // A test that failed before any step still belongs in the fail
            // report: its exit status is the reason.
            if (rc == 0 && fail_filter && !test_passed && !test_written && !pending_test.empty()) {
                rc = out.put(test_header_item(pending_test), 5);
                test_written = rc == 0;
            }
            if (rc == 0 && (!filtered || test_written)) rc = out.put("\n" + text, 3);
            pending_test.clear();
            pending_section.clear();
            test_written = false;
        } else if (l.tag == "SQFTR") {
            rc = formatseqftr(in, text);
            if (rc == 0) {
                rc = out.put(kSequenceRule + "\n" + text, 2);
                cut_short = false;
            }
            if (rc <= 0) break;
        } else if (l.tag == "SQHDR") {
            break;  // the next run: this one ends without its footer
        }
        if (rc < 0) return -1;
        if (rc > 0) break;  // the file ends inside a record
    }
    if (in.read_error()) {
        post_error("printlastseq(): READ ERROR IN THE DATA LOG FILE");
        return -1;
    }
    if (cut_short && cut() != 0) return -1;
    if (!screen && out.put("\f", 0) != 0) return -1;
    if (out.close() != 0) return -1;

    const std::string printer = report_printer();
    if (!screen) return printfile(kReportFile, printer);

    if (filetoscreen(kReportFile) != 0) return -1;
    show_title("Print Report if Desired");
    const int16_t c = select_item({"DON'T PRINT", "PRINT ALL", "PRINT PASS ONLY", "PRINT FAIL ONLY"}, 0);
    clear_title();
    static const char* const kPrint[] = {"", "", "-p", "-f"};
    if (c <= 0 || c > 3) return 0;
    return printlastseq(in, kPrint[c], offset);
}
