// The calibration generators' handlers.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/cg_common.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "drivers/drv_common.h"

namespace cgdrv {

namespace {

const Model* g_model = nullptr;
double* g_result = nullptr;

// What was set: the output, its magnitude and multiplier, the load, and the
// unit MAG values are read in.
struct State {
    const Output* output = nullptr;
    double mag = 0;
    int mult = 1;
    bool fifty = false;
    double unit = 1;
} g;

constexpr KeywordRow kPol[] = {{"POS", "POL +"}, {"NEG", "POL -"}};
constexpr KeywordRow kChop[] = {{"ON", "CHOP ON"}, {"OFF", "CHOP OFF"}};
constexpr KeywordRow kEdge[] = {{"POS", "EDGE RISE"}, {"NEG", "EDGE FALL"}};
constexpr KeywordRow kTerm[] = {{"50", "TERM 50"}, {"1M", "TERM 1M"}};
constexpr KeywordRow kTrig[] = {{"OFF", "TRIG OFF"}, {"1", "TRIG DIV1"}, {"10", "TRIG DIV10"}, {"100", "TRIG DIV100"}};
constexpr KeywordRow kOut[] = {{"ON", "OUT ON"}, {"OFF", "OUT OFF"}};

struct UnitWord {
    const char* word;
    double scale;
};
constexpr UnitWord kUnits[] = {
    {"V", 1},  {"MV", 1e-3}, {"UV", 1e-6}, {"A", 1},   {"MA", 1e-3},
    {"S", 1},  {"MS", 1e-3}, {"US", 1e-6}, {"NS", 1e-9},
};

const Output& current() { return g.output ? *g.output : g_model->outputs.front(); }

// The output's magnitude fits the output's range and the load.
int16_t check(double mag, int mult, bool fifty) {
    const Output& o = current();
    const double v = std::fabs(mag) * mult;
    const double top = fifty && o.high_50 > 0 ? o.high_50 : o.high;
    if (!(v >= o.low && v <= top)) return err_exceed_range(mag * mult, "MAG", "CG");
    return 0;
}

int16_t mode(const Words& w) {
    if (!w[1]) return err_no_argument("CG MODE");
    for (const Output& o : g_model->outputs) {
        if (std::strcmp(w[1], o.keyword) != 0) continue;
        g.output = &o;
        g.mag = 0;
        g.mult = 1;
        return instr_write(o.code);
    }
    for (const char* known : {"DC", "SQUARE", "EDGE", "MARKER", "CURRENT"})
        if (std::strcmp(w[1], known) == 0)
            return err_text("DRIVER ERROR-> CG MODE %s NOT SUPPORTED BY THE %s", w[1], g_model->name);
    return err_illegal_argument("CG MODE", w[1]);
}

int16_t mag(const Words& w) {
    double v = 0;
    if (drv::number_arg(w, 1, "CG MAG", &v) != 0) return -1;
    v *= g.unit;
    if (check(v, g.mult, g.fifty) != 0) return -1;
    g.mag = v;
    char buf[48];
    std::snprintf(buf, sizeof buf, "MAG %e", v);
    return instr_write(buf);
}

int16_t mult(const Words& w) {
    double m = 0;
    if (drv::number_arg(w, 1, "CG MULT", &m) != 0) return -1;
    if (m != 1 && m != 10 && m != 100) return err_illegal_argument("CG MULT", w[1]);
    if (g.mag != 0 && check(g.mag, static_cast<int>(m), g.fifty) != 0) return -1;
    g.mult = static_cast<int>(m);
    char buf[32];
    std::snprintf(buf, sizeof buf, "MULT %d", g.mult);
    return instr_write(buf);
}

int16_t unit(const Words& w) {
    if (!w[1]) return err_no_argument("CG UNIT");
    for (const UnitWord& u : kUnits) {
        if (std::strcmp(w[1], u.word) != 0) continue;
        g.unit = u.scale;
        return 0;
    }
    return err_illegal_argument("CG UNIT", w[1]);
}

int16_t freq(const Words& w) {
    double f = 0;
    if (drv::number_arg(w, 1, "CG FREQ", &f) != 0) return -1;
    if (!(f >= g_model->freq_low && f <= g_model->freq_high)) return err_exceed_range(f, "FREQ", "CG");
    char buf[48];
    std::snprintf(buf, sizeof buf, "FREQ %e", f);
    return instr_write(buf);
}

int16_t term(const Words& w) {
    if (!w[1]) return err_no_argument("CG TERM");
    const bool fifty = std::strcmp(w[1], "50") == 0;
    if (fifty && g.mag != 0 && check(g.mag, g.mult, true) != 0) return -1;
    std::string keep;
    if (drv::write_mapped(w, kTerm, "CG TERM", nullptr, &keep) != 0) return -1;
    g.fifty = fifty;
    return 0;
}

int16_t error_set(const Words& w) {
    double e = 0;
    if (drv::number_arg(w, 1, "CG ERROR_SET", &e) != 0) return -1;
    if (std::fabs(e) > g_model->error_limit) return err_exceed_range(e, "ERROR_SET", "CG");
    char buf[32];
    std::snprintf(buf, sizeof buf, "DEV %+.2f", e);
    return instr_write(buf);
}

int16_t error_read(const Words&) {
    char reply[256];
    if (instr_query("DEV?", reply) != 0) return -1;
    double v = 0;
    if (std::sscanf(reply, "DEV %lf", &v) != 1)
        return err_text("DRIVER ERROR-> UNEXPECTED RESPONSE FROM CG <%.40s>", reply);
    *g_result = v;
    return 0;
}

int16_t accuracy(const Words&) {
    *g_result = current().accuracy;
    return 0;
}

int16_t pol(const Words& w) { return drv::write_mapped(w, kPol, "CG POL"); }
int16_t chop(const Words& w) { return drv::write_mapped(w, kChop, "CG CHOP"); }
int16_t edge(const Words& w) { return drv::write_mapped(w, kEdge, "CG EDGE"); }
int16_t trig(const Words& w) { return drv::write_mapped(w, kTrig, "CG TRIG"); }
int16_t out(const Words& w) { return drv::write_mapped(w, kOut, "CG OUT"); }

int16_t reset(const Words&) {
    g = State{};
    return instr_write("INIT");
}

constexpr CommandRow kTable[] = {
    {"ACCURACY", accuracy}, {"CHOP", chop}, {"EDGE", edge},   {"ERROR_READ", error_read}, {"ERROR_SET", error_set},
    {"FREQ", freq},         {"MAG", mag},   {"MODE", mode},   {"MULT", mult},             {"OUT", out},
    {"POL", pol},           {"RESET", reset}, {"TERM", term}, {"TRIG", trig},             {"UNIT", unit},
    {"NATIVE", native_command},
};

}  // namespace

void use(const Model& model, double* result) {
    if (g_model != &model) g = State{};
    g_model = &model;
    g_result = result;
}

int16_t run(const char* command) {
    const int16_t stb = drv::poll_status();
    if (stb < 0) return -1;
    if (stb == drv::KOV_COMMAND_ERROR || stb == drv::KOV_EXECUTION_ERROR)
        return err_internal((std::string(g_model->name) + " CG").c_str());
    return run_driver(g_model->label, command, kTable);
}

}  // namespace cgdrv
