// Input-setting handlers of the counter drivers.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/counter_common.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "config/config.h"
#include "drivers/drv_common.h"
#include "instruments/drvr_util.h"

namespace dcdrv {

namespace {

const Model* g_model = nullptr;
double* g_result = nullptr;
// The attenuation of inputs A and B of each counter, by its bus address.
std::map<int16_t, std::array<double, 2>> g_attenuation;

std::array<double, 2>& attenuation() {
    auto it = g_attenuation.try_emplace(current_address(), std::array<double, 2>{1, 1}).first;
    return it->second;
}

std::string what(const Words& w) { return std::string("DC ") + w[0]; }

// The channel word ("A" or "B"); nullptr after the message.
const char* channel(const Words& w) {
    if (!w[1]) {
        err_no_argument(what(w).c_str());
        return nullptr;
    }
    if (std::strcmp(w[1], "A") != 0 && std::strcmp(w[1], "B") != 0) {
        err_illegal_argument(what(w).c_str(), w[1]);
        return nullptr;
    }
    return w[1];
}

// The setting after the channel, one of two words.
const char* choice(const Words& w, const char* a, const char* b) {
    if (!w[2]) {
        err_no_argument(what(w).c_str());
        return nullptr;
    }
    if (std::strcmp(w[2], a) == 0) return a;
    if (std::strcmp(w[2], b) == 0) return b;
    err_illegal_argument(what(w).c_str(), w[2]);
    return nullptr;
}

int16_t write2(const char* format, const char* ch, const char* setting) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, ch, setting);
    return instr_write(buf);
}

int index_of(const char* ch) { return ch[0] == 'A' ? 0 : 1; }

}  // namespace

void use(const Model& model, double* result) {
    g_model = &model;
    g_result = result;
}

double* result() { return g_result; }

int16_t att(const Words& w) {
    const char* ch = channel(w);
    const char* a = ch ? choice(w, "1", "10") : nullptr;
    if (!a) return -1;
    attenuation()[index_of(ch)] = std::strcmp(a, "10") == 0 ? 10 : 1;
    return write2(g_model->att, ch, a);
}

int16_t coup(const Words& w) {
    const char* ch = channel(w);
    const char* c = ch ? choice(w, "AC", "DC") : nullptr;
    return c ? write2(g_model->coup, ch, c) : -1;
}

int16_t slope(const Words& w) {
    const char* ch = channel(w);
    const char* c = ch ? choice(w, "POS", "NEG") : nullptr;
    if (!c) return -1;
    return write2(g_model->slope, ch, c[0] == 'P' ? g_model->slope_pos : g_model->slope_neg);
}

int16_t term(const Words& w) {
    const char* ch = channel(w);
    const char* c = ch ? choice(w, "50", "1M") : nullptr;
    return c ? write2(g_model->term, ch, c) : -1;
}

int16_t level(const Words& w) {
    const char* ch = channel(w);
    if (!ch) return -1;
    double v = 0;
    if (drv::number_arg(w, 2, what(w).c_str(), &v) != 0) return -1;
    if (std::fabs(v) > 5 * attenuation()[index_of(ch)]) return err_exceed_range(v, "LEVEL", "DC");
    char buf[64];
    std::snprintf(buf, sizeof buf, g_model->level, ch, v);
    return instr_write(buf);
}

int16_t avgs(const Words& w) {
    double n = 0;
    if (drv::number_arg(w, 1, "DC AVGS", &n) != 0) return -1;
    if (!(n >= 1 && n <= g_model->max_averages) || n != std::floor(n)) return err_exceed_range(n, "AVGS", "DC");
    char buf[32];
    std::snprintf(buf, sizeof buf, g_model->avg, n);
    return instr_write(buf);
}

int16_t automatic(const Words& w) {
    if (!w[1]) return err_no_argument("DC AUTO");
    if (std::strcmp(w[1], "ON") != 0 && std::strcmp(w[1], "OFF") != 0) return err_illegal_argument("DC AUTO", w[1]);
    char buf[32];
    std::snprintf(buf, sizeof buf, g_model->automatic, w[1]);
    return instr_write(buf);
}

int16_t ampl(const Words& w) {
    const char* ch = channel(w);
    if (!ch) return -1;
    char q[32];
    std::snprintf(q, sizeof q, g_model->ampl, ch);
    return instr_query_number(q, g_result);
}

void reset_inputs() { attenuation() = {1, 1}; }

}  // namespace dcdrv
