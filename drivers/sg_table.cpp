// Level-correction tables of the leveled sine generators: reader, frequency
// plan and correction factor.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/sg_table.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "datalog/datalog.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "instruments/drvr_util.h"
#include "platform/brk.h"

namespace sgtable {

const Segment kPlan[12] = {
    {0.1, 1.0, 0.1},          {1.0, 10.0, 1.0},         {10.0, 89.99999, 10.0},
    {90.0, 244.99999, 10.0},  {245.0, 319.99999, 10.0}, {320.0, 364.99999, 10.0},
    {365.0, 444.99999, 10.0}, {445.0, 511.99999, 10.0}, {512.0, 639.99999, 10.0},
    {640.0, 729.99999, 10.0}, {730.0, 889.99999, 10.0}, {890.0, 1000.0, 10.0},
};

namespace {

constexpr int SEGMENTS = 12;
constexpr double TOP_DBM = 16.5;      // column 0
constexpr double FIRST_DBM = 13.0;    // column 1
constexpr double COLUMN_STEP = 5.0;
constexpr double LOWEST_DBM = -37.0;  // column 11
constexpr double PLAN_LOW = 0.1;
constexpr double PLAN_HIGH = 1000.0;

// Whole steps of a segment, as the row-number rule counts them.
int whole_steps(const Segment& s) { return static_cast<int>(std::floor((s.end - s.start) / s.step)); }

// Row of the start of segment i.
int segment_row(int i) {
    int row = 0;
    for (int k = 0; k < i; ++k) {
        row += whole_steps(kPlan[k]) + 1;
        if (kPlan[k + 1].start != kPlan[k].end) row += 2;
    }
    return row;
}

int post(const char* format, ...) __attribute__((format(printf, 1, 2)));
int post(const char* format, ...) {
    char text[160];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    post_error(text);
    return -1;
}

int not_complete() {
    post_error("DRIVER ERROR-> SG TABLE IS NOT COMPLETE");
    return -1;
}

// ---- scanning the header lines, as a scanf format would ----

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void skip_space(std::string_view s, size_t& i) {
    while (i < s.size() && is_space(s[i])) ++i;
}

bool literal(std::string_view s, size_t& i, std::string_view lit) {
    if (s.substr(i, lit.size()) != lit) return false;
    i += lit.size();
    return true;
}

// A decimal whole number (leading blanks skipped, optional sign) that fits
// an int.
bool whole_number(std::string_view s, size_t& i, int* value) {
    skip_space(s, i);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const size_t first = i;
    long long v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i++] - '0');
        if (v > 2147483647LL) return false;
    }
    if (i == first) return false;
    *value = static_cast<int>(negative ? -v : v);
    return true;
}

// A word of characters other than blanks (leading blanks skipped).
bool word(std::string_view s, size_t& i, std::string* out) {
    skip_space(s, i);
    const size_t first = i;
    while (i < s.size() && !is_space(s[i])) ++i;
    if (i == first) return false;
    out->assign(s.substr(first, i - first));
    return true;
}

// "<prefix> %d.%d": a revision pair after a literal prefix.
bool revision_pair(std::string_view line, std::string_view prefix, int* pair) {
    size_t i = 0;
    if (!literal(line, i, prefix) || !whole_number(line, i, &pair[0]) || !literal(line, i, ".")) return false;
    return whole_number(line, i, &pair[1]);
}

// A date word may carry neither a field separator of the data log nor a
// character that is not printable: it goes into the characterization record.
bool printable_word(const std::string& w) {
    for (char c : w)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e || c == ';' || c == '"')
            return false;
    return true;
}

// ---- the rows ----

bool number_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '/'; }

