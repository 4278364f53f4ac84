// Setting rows of the programmable generators and the manual generators'
// instructions.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/sg_common.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "console/console.h"
#include "config/config.h"
#include "executive/os_env.h"
#include "instruments/classes.h"
#include "instruments/drvr_misc.h"

namespace sgdrv {

namespace {

constexpr double kRootTwoTwo = 2.8284271;  // volts peak to peak per volt rms

const SettingRow* find_row(std::span<const SettingRow> rows, const char* keyword) {
    for (const SettingRow& r : rows)
        if (std::strcmp(r.keyword, keyword) == 0) return &r;
    return nullptr;
}

bool is_frequency(const char* keyword) { return std::strcmp(keyword, "FREQ") == 0; }

std::string sg_what(const char* keyword) { return std::string("SG ") + keyword; }

// The request's number, or -1 after the no-argument or illegal-argument
// message.
int16_t request(const Words& w, double* x) {
    const std::string what = sg_what(w[0]);
    if (!w[1]) return err_no_argument(what.c_str());
    if (!parse_number(w[1], x)) return err_illegal_argument(what.c_str(), w[1]);
    return 0;
}

// ---- programmable generators ----

const Programmable* g_model = nullptr;
double* g_result = nullptr;
// The last level (volts rms) and frequency (hertz) each generator was
// sent, by its model and unit.
struct Sent {
    double vrms = 0, hz = 0;
};
std::map<std::pair<const Programmable*, int16_t>, Sent> g_sent;
Sent& sent() { return g_sent[{g_model, class_unit()}]; }

int16_t setting(const Words& w) {
    const SettingRow* row = find_row(g_model->rows, w[0]);
    double x = 0;
    if (request(w, &x) != 0) return -1;
    const double value = convert(w[0], x, row->unit);
    // A level of no volts has no dBm: refused as the value asked.
    if (!std::isfinite(value)) return err_exceed_range(x, w[0], "SG");
    const int16_t r = send_in_range(value, row->format, row->minimum, row->maximum, w[0], "SG");
    if (r == 0) {
        if (is_frequency(w[0])) sent().hz = convert(w[0], x, Unit::Hz);
        else sent().vrms = convert(w[0], x, Unit::VoltsRms);
    }
    return r;
}

int16_t reset(const Words&) {
    sent() = Sent{};
    return instr_write(g_model->reset);
}

int16_t out(const Words& w) {
    if (!w[1]) return err_no_argument("SG OUT");
    const char* s = map_keyword(w[1], g_model->out);
    if (!s) return err_illegal_argument("SG OUT", w[1]);
    return instr_write(s);
}

// The programmable generators other than the Fluke ones have no correction
// table: "TABLE" is taken and changes nothing.
int16_t no_table(const Words&) { return 0; }

// ---- manual generators ----

const Manual* g_manual = nullptr;
std::map<std::string, bool> g_reference;

std::string instruction(const char* what) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "SET: %s (SG unit %d) %s", class_driver_name().c_str(), class_unit(), what);
    return buf;
}

int16_t manual_reset(const Words&) {
    bool& ref = reference_flag(g_manual->driver);
    if (ref) return 0;
    std::vector<std::string> rows;
    for (const char* r : g_manual->reset_rows) {
        char buf[160];
        std::snprintf(buf, sizeof buf, r, class_unit());
        rows.emplace_back(buf);
        rows.emplace_back(" ");
    }
    show_rows(rows);
    ref = true;
    return 0;
}

int16_t manual_setting(const Words& w) {
    const SettingRow* row = find_row(g_manual->rows, is_frequency(w[0]) ? "FREQ" : "VPP");
    double x = 0;
    if (request(w, &x) != 0) return -1;
    const double value = convert(w[0], x, row->unit);
    const bool freq = is_frequency(w[0]);
    if (!(row->minimum <= value && value <= row->maximum))
        return err_text("DRIVER ERROR-> %s requested %s setting out of range.", g_manual->label,
                        freq ? "FREQUENCY" : "AMPLITUDE");
    const std::string shown = format_si(value, 3);
    show_and_wait(instruction(((freq ? "FREQUENCY control(s) to " : "AMPLITUDE control(s) to ") + shown +
                               (freq ? "Hz." : "V p-p."))
                                  .c_str()));
    reference_flag(g_manual->driver) = false;
    return 0;
}

int16_t manual_ref(const Words&) {
    show_and_wait(instruction("for REF 6 MHz"));
    return 0;
}

int16_t ignored(const Words&) { return 0; }

}  // namespace

double convert(const char* keyword, double x, Unit to) {
    if (is_frequency(keyword)) return to == Unit::MHz ? x / 1e6 : x;
    // The request as volts peak to peak.
    double vpp = x;
    if (std::strcmp(keyword, "DBM") == 0) {
        if (to == Unit::Dbm) return x;
        vpp = dbm_to_vpp(x);
    } else if (std::strcmp(keyword, "VRMS") == 0 || std::strcmp(keyword, "VOLTS") == 0) {
        vpp = x * kRootTwoTwo;
    }
    switch (to) {
        case Unit::Dbm: return vpp > 0 ? vpp_to_dbm(vpp) : NAN;
        case Unit::VoltsRms: return vpp / kRootTwoTwo;
        case Unit::VoltsPp: return vpp;
        default: return x;
    }
}

int16_t run_programmable(const Programmable& model, const char* command, double* result) {
    trace_driver(model.trace);
    g_model = &model;
    g_result = result;
    std::vector<CommandRow> table = {{"RESET", reset}, {"TABLE", no_table}, {"NATIVE", native_command}};
    for (const SettingRow& r : model.rows) table.push_back({r.keyword, setting});
    if (!model.out.empty()) table.push_back({"OUT", out});
    for (const CommandRow& r : model.extra) table.push_back(r);
    return run_driver(model.label, command, table);
}

double* programmable_result() { return g_result; }
double last_level_vrms() { return g_model ? sent().vrms : 0; }
double last_frequency_hz() { return g_model ? sent().hz : 0; }

int16_t run_manual(const Manual& model, const char* command) {
    trace_driver(model.trace);
    g_manual = &model;
    static constexpr CommandRow kCommon[] = {
        {"RESET", manual_reset}, {"FREQ", manual_setting}, {"DBM", manual_setting},
        {"VPP", manual_setting}, {"VRMS", manual_setting}, {"VOLTS", manual_setting},
        {"OUT", ignored},        {"TABLE", ignored},
    };
    std::vector<CommandRow> table(std::begin(kCommon), std::end(kCommon));
    if (model.has_ref) table.push_back({"REF", manual_ref});
    return run_driver(model.label, command, table);
}

bool& reference_flag(const char* driver) { return g_reference[driver]; }

}  // namespace sgdrv
