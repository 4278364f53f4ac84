// Step records from step-data strings, and the printed log's step lines
// with the headers above them and the page rule.
#include <array>
#include <cctype>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "datalog/datalog.h"
#include "datalog/log_observer.h"
#include "datalog/log_state.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "platform/printer.h"

namespace {

// The fields of a step-data string, in order.
constexpr std::array<FieldLimit, 12> kStepFields = {{
    {"PRSLT", 1, "LOG ERROR-> EXCEEDED P/F ARGUMENT LENGTH"},
    {"PSTPN", 10, "LOG ERROR-> EXCEEDED STEP ARGUMENT LENGTH"},
    {"PMSVL", 24, "LOG ERROR-> EXCEEDED FLOATING POINT VALUE LENGTH"},
    {"PMSVU", 10, "LOG ERROR-> EXCEEDED FLOATING POINT UNIT LENGTH"},
    {"PLWSV", 24, "LOG ERROR-> EXCEEDED LOW SPEC VALUE LENGTH"},
    {"PLWSU", 10, "LOG ERROR-> EXCEEDED LOW SPEC UNIT LENGTH"},
    {"PHISV", 24, "LOG ERROR-> EXCEEDED HIGH SPEC VALUE LENGTH"},
    {"PHISU", 10, "LOG ERROR-> EXCEEDED HIGH SPEC UNIT LENGTH"},
    {"PSTPD", 60, "LOG ERROR-> EXCEEDED STEP DESCRIPTION LENGTH"},
    {"PLASV", 24, "LOG ERROR-> EXCEEDED LOW ADVERTISED SPEC VALUE LENGTH"},
    {"PHASV", 24, "LOG ERROR-> EXCEEDED HIGH ADVERTISED SPEC VALUE LENGTH"},
    {"PLASU", 10, "LOG ERROR-> EXCEEDED ADVERTISED SPEC UNIT LENGTH"},
}};
constexpr size_t kStringValueLongest = 511;
constexpr int kPageLines = 58;

std::string_view skip_white(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

bool numeric_step(std::string_view s) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' &&
            c != 'E' && c != 'e')
            return false;
    return true;
}

// ---- The printed log ----

bool printer_ready() { return printer_status() == "ON-LINE"; }

bool print(std::string_view text) {
    log_state().printed_anything = true;
    log_state().page_seq_header_only = false;
    return plat::printer_write(text) && plat::printer_flush();
}

// Before an item of n lines: a new page when it does not fit.
void page_before(int n) {
    LogState& st = log_state();
    if (st.page_lines + n > kPageLines) {
        print("\f");
        st.page_lines = 0;
    }
}

// After an item of n lines.
void page_after(int n) {
    LogState& st = log_state();
    st.page_lines = static_cast<int16_t>(st.page_lines + n);
    if (st.page_lines > kPageLines) {
        print("\f");
        st.page_lines = 0;
    }
}

void write_printsh() {
    LogState& st = log_state();
    if (st.printed_seq_header && st.page_lines <= kPageLines - 1) return;
    page_before(8);
    if (!printer_ready()) {
        popup_message("LOG ERROR-> CAN'T WRITE TO THE PRINTER", nullptr);
        return;
    }
    print(st.print_seq_header);
    st.page_seq_header_only = true;
    st.printed_seq_header = 1;
    st.page_lines = static_cast<int16_t>(st.page_lines + 4);
}

void write_printth() {
    LogState& st = log_state();
    // A page that holds the sequence header alone gets the test header again.
    if (st.printed_test_header && st.page_lines <= kPageLines - 1 && !st.page_seq_header_only) return;
    page_before(4);
    if (!printer_ready()) {
        popup_message("LOG ERROR-> CAN'T WRITE TO THE PRINTER", nullptr);
        return;
    }
    print(st.print_test_header + "    STEP DESCRIPTION           MEASURED" +
          "    HILIMIT    LOLIMIT  STEP# RESULT\n");
    st.printed_test_header = 1;
    st.page_lines = static_cast<int16_t>(st.page_lines + 3);
}

