// CSV of data-log steps: one row per step, by RFC 4180 (CR LF after every
// record; a field with a comma, a double quote or a line end is quoted, its
// double quotes doubled).
#include "datalog/dlf/dlf_out.h"

namespace dlf {

namespace {

void field(std::ostream& out, const std::string& text, bool last = false) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out << text;
    } else {
        out << '"';
        for (char c : text) {
            if (c == '"') out << '"';
            out << c;
        }
        out << '"';
    }
    out << (last ? "\r\n" : ",");
}

}  // namespace

void write_csv(std::ostream& out, const std::vector<Input>& files) {
    static const char* const kColumns[] = {
        "file", "run", "run_start", "run_complete", "dut", "serial", "sequence", "sequence_type",
        "test", "test_start", "test_status", "section", "kind", "step", "result", "value", "unit",
        "low", "low_unit", "high", "high_unit", "advertised_low", "advertised_high",
        "advertised_unit", "description", "comment"};
    constexpr size_t n = sizeof kColumns / sizeof kColumns[0];
    for (size_t i = 0; i < n; ++i) field(out, kColumns[i], i + 1 == n);
    for (const Input& in : files) {
        for (size_t r = 0; r < in.log.runs.size(); ++r) {
            const Run& run = in.log.runs[r];
            const Record& h = run.header;
            for (const Test& t : run.tests) {
                const std::string status = t.footer ? t.footer->text("TTSES") : "";
                for (const StepView& s : steps_of(t)) {
                    const Record& p = *s.record;
                    field(out, in.path);
                    field(out, std::to_string(r + 1));
                    field(out, h.text("SSSDT"));
                    field(out, run.complete ? "1" : "0");
                    field(out, h.text("SINNM"));
                    field(out, h.text("SSRLN"));
                    field(out, h.text("SSQNM"));
                    field(out, h.text("SSPTY"));
                    field(out, t.header.text("TTSNM"));
                    field(out, t.header.text("TTSDT"));
                    field(out, status);
                    field(out, s.section);
                    for (const char* tag : {"PSPTY", "PSTPN", "PRSLT", "PMSVL", "PMSVU", "PLWSV",
                                            "PLWSU", "PHISV", "PHISU", "PLASV", "PHASV", "PLASU",
                                            "PSTPD"})
                        field(out, p.text(tag));
                    field(out, p.text("PCMST"), true);
                }
            }
        }
    }
}

}  // namespace dlf
