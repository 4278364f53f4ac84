#include "datalog/dlf/dlf_read.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace dlf {

namespace {

constexpr size_t kBlock = 256 * 1024;
constexpr size_t kMaxNotes = 100;

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

DlfLine parse_dlf_line(std::string_view line) {
    DlfLine out;
    size_t i = 0;
    while (i < line.size() && blank(line[i])) ++i;
    if (i < line.size() && line[i] == ')') {
        out.closes = true;
        return out;
    }
    const size_t tag_start = i;
    while (i < line.size() && !blank(line[i]) && line[i] != '"' && line[i] != '(' &&
           line[i] != ')')
        ++i;
    out.tag = line.substr(tag_start, i - tag_start);
    for (; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '(') {
            out.opens = true;
            return out;
        }
        if (c == ')') {
            out.closes = true;
            return out;
        }
        if (c == '"') {
            const size_t end = line.find('"', i + 1);
            out.value = end == std::string_view::npos ? line.substr(i + 1)
                                                      : line.substr(i + 1, end - i - 1);
            out.has_value = true;
            return out;
        }
    }
    return out;
}

bool is_record_tag(std::string_view tag) {
    if (tag.size() != 5) return false;
    for (char c : tag)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

// ---- LineReader ----

LineReader::LineReader(std::FILE* file) : file_(file), buf_(kBlock) {
    if (file_) {
        const long at = std::ftell(file_);
        base_ = at > 0 ? static_cast<uint64_t>(at) : 0;
        if (base_ != 0) counting_ = false;
    } else {
        eof_ = true;
    }
}

bool LineReader::fill() {
    if (eof_ || !file_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
        base_ += pos_;
        len_ -= pos_;
        pos_ = 0;
    }
    if (len_ == buf_.size()) buf_.resize(buf_.size() * 2);  // a line longer than the buffer
    const size_t n = std::fread(buf_.data() + len_, 1, buf_.size() - len_, file_);
    len_ += n;
    if (n == 0) {
        eof_ = true;
        if (std::ferror(file_)) error_ = true;
        return false;
    }
    return true;
}

bool LineReader::take_line(size_t end, size_t next, std::string_view& line) {
    line_start_ = base_ + pos_;
    line = std::string_view(buf_.data() + pos_, end - pos_);
    pos_ = next;
    if (counting_) ++line_no_;
    return true;
}

bool LineReader::next(std::string_view& line) {
    for (;;) {
        const char* s = buf_.data() + pos_;
        const size_t avail = len_ - pos_;
        const char* nl = avail ? static_cast<const char*>(std::memchr(s, '\n', avail)) : nullptr;
        const size_t limit = nl ? static_cast<size_t>(nl - s) : avail;
        const char* cr = limit ? static_cast<const char*>(std::memchr(s, '\r', limit)) : nullptr;
        if (cr) {
            const size_t e = static_cast<size_t>(cr - s);
            if (e + 1 < avail) return take_line(pos_ + e, pos_ + e + 1 + (s[e + 1] == '\n'), line);
            if (eof_) return take_line(pos_ + e, pos_ + e + 1, line);
            // A carriage return at the end of what is read: a line feed may follow.
        } else if (nl) {
            return take_line(pos_ + limit, pos_ + limit + 1, line);
        } else if (eof_) {
            if (avail == 0) return false;
            return take_line(len_, len_, line);
        }
        if (!fill() && !eof_) return false;
    }
}

bool LineReader::next_with_tag(std::string_view tag, std::string_view& line) {
    counting_ = false;
    line_no_ = 0;
    if (tag.empty()) return next(line);
    for (;;) {
        size_t from = pos_;
        while (from < len_) {
            const void* hit = ::memmem(buf_.data() + from, len_ - from, tag.data(), tag.size());
            if (!hit) break;
            const size_t h = static_cast<size_t>(static_cast<const char*>(hit) - buf_.data());
            size_t b = h;
            while (b > pos_ && blank(buf_[b - 1])) --b;
            const bool line_start = b == pos_ || buf_[b - 1] == '\n' || buf_[b - 1] == '\r';
            const size_t a = h + tag.size();
            if (a >= len_ && !eof_) break;  // what follows the tag is not read yet
            const bool tag_end = a >= len_ || blank(buf_[a]) || buf_[a] == '(' || buf_[a] == '"' ||
                                 buf_[a] == '\r' || buf_[a] == '\n';
            if (line_start && tag_end) {
                pos_ = b;
                return next(line);
            }
            from = h + 1;
        }
        // Keep the last line that may not be whole; pass over the rest.
        size_t keep = len_;
        while (keep > pos_ && buf_[keep - 1] != '\n' && buf_[keep - 1] != '\r') --keep;
        if (eof_) {
            pos_ = len_;
            return false;
        }
        pos_ = keep;
        if (!fill() && !eof_) return false;
    }
}

bool LineReader::seek(uint64_t offset, uint64_t line_number) {
    if (!file_) return false;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        error_ = true;
        return false;
    }
    base_ = offset;
    pos_ = len_ = 0;
    eof_ = false;
    error_ = false;
    counting_ = line_number != 0;
    line_no_ = line_number ? line_number - 1 : 0;
    return true;
}

