// An HTML report of data-log runs: one page, no scripts, nothing fetched.
// Every test shows its steps in a table and, for the steps with both
// limits, where each measured value lies between them (0 is the low limit,
// 1 the high limit).
#include <algorithm>
#include <cstdio>

#include "datalog/dlf/dlf_out.h"

namespace dlf {

namespace {

std::string esc(const std::string& s) {
    std::string o;
    for (unsigned char c : s) {
        switch (c) {
        case '&': o += "&amp;"; break;
        case '<': o += "&lt;"; break;
        case '>': o += "&gt;"; break;
        case '"': o += "&quot;"; break;
        default: o += c < 0x20 ? ' ' : static_cast<char>(c); break;
        }
    }
    return o;
}

std::string fmt(const char* f, double a, double b = 0, double c = 0, double d = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// A data-log date-time as "2025-01-03 10:15:00" (the text as it is when it
// is in another form).
std::string when(const std::string& text) {
    const auto d = parse_log_date(text);
    if (!d) return text;
    std::string iso = iso_date(*d);
    iso[10] = ' ';
    return iso;
}

const char kStyle[] =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.4em}h2{font-size:1.2em;border-bottom:2px solid #444;margin-top:2em}"
    "h3{font-size:1em;margin-bottom:.3em}"
    "table{border-collapse:collapse;margin:.4em 0 1em}"
    "td,th{border:1px solid #bbb;padding:2px 6px;font-size:.9em;text-align:left}"
    "th{background:#eee}td.n{text-align:right;font-family:monospace}"
    "tr.fail td{background:#fdd}.pass{color:#060}.fail{color:#b00;font-weight:bold}"
    ".warn{background:#fff3cd;border:1px solid #e0c060;padding:.5em;margin:.5em 0}";

// Where each step with two limits stands between them.
std::string margin_plot(const std::vector<StepView>& steps) {
    struct Point {
        double pos;
        bool passed;
        std::string label;
    };
    std::vector<Point> points;
    for (const StepView& s : steps) {
        const auto v = number(s.record->text("PMSVL"));
        const auto lo = number(s.record->text("PLWSV"));
        const auto hi = number(s.record->text("PHISV"));
        if (!v || !lo || !hi || *hi <= *lo) continue;
        points.push_back({(*v - *lo) / (*hi - *lo), s.record->text("PRSLT") != "F",
                          s.record->text("PSTPN") + " " + s.record->text("PSTPD")});
    }
    if (points.empty()) return "";
    const double w = 760, h = 150, left = 40, right = 10, top = 10, bottom = 20;
    const double plot_w = w - left - right, plot_h = h - top - bottom;
    // The vertical scale shows -0.5 to 1.5; values beyond sit on the edge.
    auto y = [&](double pos) {
        pos = std::clamp(pos, -0.5, 1.5);
        return top + (1.5 - pos) / 2.0 * plot_h;
    };
    std::string s = fmt("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                        "viewBox=\"0 0 %.0f %.0f\">",
                        w, h, w, h);
    s += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#e6f4e6\"/>", left,
             y(1.0), plot_w, y(0.0) - y(1.0));
    for (double level : {0.0, 1.0}) {
        s += fmt("<line x1=\"%.1f\" x2=\"%.1f\" y1=\"%.1f\" y2=\"%.1f\" stroke=\"#6a6\"/>", left,
                 left + plot_w, y(level), y(level));
    }
    s += fmt("<text x=\"2\" y=\"%.1f\" font-size=\"10\">high</text>", y(1.0) + 3);
    s += fmt("<text x=\"2\" y=\"%.1f\" font-size=\"10\">low</text>", y(0.0) + 3);
    const double step = plot_w / static_cast<double>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const double x = left + step * (static_cast<double>(i) + 0.5);
        s += fmt("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" ", x, y(points[i].pos));
        s += points[i].passed ? "fill=\"#264\">" : "fill=\"#c00\">";
        s += "<title>" + esc(points[i].label) + fmt(": %.3f of the span</title></circle>", points[i].pos);
    }
    s += fmt("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
             "stroke=\"#888\"/></svg>",
             left, top, plot_w, plot_h);
    return s;
}

void test_html(std::ostream& out, const Test& t) {
    const std::string status = t.footer ? t.footer->text("TTSES") : "";
    const bool passed = status_code(status) == 1;
    out << "<h3>" << esc(t.header.text("TTSNM")) << " <span class=\"" << (passed ? "pass" : "fail")
        << "\">" << esc(status.empty() ? "no test footer" : status) << "</span></h3>\n";
    const std::vector<StepView> steps = steps_of(t);
    out << margin_plot(steps);
    if (steps.empty()) return;
    out << "<table><tr><th>Section</th><th>Step</th><th>Description</th><th>Low</th>"
           "<th>Measured</th><th>High</th><th>Unit</th><th>Result</th><th>Comment</th></tr>\n";
    for (const StepView& s : steps) {
        const Record& r = *s.record;
        const bool failed = r.text("PRSLT") == "F";
        out << "<tr" << (failed ? " class=\"fail\"" : "") << "><td>" << esc(s.section)
            << "</td><td class=\"n\">" << esc(r.text("PSTPN")) << "</td><td>" << esc(r.text("PSTPD"))
            << "</td><td class=\"n\">" << esc(r.text("PLWSV")) << "</td><td class=\"n\">"
            << esc(r.text("PMSVL")) << "</td><td class=\"n\">" << esc(r.text("PHISV")) << "</td><td>"
            << esc(r.text("PMSVU")) << "</td><td>" << esc(r.text("PRSLT")) << "</td><td>"
            << esc(r.text("PCMST")) << "</td></tr>\n";
    }
    out << "</table>\n";
}

void run_html(std::ostream& out, const Run& run, size_t index) {
    const Record& h = run.header;
    const std::string status = run.footer ? run.footer->text("SSQES") : "";
    out << "<h2>Run " << index << ": " << esc(h.text("SSQNM")) << ", " << esc(h.text("SINNM"))
        << " SN " << esc(h.text("SSRLN")) << "</h2>\n";
    if (!run.complete)
        out << "<p class=\"warn\">This run could not be read to its end: " << esc(run.problem)
            << ".</p>\n";
    out << "<table>";
    const std::pair<const char*, std::string> rows[] = {
        {"Started", when(h.text("SSSDT"))},
        {"Ended", run.footer ? when(run.footer->text("SSEDT")) : ""},
        {"Exit status", status},
        {"Test mode", h.text("SSQTM")},
        {"Sequence revision", h.text("SSQVN")},
        {"Operator", h.text("SUSER")},
        {"Station", h.text("SSTSN") + " " + h.text("SSYMN")},
        {"Program revision", h.text("SBIVN")},
    };
    for (const auto& [label, value] : rows)
        out << "<tr><th>" << label << "</th><td>" << esc(value) << "</td></tr>";
    out << "</table>\n";
    for (const Test& t : run.tests) test_html(out, t);
    if (!run.equipment.empty()) {
        out << "<h3>Equipment</h3>\n<table><tr><th>Name</th><th>Model</th><th>Serial</th>"
               "<th>Id</th><th>Driver</th><th>Calibrated</th><th>Due</th></tr>\n";
        for (const Record& e : run.equipment) {
            out << "<tr>";
            for (const char* tag : {"CEQNM", "CMDOP", "CSRLN", "CIDTN", "CIDDD", "CACHD"})
                out << "<td>" << esc(e.text(tag)) << "</td>";
            const auto due = e.get("CCLDD");
            out << "<td>" << esc(due ? *due : "n/a") << "</td></tr>\n";
        }
        out << "</table>\n";
    }
}

}  // namespace

void write_html(std::ostream& out, const std::vector<Input>& files) {
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Data log report</title>"
           "<style>"
        << kStyle << "</style></head><body>\n";
    for (const Input& in : files) {
        out << "<h1>" << esc(in.path) << "</h1>\n";
        if (in.log.runs.empty()) out << "<p>No runs in this file.</p>\n";
        for (size_t i = 0; i < in.log.runs.size(); ++i) run_html(out, in.log.runs[i], i + 1);
        if (!in.log.notes.empty()) {
            out << "<p class=\"warn\">Lines that belong to no record:</p><ul>";
            for (const std::string& n : in.log.notes) out << "<li>" << esc(n) << "</li>";
            out << "</ul>\n";
        }
    }
    out << "</body></html>\n";
}

}  // namespace dlf