// The twelve factors of a row line. 1: a full row, 0: the line is not
// complete (too few or too many numbers), -1: refused (posted).
int parse_row(std::string_view line, int line_no, double* out) {
    size_t i = 0;
    int count = 0;
    skip_space(line, i);
    while (i < line.size()) {
        const size_t first = i;
        while (i < line.size() && number_char(line[i])) ++i;
        const std::string_view run = line.substr(first, i - first);
        const std::string shown(line.substr(first, std::min<size_t>(std::max<size_t>(run.size(), 1), 12)));
        // A number is digits with at most one point: a sign, a letter, a
        // "/" or an empty field between two commas is no factor.
        size_t points = 0, digits = 0;
        for (char c : run) {
            if (c == '.') ++points;
            if (c >= '0' && c <= '9') ++digits;
        }
        if (run.empty() || digits == 0 || points > 1 || digits + points != run.size())
            return post("DRIVER ERROR-> SG TABLE LINE %d: BAD NUMBER <%s>", line_no, shown.c_str());
        if (run.size() > NUMBER_MAX)
            return post("DRIVER ERROR-> SG TABLE LINE %d: NUMBER <%s> TOO LONG", line_no, shown.c_str());
        const double v = std::strtod(std::string(run).c_str(), nullptr);
        if (!(v >= FACTOR_MIN && v <= FACTOR_MAX))
            return post("DRIVER ERROR-> SG TABLE LINE %d: FACTOR %s OUT OF RANGE", line_no, shown.c_str());
        if (count == COLUMNS) return 0;  // more than twelve numbers
        out[count++] = v;
        // One separator (blank, tab or comma) ends the number; blanks after
        // it are skipped.
        if (i < line.size()) {
            const char sep = line[i];
            if (sep != ' ' && sep != '\t' && sep != ',') {
                const std::string bad(line.substr(first, std::min<size_t>(i - first + 1, 12)));
                return post("DRIVER ERROR-> SG TABLE LINE %d: BAD NUMBER <%s>", line_no, bad.c_str());
            }
            ++i;
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (sep == ',' && i == line.size())
                return post("DRIVER ERROR-> SG TABLE LINE %d: BAD NUMBER <,>", line_no);
        }
    }
    return count == COLUMNS ? 1 : 0;
}

bool blank(std::string_view line) {
    for (char c : line)
        if (!is_space(c)) return false;
    return true;
}

}  // namespace

double column_dbm(int k) { return k == 0 ? TOP_DBM : FIRST_DBM - COLUMN_STEP * (k - 1); }

bool plan_rows(double f, int* r, double* f0, double* f1) {
    if (!(f >= PLAN_LOW && f <= PLAN_HIGH)) return false;
    int seg = 0;
    while (seg < SEGMENTS - 1 && kPlan[seg].end < f) ++seg;
    const Segment& s = kPlan[seg];
    int row = segment_row(seg);
    // Row points are start + n * step, the last one clipped to the end.
    int n = 0;
    double lower = s.start;
    double upper = std::min(s.start + s.step, s.end);
    while (f > upper && upper < s.end) {
        ++n;
        ++row;
        lower = upper;
        upper = std::min(s.start + (n + 1) * s.step, s.end);
    }
    *r = row;
    *f0 = lower;
    *f1 = upper;
    return true;
}

double row_frequency(int row) {
    for (int seg = SEGMENTS - 1; seg >= 0; --seg) {
        const int first = segment_row(seg);
        if (row < first) continue;
        const Segment& s = kPlan[seg];
        const int n = row - first;
        const int steps = whole_steps(s);
        if (n <= steps) return std::min(s.start + n * s.step, s.end);
        return s.end;  // the clipped end point and the spare row after it
    }
    return kPlan[0].start;
}