bool LineReader::at_end() {
    while (pos_ == len_) {
        if (eof_ || !fill()) return pos_ == len_;
    }
    return false;
}

// ---- Records and runs ----

std::optional<std::string> Record::get(std::string_view field_tag) const {
    for (const Field& f : fields)
        if (f.tag == field_tag) return f.value;
    return std::nullopt;
}

std::string Record::text(std::string_view field_tag) const {
    auto v = get(field_tag);
    return v ? *v : std::string();
}

std::string Run::name(size_t index) const {
    std::string s = "run " + std::to_string(index);
    if (auto start = header.get("SSSDT")) s += " (started " + *start + ")";
    else if (header.line) s += " (line " + std::to_string(header.line) + ")";
    return s;
}

namespace {

std::string where(const Record& r) {
    return r.line ? "line " + std::to_string(r.line) : "offset " + std::to_string(r.offset);
}

class Builder {
public:
    explicit Builder(LogFile& out) : out_(out) {}

    void line(std::string_view text, uint64_t line_no, uint64_t offset) {
        const DlfLine l = parse_dlf_line(text);
        if (l.opens && is_record_tag(l.tag)) {
            finish_record();
            cur_ = Record{};
            cur_->tag = std::string(l.tag);
            cur_->line = line_no;
            cur_->offset = offset;
            return;
        }
        if (l.closes && l.tag.empty()) {
            if (cur_) {
                cur_->closed = true;
                finish_record();
            } else {
                note("a \")\" outside a record", line_no, offset);
            }
            return;
        }
        if (l.has_value && !l.tag.empty()) {
            Field f{std::string(l.tag), std::string(l.value)};
            if (cur_) cur_->fields.push_back(std::move(f));
            else attach_loose(std::move(f), line_no, offset);
            return;
        }
        if (text.find_first_not_of(" \t") == std::string_view::npos) return;
        note("a line that is no part of a record", line_no, offset);
    }

    void end() {
        finish_record();
        if (run_) {
            if (run_->problem.empty())
                run_->problem = torn_.empty() ? std::string("the file ends before its sequence footer")
                                              : "the file ends inside it: " + torn_;
            finish_run();
        }
    }

private:
    void note(const std::string& what, uint64_t line_no, uint64_t offset) {
        if (out_.notes.size() >= kMaxNotes) return;
        out_.notes.push_back((line_no ? "line " + std::to_string(line_no)
                                      : "offset " + std::to_string(offset)) +
                             ": " + what);
    }

    // A field after its record was closed (a test-block line that came after
    // the test header's last line) belongs to the record before it.
    void attach_loose(Field f, uint64_t line_no, uint64_t offset) {
        if (f.tag == "TTSBL" && run_ && !run_->tests.empty() && !run_->tests.back().footer) {
            run_->tests.back().header.fields.push_back(std::move(f));
        } else if (last_) {
            last_->fields.push_back(std::move(f));
        } else {
            note("a field outside any record", line_no, offset);
        }
    }

    bool test_open() const { return run_ && !run_->tests.empty() && !run_->tests.back().footer; }

