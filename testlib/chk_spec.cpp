// checkspec: the verdict, the result line for the data log and the pass/fail
// table line of one evaluated step.
#include "testlib/chk_spec.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/menu.h"
#include "datalog/datalog.h"
#include "executive/os_err.h"
#include "testlib/tmode.h"

namespace {

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(static_cast<size_t>(n));
    return big;
}

const char* units_of(const StepRecord* step) { return step && step->units ? step->units : ""; }

// A text that fills one field of the result line: a ";" in it would end the
// field there and move every later field one place on.
std::string field_text(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == ';') c = ':';
    return s;
}

// The step's limits, which judge it, and the advertised ones a kind C line
// records beside them.
struct Limits {
    double low = 0.0;
    double high = 0.0;
    bool advisory = false;
    double adv_low = 0.0;
    double adv_high = 0.0;
};

Limits limits_of(const StepRecord* step) {
    Limits l;
    if (!step) return l;
    l.low = step->absolute[0];
    l.high = step->absolute[1];
    if (step->adv) {
        l.advisory = true;
        l.adv_low = step->adv->absolute[0];
        l.adv_high = step->adv->absolute[1];
    }
    return l;
}

// Whether the value passes. A value that is not a number passes only where
// nothing is judged: a reading that went wrong must not come out as a pass.
bool passes(int16_t cmp, double v, const Limits& l) {
    const double low = l.low;
    const double high = l.high;
    switch (cmp) {
    case CMP_RECORD: return true;
    case CMP_RANGE: return low <= v && v <= high;
    case CMP_HIGH: return v <= high;
    case CMP_LOW: return v >= low;
    default: return !std::isnan(v) && v != 0.0;
    }
}

}  // namespace

std::string step_line(const StepResult& r, bool* kind_c) {
    const Limits l = limits_of(r.step);
    const int vd = r.value_digits;
    const int ld = r.limit_digits;
    const char pf = r.pf;
    const int n = r.step ? r.step->step_number : 0;
    const std::string unit = field_text(units_of(r.step));
    const std::string description = field_text(r.description);
    const char* u = unit.c_str();
    const char* d = description.c_str();
    const char* c = r.comment.c_str();
    const double v = r.value;
    if (kind_c) *kind_c = l.advisory;
    if (l.advisory) {
        switch (r.cmp_def) {
        case CMP_RANGE:
            return format("%c;%d;%.*lf;%s;%.*lf;;%.*lf;;%s;%.*lf;%.*lf;;%s", pf, n, vd, v, u, ld, l.low,
                          ld, l.high, d, ld, l.adv_low, ld, l.adv_high, c);
        case CMP_HIGH:
            return format("%c;%d;%.*lf;%s;;;%.*lf;;%s;;%.*lf;;%s", pf, n, vd, v, u, ld, l.high, d, ld,
                          l.adv_high, c);
        case CMP_LOW:
            return format("%c;%d;%.*lf;%s;%.*lf;;;;%s;%.*lf;;;%s", pf, n, vd, v, u, ld, l.low, d, ld,
                          l.adv_low, c);
        default: break;
        }
    }
    std::string line;
    switch (r.cmp_def) {
    case CMP_RECORD: line = format("%c;%d;%.*lf;%s;;;;;%s", pf, n, vd, v, u, d); break;
    case CMP_RANGE:
        line = format("%c;%d;%.*lf;%s;%.*lf;;%.*lf;;%s", pf, n, vd, v, u, ld, l.low, ld, l.high, d);
        break;
    case CMP_HIGH: line = format("%c;%d;%.*lf;%s;;;%.*lf;;%s", pf, n, vd, v, u, ld, l.high, d); break;
    case CMP_LOW: line = format("%c;%d;%.*lf;%s;%.*lf;;;;%s", pf, n, vd, v, u, ld, l.low, d); break;
    case CMP_FLAG_HIGH: line = format("%c;%d;;;;;%.*lf;%s;%s", pf, n, ld, l.high, u, d); break;
    case CMP_FLAG_LOW: line = format("%c;%d;;;%.*lf;%s;;;%s", pf, n, ld, l.low, u, d); break;
    case CMP_FLAG: line = format("%c;%d;;;;;;;%s", pf, n, d); break;
    case CMP_FLAG_BOTH:
        line = format("%c;%d;;;%.*lf;%s;%.*lf;%s;%s", pf, n, ld, l.low, u, ld, l.high, u, d);
        break;
    default: return {};
    }
    // A kind C record has twelve fields before its comment: the advisory
    // fields of the kinds that log no value stay empty, so the data log can
    // still split the line.
    if (l.advisory) line += ";;;";
    return line + ";" + r.comment;
}

int16_t pf_line(const StepResult& r) {
    const Limits l = limits_of(r.step);
    const int vd = std::abs(r.value_digits);
    const int ld = std::abs(r.limit_digits);
    const std::string blank = " ";
    auto value = [&] { return format("%7.*lf ", vd, r.value); };
    auto limit = [&](double x) { return format("%7.*lf ", ld, x); };
    std::string lo = blank, mid = blank, hi = blank;
    switch (r.cmp_def) {
    case CMP_RANGE: lo = limit(l.low); mid = value(); hi = limit(l.high); break;
    case CMP_HIGH: mid = value(); hi = limit(l.high); break;
    case CMP_LOW: lo = limit(l.low); mid = value(); break;
    case CMP_FLAG_HIGH: hi = limit(l.high); break;
    case CMP_FLAG_LOW: lo = limit(l.low); break;
    case CMP_FLAG_BOTH: lo = limit(l.low); hi = limit(l.high); break;
    default: break;
    }
    const std::string line = format(" %c  | %-29.29s|%10.10s|%10.10s|%10.10s|%5.5s ", r.pf,
                                    r.description.c_str(), lo.c_str(), mid.c_str(), hi.c_str(),
                                    units_of(r.step));
    if (r.pf == 'F') scroll_lines_highlight(line);
    else scroll_lines(line);
    return 0;
}

int16_t checkspec(StepResult* r) {
    r->pf = 'P';
    if (r->cmp_def < CMP_RECORD || r->cmp_def > CMP_FLAG_BOTH) {
        post_error("TEST ERROR (checkspec) CMP_DEF NOT DEFINED");
        return -1;
    }
    if (!passes(r->cmp_def, r->value, limits_of(r->step))) r->pf = 'F';
    bool kind_c = false;
    const std::string line = step_line(*r, &kind_c);
    if (r->pf == 'F') {
        r->failed = 1;
        ++r->fail_count;
    }
    if (r->pf == 'F' || g_tmode.display_all) {
        step_show(r, " ");
        pf_line(*r);
    }
    if ((kind_c ? Logc(line) : Logd(line)) != 0) return -1;
    const char* stop = nullptr;
    if (g_tmode.single_step) stop = "Stop on Single Step";
    else if (r->pf == 'F' && g_tmode.stop_on_fail) stop = "Stop on Failed Step";
    if (stop) {
        select_inline(stop, Items{"PRESS RETURN KEY TO CONTINUE"}, 0);
        clear_prompt();
    }
    return 0;
}