void print_step_line(const std::array<std::string, 9>& f) {
    page_before(1);
    if (!printer_ready()) {
        popup_message("LOG ERROR-> CAN'T WRITE TO PRINTER", nullptr);
        return;
    }
    char line[160];
    std::snprintf(line, sizeof line, "%-29.29s %10.10s %10.10s %10.10s %5.5s %6.6s\n",
                  f[8].c_str(), f[2].c_str(), f[6].c_str(), f[4].c_str(), f[1].c_str(),
                  f[0] == "F" ? "*FAIL*" : " PASS ");
    if (!print(line)) popup_message("LOG ERROR-> CAN'T WRITE TO PRINTER", nullptr);
    page_after(1);
}

}  // namespace

int16_t print_moskhardcopy(std::string_view step_data) {
    // The first nine fields, each without its trailing blanks.
    std::array<std::string, 9> f;
    std::string_view rest = skip_white(step_data);
    for (size_t i = 0; i < f.size(); ++i) {
        const size_t semi = rest.find(';');
        std::string_view field = rest.substr(0, semi);
        while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
        f[i] = std::string(field);
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    const std::string& mode = g_settings.hardcopy;
    if (mode == "NORMAL" || (mode == "FAIL" && f[0] == "F")) {
        write_printsh();
        write_printth();
        print_step_line(f);
    } else if (mode != "OFF" && mode != "FAIL") {
        popup_message("Unavailable MOSKHARDCOPY Mode", nullptr);
    }
    return 0;
}

void print_test_footer(int16_t code) {
    LogState& st = log_state();
    const std::string& mode = g_settings.hardcopy;
    const bool wanted = (mode == "NORMAL" && code != END_OPERATOR_INTERRUPT) ||
                        (mode == "FAIL" && code == END_ERROR);
    if (!wanted || !printer_ready()) return;
    page_before(1);
    const std::string text =
        "    " + st.test_name + "    " + end_status_text(code) + "    " + Get_dt() + "\n";
    if (!print(text)) popup_message("LOG ERROR-> CAN'T WRITE TO RUN-TIME PRINTER", nullptr);
    page_after(1);
}

void end_print_job() {
    LogState& st = log_state();
    if (!st.printed_anything) return;
    st.printed_anything = false;
    plat::printer_end_job();
}

// ---- Step records ----

int16_t format_sp_dat(char kind, std::string_view step_data, std::string& text,
                      std::string& value) {
    const size_t n = kind == 'C' ? 12 : 9;
    std::string_view s = skip_white(step_data);
    std::array<std::string_view, 12> fields{};
    for (size_t i = 0; i < n; ++i) {
        const size_t semi = s.find(';');
        if (semi == std::string_view::npos) {
            post_error("LOG ERROR-> MISSING FIELD (BAD DELIMITER)");
            return -1;
        }
        fields[i] = s.substr(0, semi);
        s.remove_prefix(semi + 1);
    }
    for (size_t i = 0; i < n; ++i) {
        if (fields[i].size() > kStepFields[i].longest) {
            post_error(kStepFields[i].too_long);
            return -1;
        }
    }
    if (s.size() > kStringValueLongest) {
        post_error("LOG ERROR-> EXCEEDED STRING VALUE LENGTH");
        return -1;
    }
    if (!fields[1].empty() && !numeric_step(fields[1])) {
        post_error("LOG ERROR-> NON NUMERIC STEP NUMBER");
        return -1;
    }
    text = "   SPDAT (\n";
    add_field(text, kFieldIndent, "PSPTY", std::string(1, kind));
    for (size_t i = 0; i < n; ++i) add_field_if(text, kFieldIndent, kStepFields[i].tag, fields[i]);
    value = std::string(s);
    return 0;
}

int16_t logdata(std::string_view step_data, char kind) {
    std::string text, value;
    if (format_sp_dat(kind, step_data, text, value) != 0) return -1;
    if (LogMode != LOG_OFF) {
        log_data_close();
        add_field_if(text, kFieldIndent, "PCMST", value);
        text += kRecordClose;
        if (write_record(text) != 0) return -1;
        log_state().record_open = 1;
    } else {
        forget_mended_values();
    }
    return print_moskhardcopy(step_data);
}

int16_t Logc(std::string_view s) {
    log_enter("Logc", s);
    return logdata(s, 'C');
}
int16_t Logd(std::string_view s) {
    log_enter("Logd", s);
    return logdata(s, 'D');
}
int16_t Logi(std::string_view s) {
    log_enter("Logi", s);
    return logdata(s, 'I');
}