    void finish_record() {
        if (!cur_) return;
        Record r = std::move(*cur_);
        cur_.reset();
        last_ = nullptr;
        if (!r.closed && run_ && torn_.empty() && r.tag != "SQHDR")
            torn_ = "its " + r.tag + " record at " + where(r) + " ends without its \")\"";
        if (r.tag == "SQHDR") {
            if (run_) {
                if (run_->problem.empty())
                    run_->problem = (torn_.empty() ? std::string("it ends before its sequence footer")
                                                   : torn_) +
                                    "; a new run begins at " + where(r);
                finish_run();
            }
            run_ = Run{};
            run_->header = std::move(r);
            if (!run_->header.closed)
                torn_ = "its SQHDR record at " + where(run_->header) + " ends without its \")\"";
            last_ = &run_->header;
            return;
        }
        if (!run_) {
            note("a " + r.tag + " record outside any run", r.line, r.offset);
            return;
        }
        if (r.tag == "SQFTR") {
            run_->footer = std::move(r);
            run_->complete = run_->footer->closed && torn_.empty();
            if (!run_->footer->closed) torn_ = "its sequence footer ends without its \")\"";
            if (!torn_.empty() && run_->problem.empty()) run_->problem = torn_;
            finish_run();
            return;
        }
        if (r.tag == "TSHDR") {
            run_->tests.push_back(Test{});
            run_->tests.back().header = std::move(r);
            last_ = &run_->tests.back().header;
        } else if (r.tag == "TSFTR" && test_open()) {
            run_->tests.back().footer = std::move(r);
            last_ = &*run_->tests.back().footer;
        } else if (r.tag == "CEDAT") {
            run_->equipment.push_back(std::move(r));
            last_ = &run_->equipment.back();
        } else if (test_open()) {
            run_->tests.back().items.push_back(std::move(r));
            last_ = &run_->tests.back().items.back();
        } else {
            run_->other.push_back(std::move(r));
            last_ = &run_->other.back();
        }
    }

    void finish_run() {
        if (!torn_.empty() && run_->problem.empty()) run_->problem = torn_;
        if (!run_->problem.empty()) run_->complete = false;
        out_.runs.push_back(std::move(*run_));
        run_.reset();
        last_ = nullptr;
        torn_.clear();
    }

    LogFile& out_;
    std::optional<Run> run_;
    std::optional<Record> cur_;
    Record* last_ = nullptr;
    std::string torn_;  // the first torn record of the run, if any
};

}  // namespace

LogFile read_log(LineReader& in) {
    LogFile out;
    Builder b(out);
    std::string_view line;
    while (in.next(line)) b.line(line, in.line_number(), in.line_start());
    out.read_error = in.read_error();
    b.end();
    return out;
}

// ---- Dates and codes ----

bool DateTime::operator<(const DateTime& o) const {
    const int a[] = {year, month, day, hour, minute, second};
    const int b[] = {o.year, o.month, o.day, o.hour, o.minute, o.second};
    return std::lexicographical_compare(a, a + 6, b, b + 6);
}

std::optional<DateTime> parse_log_date(std::string_view t) {
    size_t i = 0;
    auto number = [&](size_t min_digits, size_t max_digits, int& v) {
        size_t n = 0;
        v = 0;
        while (i < t.size() && n < max_digits && std::isdigit(static_cast<unsigned char>(t[i]))) {
            v = v * 10 + (t[i] - '0');
            ++i;
            ++n;
        }
        return n >= min_digits;
    };
    auto expect = [&](char c) {
        if (i < t.size() && t[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    DateTime d;
    while (i < t.size() && blank(t[i])) ++i;
    if (!number(1, 2, d.month) || !expect('/') || !number(1, 2, d.day) || !expect('/') ||
        !number(1, 4, d.year) || !expect(' '))
        return std::nullopt;
    while (i < t.size() && t[i] == ' ') ++i;
    if (!number(2, 2, d.hour) || !number(2, 2, d.minute) || !number(2, 2, d.second))
        return std::nullopt;
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
        d.second > 60)
        return std::nullopt;
    return d;
}

std::string iso_date(const DateTime& d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year + 1900, d.month, d.day,
                  d.hour, d.minute, d.second);
    return buf;
}

std::optional<int> status_code(std::string_view status) {
    const size_t colon = status.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 4) return std::nullopt;
    int v = 0;
    for (size_t i = 0; i < colon; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(status[i]))) return std::nullopt;
        v = v * 10 + (status[i] - '0');
    }
    return v;
}

}  // namespace dlf