int parse_sg_table(std::string_view text, SgTable* table) {
    *table = SgTable{};
    std::vector<std::string_view> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        pos = end + 1;
    }
    auto fail = [&](int result) {
        *table = SgTable{};
        return result;
    };

    constexpr int HEADER_LINES = 8;
    if (lines.size() < HEADER_LINES) return fail(not_complete());
    for (int n = 0; n < HEADER_LINES; ++n)
        if (lines[n].size() > HEADER_LINE_MAX)
            return fail(post("DRIVER ERROR-> SG TABLE LINE %d IS TOO LONG", n + 1));

    SgTable t;
    size_t i = 0;
    std::string date, due;
    int attenuation = 0;
    if (!revision_pair(lines[2], "\"$Revision:", t.revision) ||
        !revision_pair(lines[3], "g_config_ver:", t.inventory_revision))
        return fail(not_complete());
    i = 0;
    if (!literal(lines[4], i, "Date:") || !word(lines[4], i, &date)) return fail(not_complete());
    i = 0;
    if (!literal(lines[5], i, "Due_date:") || !word(lines[5], i, &due)) return fail(not_complete());
    i = 0;
    if (!literal(lines[6], i, "Attenuation") || (skip_space(lines[6], i), !literal(lines[6], i, "=")) ||
        !whole_number(lines[6], i, &attenuation))
        return fail(not_complete());
    if (!printable_word(date)) return fail(post("DRIVER ERROR-> SG TABLE LINE 5: BAD DATE"));
    if (!printable_word(due)) return fail(post("DRIVER ERROR-> SG TABLE LINE 6: BAD DATE"));
    // The factor divides levels and is kept in 16 bits.
    if (attenuation < 1 || attenuation > 32767)
        return fail(post("DRIVER ERROR-> SG TABLE ATTENUATION %d IS NOT VALID", attenuation));

    int rows = 0;
    size_t n = HEADER_LINES;
    for (; n < lines.size(); ++n) {
        const std::string_view line = lines[n];
        const int line_no = static_cast<int>(n) + 1;
        if (rows >= MIN_ROWS && blank(line)) break;  // the rows are over
        if (line.size() > ROW_LINE_MAX) return fail(post("DRIVER ERROR-> SG TABLE LINE %d IS TOO LONG", line_no));
        if (rows == MAX_ROWS) return fail(post("DRIVER ERROR-> SG TABLE HAS MORE THAN %d ROWS", MAX_ROWS));
        const int got = parse_row(line, line_no, t.factor[rows]);
        if (got < 0) return fail(-1);
        if (got == 0) return fail(not_complete());
        ++rows;
    }
    if (rows < MIN_ROWS) return fail(not_complete());
    for (; n < lines.size(); ++n)
        if (!blank(lines[n]))
            return fail(post("DRIVER ERROR-> SG TABLE LINE %d FOLLOWS THE ROWS' END", static_cast<int>(n) + 1));

    t.rows = rows;
    t.date = date;
    t.due_date = due;
    t.attenuation = attenuation;
    *table = t;
    return attenuation;
}

int load_sg_table(int unit, SgTable* table, std::string* opened_path) {
    *table = SgTable{};
    char name[32];
    std::snprintf(name, sizeof name, "sg%d.tbl", unit);
    std::string path;
    std::string text;
    bool too_large = false;
    {
        plat::CriticalGuard guard;
        std::FILE* f = open_search(name, nullptr, nullptr, &path, "rb");
        if (!f) {
            post_error("DRIVER ERROR-> SG TABLE DOES NOT EXISTS");
            return -1;
        }
        char buf[4096];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
            text.append(buf, got);
            if (text.size() > FILE_MAX) {
                too_large = true;
                break;
            }
        }
        std::fclose(f);
    }
    if (opened_path) *opened_path = path;
    if (too_large) return post("DRIVER ERROR-> SG TABLE %s IS TOO LARGE", name);
    const int attenuation = parse_sg_table(text, table);
    if (attenuation < 0) return -1;

    char record[400];
    std::snprintf(record, sizeof record, "%s;%s;%d.%d;%s;%d.%d;%s", table->date.c_str(), table->due_date.c_str(),
                  table->inventory_revision[0], table->inventory_revision[1],
                  g_run.info[INFO_INVENTORY_PATH].c_str(), table->revision[0], table->revision[1], path.c_str());
    if (Log_char_data(record) != 0) {
        *table = SgTable{};
        return -1;
    }
    return attenuation;
}

double sg_correction(const SgTable& table, double f, double vpp, int attenuation) {
    if (attenuation < 1 || !(vpp > 0)) return 0.0;
    const double g = vpp_to_dbm(attenuation * vpp);
    if (f > PLAN_HIGH || f < PLAN_LOW || g > TOP_DBM || g < LOWEST_DBM) return 0.0;
    int r;
    double f0, f1;
    if (!plan_rows(f, &r, &f0, &f1) || r + 1 >= table.rows) return 0.0;

    int k = 1;
    double hi = TOP_DBM, lo = FIRST_DBM;
    while (g < lo) {
        hi = lo;
        lo -= COLUMN_STEP;
        ++k;
    }
    const double vl = dbm_to_vpp(lo) / attenuation;
    const double vh = dbm_to_vpp(hi) / attenuation;
    const double x = (f - f0) / (f1 - f0);
    const double a = table.factor[r][k - 1] + (table.factor[r + 1][k - 1] - table.factor[r][k - 1]) * x;
    const double b = table.factor[r][k] + (table.factor[r + 1][k] - table.factor[r][k]) * x;
    return b + (a - b) * (vpp - vl) / (vh - vl);
}

}  // namespace sgtable
