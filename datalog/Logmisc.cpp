// What the data log's operations share: the state, the date-time text, the
// end status, the field lines and the record writer; data_header, the
// section record, the record close, and the observer of the layers above.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "datalog/datalog.h"
#include "datalog/log_observer.h"
#include "datalog/log_state.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_main.h"
#include "executive/os_misc.h"
#include "platform/clock.h"

int16_t LogMode = LOG_ON;

namespace {

LogState g_state;
DataLogObserver* g_observer = nullptr;
std::string g_mended;  // tags whose values add_field had to mend

constexpr const char* kCantWrite = "LOG ERROR-> CAN'T WRITE TO DATA LOG FILE";

int16_t write_failed() {
    post_error(kCantWrite);
    return static_cast<int16_t>(system_error());
}

}  // namespace

LogState& log_state() { return g_state; }

void log_reset() {
    LogState& st = g_state;
    st.file.close();
    st.header_written = st.test_open = st.record_open = st.header_last = 0;
    st.pending_start.clear();
    st.path.clear();
    st.printed_seq_header = st.printed_test_header = st.page_lines = 0;
    st.page_seq_header_only = false;
    st.print_seq_header.clear();
    st.print_test_header.clear();
    st.test_name.clear();
    st.printed_anything = false;
    g_mended.clear();
}

void set_datalog_observer(DataLogObserver* observer) { g_observer = observer; }

void log_enter(std::string_view operation, std::string_view argument) {
    if (g_observer) g_observer->call(operation, argument);
    trace_log(std::string(operation) + "()");
}

const std::string& Get_dt() {
    static std::string text;
    const plat::DateTime now = plat::clock_now();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d%02d%02d", now.month, now.day,
                  now.year - 1900, now.hour, now.minute, now.second);
    text = buf;
    return text;
}

std::string end_status_text(int16_t code) {
    switch (code) {
    case END_PASS: return "1:PASS";
    case END_OPERATOR_INTERRUPT: return "2:OPERATOR INTERRUPT";
    case END_SYSTEM_INTERRUPT: return "0:SYSTEM INTERRUPT";
    case END_FAIL: return "0:FAIL";
    default: break;
    }
    // Codes 0 and 3 (and any other): the pending error, which may not hold the
    // step string's separator.
    std::string text = "0:" + last_error();
    for (char& c : text)
        if (c == ';') c = ':';
    return text;
}

// ---- Field lines ----

void add_field(std::string& text, int indent, std::string_view tag, std::string_view value,
               size_t limit) {
    if (limit && value.size() > limit) value = value.substr(0, limit);
    text.append(static_cast<size_t>(indent), ' ');
    text += tag;
    text += " \"";
    bool mended = false;
    for (char c : value) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"') {
            text += '\'';
            mended = true;
        } else if (u < 0x20 || u == 0x7f) {
            text += ' ';
            mended = true;
        } else {
            text += c;
        }
    }
    text += "\"\n";
    if (mended && g_mended.find(tag) == std::string::npos) {
        if (!g_mended.empty()) g_mended += ' ';
        g_mended += tag;
    }
}

void add_field_if(std::string& text, int indent, std::string_view tag, std::string_view value,
                  size_t limit) {
    if (!value.empty()) add_field(text, indent, tag, value, limit);
}

void forget_mended_values() { g_mended.clear(); }

void report_mended_values() {
    if (g_mended.empty()) return;
    const std::string line = "LOG WARNING-> QUOTE OR CONTROL CHARACTER REPLACED IN " + g_mended;
    g_mended.clear();
    scroll_lines(line.substr(0, 76));
}

// ---- Writing ----

int16_t write_record(std::string_view text) {
    int16_t rc = 0;
    {
        CriticalSection cs;
        LogState& st = log_state();
        if (!st.file.is_open() || !st.file.append(text)) rc = -1;
    }
    if (rc != 0) {
        g_mended.clear();
        return write_failed();
    }
    report_mended_values();
    return 0;
}

int16_t write_into_open_record(std::string_view line) {
    LogState& st = log_state();
    if (!st.record_open) return write_record(line);
    int16_t rc = 0;
    {
        CriticalSection cs;
        std::string text(line);
        text += kRecordClose;
        if (!st.file.is_open() || !st.file.replace_tail(kRecordClose.size(), text)) rc = -1;
    }
    if (rc != 0) {
        g_mended.clear();
        return write_failed();
    }
    report_mended_values();
    return 0;
}

int16_t force_log() {
    LogState& st = log_state();
    if (!st.file.is_open()) return 0;
    bool ok;
    {
        CriticalSection cs;
        ok = st.file.sync();
    }
    return ok ? 0 : write_failed();
}

int16_t close_log() {
    LogState& st = log_state();
    bool ok;
    {
        CriticalSection cs;
        ok = st.file.close();
        st.record_open = st.header_last = 0;
    }
    return ok ? 0 : write_failed();
}

// ---- Operations ----

int16_t log_data_close() {
    // Records are written closed; closing one only ends the chance of adding
    // a line to it.
    if (LogMode != LOG_OFF) log_state().record_open = log_state().header_last = 0;
    return 0;
}

int16_t data_header(std::string_view revision_string) {
    log_enter("data_header", revision_string);
    if (auto revision = get_revision(revision_string)) {
        g_run.test_revision = *revision;
        return 0;
    }
    if (!g_run.test_revision.empty()) return 0;
    popup_message("LOG ERROR-> CAN'T FIND TEST REVISION NUMBER", nullptr);
    terminate(END_SYSTEM_ERROR);
}

int16_t log_section(std::string_view label) {
    log_enter("log_section", label);
    if (LogMode == LOG_OFF) return 0;
    if (label.empty()) {
        post_error("LOG ERROR-> EMPTY SECTION BLOCK LABEL STRING");
        return -1;
    }
    log_data_close();
    std::string text = "   SEDAT (\n";
    add_field(text, kFieldIndent, "ESSBL", label);
    text += kRecordClose;
    return write_record(text);
}

void log_clear_instrument_fields() {
    LogState& st = log_state();
    st.print_seq_header.clear();
    st.printed_seq_header = 0;
    st.printed_test_header = 0;
    if (!st.file.is_open()) {
        st.pending_start.clear();
        st.path.clear();
        g_run.datalog_path.clear();
    } else if (!st.header_written) {
        // A file opened for a sequence that never started a test holds nothing
        // of this run; the next sequence start opens the new unit's file.
        close_log();
        st.pending_start.clear();
        st.path.clear();
        g_run.datalog_path.clear();
    }
}

std::string serial_number_problem(std::string_view serial) {
    if (serial.empty()) return "LOG ERROR-> NO SERIAL NUMBER TO NAME THE DATA LOG FILE";
    if (serial == "." || serial == "..")
        return "LOG ERROR-> SERIAL NUMBER " + std::string(serial) + " CANNOT NAME A FILE";
    for (char c : serial) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || std::string_view("\\/:*?\"<>|;").find(c) != std::string_view::npos)
            return "LOG ERROR-> SERIAL NUMBER MAY NOT HOLD \\ / : * ? \" < > | ; OR CONTROLS";
    }
    return {};
}
