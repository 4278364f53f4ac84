// The run settings from the environment, the calibration configuration file
// and the trace monitor.
#include "executive/os_env.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "console/console.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "executive/os_misc.h"
#include "platform/brk.h"
#include "platform/env.h"

RunSettings g_settings;
TraceFlags g_trace;
int16_t FailMode = FAIL_ASK;


bool drop_unloggable(std::string& text) {
    std::string kept;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7f && c != ';' && c != '"') kept += c;
    }
    const bool changed = kept != text;
    text = kept;
    return changed;
}

namespace {

constexpr size_t kCalLines = 4;
constexpr size_t kCalLineMax = 49;

std::optional<std::string> upper_env(const char* name) {
    std::optional<std::string> v = plat::env_get(name);
    if (v) make_upper(*v);
    return v;
}

// A station name or an operator name from the environment goes into the
// data log's records: a double quote, a ";" or a control character would
// break them, so such characters are taken out and the operator is told.
void read_station() {
    if (auto v = plat::env_get("MOSKSTATION")) {
        g_settings.station = *v;
        if (drop_unloggable(g_settings.station))
            show_warning("WARNING-> MOSKSTATION: \" ; AND CONTROL CHARACTERS REMOVED");
    }
    g_run.station_name = g_settings.station;
    set_head_field(4, g_settings.station);
}

void read_log() {
    auto v = upper_env("MOSKLOG");
    if (v && !v->empty()) {
        if (*v == "OFF") LogMode = LOG_OFF;
        else if (*v == "FAIL") LogMode = LOG_FAIL;
        else if (*v == "DEBUG") LogMode = LOG_DEBUG;
        else LogMode = LOG_ON;
        // What is in force, whatever was written: anything else logs ON.
        static const char* const kNames[] = {"OFF", "ON", "FAIL", "DEBUG"};
        g_settings.log = kNames[LogMode];
    }
    g_run.log_mode = LogMode;
}

void read_trace() {
    auto v = upper_env("MOSKTRACE");
    if (!v) return;
    g_settings.trace = *v;
    g_trace = TraceFlags{};
    if (*v == "OFF") return;
    if (*v == "ON") {
        g_trace = TraceFlags{true, true, true, true};
        return;
    }
    for (char c : *v) {
        switch (c) {
        case 'G': g_trace.gpib = true; break;
        case 'O': g_trace.monitor = true; break;
        case 'L': g_trace.log = true; break;
        case 'D': g_trace.driver = true; break;
        default: break;
        }
    }
    // The screen shows the traces in force: their letters, or OFF for none.
    std::string shown;
    if (g_trace.gpib) shown += 'G';
    if (g_trace.monitor) shown += 'O';
    if (g_trace.log) shown += 'L';
    if (g_trace.driver) shown += 'D';
    g_settings.trace = shown.empty() ? "OFF" : shown;
}

void read_print() {
    if (auto v = upper_env("MOSKPRINT")) g_settings.print = *v;
}

void read_leep() {
    auto v = plat::env_get("MOSKLEEP");
    if (!v || v->empty() || !std::isdigit(static_cast<unsigned char>((*v)[0]))) return;
    g_settings.leep = *v;
    long secs = 0;
    for (char c : *v) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        secs = secs * 10 + (c - '0');
        if (secs > 86400) secs = 86400;  // a day is the longest wait worth keeping
    }
    g_settings.trace_wait = static_cast<int>(secs);
}

void read_fail() {
    FailMode = FAIL_ASK;
    g_settings.fail = "ASK";
    auto v = upper_env("MOSKFAIL");
    if (!v) return;
    if (*v == "CONTINUE") {
        FailMode = FAIL_CONTINUE;
        g_settings.fail = "CONTINUE";
    } else if (*v == "ABORT" || *v == "RESTART") {
        FailMode = FAIL_ABORT;
        g_settings.fail = "ABORT";
    }
}

void read_files() {
    // Set but empty is still set: the search then starts in the drive's root.
    auto v = plat::env_get("MOSKFILES");
    g_moskfiles_set = v.has_value();
    g_moskfiles = v.value_or(std::string());
}

void read_hardcopy() {
    auto v = upper_env("MOSKHARDCOPY");
    if (!v || (*v != "NORMAL" && *v != "FAIL")) return;
    if (printer_status() != "ON-LINE") {
        popup_message("PRINTER UNAVAILABLE, TURN PRINTER ONLINE NOW",
                      "OTHERWISE MOSKHARDCOPY WILL BE SET TO OFF");
        if (printer_status() != "ON-LINE") return;
    }
    g_settings.hardcopy = *v;
}

// Real time for the operator to read a trace line: the fast clock of the
// simulated station does not shorten it. A break still ends the wait.
void trace_wait() {
    if (g_settings.trace_wait <= 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(g_settings.trace_wait);
    while (std::chrono::steady_clock::now() < end) {
        plat::break_check();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

int read_run_settings() {
    read_station();
    read_log();
    read_trace();
    read_print();
    read_leep();
    read_fail();
    read_files();
    read_hardcopy();
    return read_cal_cfg();
}

int read_cal_cfg() {
    const std::string name = plat::env_get("MOSKCALFAC").value_or("cal_cfg");
    std::FILE* f = find_file(name, "r");
    if (!f) {
        clear_error();
        return 0;
    }
    plat::CriticalGuard guard;
    for (size_t i = 0; i < kCalLines; ++i) {
        std::string line;
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n') {
            if (line.size() < kCalLineMax) line += static_cast<char>(c);
        }
        if (c == EOF && line.empty()) break;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        g_run.info[INFO_CAL_LINE_1 + i] = line;
        if (c == EOF) break;
    }
    if (std::fclose(f) != 0) {
        post_error("MOSK ERROR-> CLOSING CAL_CFG FILE ");
        return -1;
    }
    return 0;
}

void trace_show(std::string_view name, std::string_view routine) {
    std::string line(name);
    line += " FUNCTION ->   '";
    line += routine;
    line += "'";
    show_message(line);
    trace_wait();
}

void trace_driver(std::string_view r) {
    if (g_trace.driver) trace_show("DRIVER", r);
}
void trace_dut(std::string_view r) {
    if (g_trace.monitor) trace_show("DUT", r);
}
void trace_gpib(std::string_view r) {
    if (g_trace.gpib) trace_show("GPIB", r);
}
void trace_log(std::string_view r) {
    if (g_trace.log) trace_show("DATA LOG", r);
}
void trace_monitor(std::string_view r) {
    if (g_trace.monitor) trace_show("MONITOR", r);
}

std::string mask_password(std::string text) {
    // The calibration password never shows on the screen: the word after
    // PASSWORD (any case) becomes stars, up to the next ";" or blank.
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (size_t at = upper.find("PASSWORD"); at != std::string::npos; at = upper.find("PASSWORD", at + 8)) {
        size_t b = at + 8;
        while (b < text.size() && text[b] == ' ') ++b;
        size_t e = b;
        while (e < text.size() && text[e] != ';' && text[e] != ' ' && text[e] != '\n' && text[e] != '\r') ++e;
        if (e > b) text.replace(b, e - b, std::string(e - b, '*'));
    }
    return text;
}

void trace_dutio(std::string_view routine, const char* data) {
    if (!g_trace.gpib) return;
    Lines block;
    block.push_back("DUT I/O FUNCTION ->   '" + std::string(routine) + "'");
    if (data) block.push_back(mask_password(data).substr(0, 76));
    show_message(block);
    trace_wait();
}
