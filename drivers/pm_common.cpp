// The power meters' common handlers, reading units and sensor data.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/pm_common.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "config/config.h"
#include "drivers/drv_common.h"
#include "instruments/classes.h"
#include "instruments/drvr_misc.h"

namespace pmdrv {

namespace {

// Calibration factors as the sensors' labels give them (typical values of
// HP 8482A and 8481A sensors, HP sensor data sheets): frequency (Hz), factor
// (per cent).
struct Point {
    double hz, percent;
};
constexpr Point kSensor1[] = {
    {100e3, 97.9}, {300e3, 98.9}, {1e6, 99.4},  {3e6, 99.5},  {10e6, 99.6},  {30e6, 99.5},
    {100e6, 99.3}, {300e6, 98.6}, {1e9, 98.1},  {2e9, 97.2},  {3e9, 96.5},   {4.2e9, 95.2},
};
constexpr Point kSensor2[] = {
    {10e6, 99.9},  {30e6, 99.7},  {100e6, 99.6}, {1e9, 99.0},  {2e9, 98.6},   {4e9, 98.0},  {6e9, 97.5},
    {8e9, 97.0},   {10e9, 96.1},  {12e9, 95.4},  {14e9, 94.7}, {16e9, 93.6},  {18e9, 92.9},
};
const std::span<const Point> kSensors[] = {kSensor1, kSensor2};

enum class Units : uint8_t { Dbm, Watts, Vrms, Vpp };

// What each power-meter unit was told.
struct UnitState {
    Units units = Units::Dbm;
    int sensor = 1;
    double hz = 0;     // 0: no frequency, factor 100 %
    int averages = 1;  // the driver's own averaging
};

const Model* g_model = nullptr;
double* g_result = nullptr;
std::map<int16_t, UnitState> g_units;

UnitState& unit() { return g_units[class_unit()]; }

int16_t write_int(const char* format, int v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, format, v);
    return instr_write(buf);
}

int16_t write_double(const char* format, double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, format, v);
    return instr_write(buf);
}

bool linear(Units u) { return u != Units::Dbm; }

// A reading of the meter: dBm when `dbm`, else watts. -1 (posted).
int16_t reading(bool* dbm, double* value) {
    if (instr_write(g_model->trigger) != 0) return -1;
    if (g_model->reply == Reply::Number) {
        *dbm = !linear(unit().units);
        return instr_read_number(value);
    }
    // Reads end on the carriage return: the line feed after it is still
    // waiting when the next reading is asked for, and comes first.
    char buf[256];
    if (instr_read(buf) != 0) return -1;
    if (buf[0] == '\n' && buf[1] == '\0' && instr_read(buf) != 0) return -1;
    const char* reply = buf;
    while (*reply == '\n' || *reply == '\r') ++reply;
    for (size_t n = std::strlen(buf); n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n'); --n) buf[n - 1] = '\0';
    // Status, range digit, mode letter, then the value.
    if (std::strlen(reply) < 4) return err_text("DRIVER ERROR-> UNEXPECTED RESPONSE FROM PM <%.40s>", reply);
    if (reply[0] == 'R') return err_over_ranged(g_model->label);
    if (reply[0] == 'Q' || reply[0] == 'S') return err_text("DRIVER ERROR-> %s UNDER RANGED", g_model->label);
    char* end = nullptr;
    *value = std::strtod(reply + 3, &end);
    if (reply[0] != 'P' || end == reply + 3 || (reply[2] != 'A' && reply[2] != 'D'))
        return err_text("DRIVER ERROR-> UNEXPECTED RESPONSE FROM PM <%.40s>", reply);
    *dbm = reply[2] == 'D';
    return 0;
}

double to_watts(bool dbm, double v) { return dbm ? 1e-3 * std::pow(10.0, v / 10.0) : v; }

}  // namespace

void use(const Model& model, double* result) {
    g_model = &model;
    g_result = result;
}

int16_t mode(const Words& w) {
    static constexpr struct {
        const char* name;
        Units units;
    } kNames[] = {{"DBM", Units::Dbm}, {"WATTS", Units::Watts}, {"VRMS", Units::Vrms}, {"VPP", Units::Vpp}};
    if (!w[1]) return err_no_argument("PM MODE");
    const char* s = map_keyword(w[1], g_model->units);
    if (!s) return err_illegal_argument("PM MODE", w[1]);
    for (const auto& n : kNames)
        if (std::strcmp(w[1], n.name) == 0) unit().units = n.units;
    return instr_write(s);
}

int16_t unit_keyword(const Words& w) {
    const char* s = map_keyword(w[0], g_model->units);
    unit().units = std::strcmp(w[0], "DBM") == 0 ? Units::Dbm : Units::Watts;
    return instr_write(s);
}

int16_t range(const Words& w) {
    if (!w[1]) return err_no_argument("PM RANGE");
    if (std::strcmp(w[1], "AUTO") == 0) return instr_write(g_model->range_auto);
    double r = 0;
    if (!parse_number(w[1], &r) || r != std::floor(r)) return err_illegal_argument("PM RANGE", w[1]);
    if (r < 1 || r > 5) return err_over_range_value(r, "PM", "RANGE");
    return write_int(g_model->range_format, static_cast<int>(r));
}

int16_t avg(const Words& w) {
    double n = 0;
    if (drv::number_arg(w, 1, "PM AVG", &n) != 0) return -1;
    if (!(n >= 1 && n <= g_model->max_averages) || n != std::floor(n)) return err_exceed_range(n, "AVG", "PM");
    const int k = static_cast<int>(n);
    if (g_model->averages_power_of_two && (k & (k - 1)) != 0)
        return err_text("DRIVER ERROR-> PM AVG %d IS NOT A POWER OF TWO", k);
    if (!g_model->avg_format) {
        unit().averages = k;
        return 0;
    }
    if (g_model->averages_power_of_two) return write_int(g_model->avg_format, static_cast<int>(std::log2(k)));
    return write_int(g_model->avg_format, k);
}

int16_t freq(const Words& w) {
    double hz = 0;
    if (drv::number_arg(w, 1, "PM FREQ", &hz) != 0) return -1;
    const double cf = cal_factor(unit().sensor, hz);
    if (cf == 0) return err_text("DRIVER ERROR-> PM FREQ %g HZ IS OUTSIDE SENSOR %d'S DATA", hz, unit().sensor);
    unit().hz = hz;
    switch (g_model->cal_factor) {
        case CalFactor::Meter: return write_double(g_model->cal_format, hz / 1e6);
        case CalFactor::Sent: return write_double(g_model->cal_format, cf);
        case CalFactor::Driver: return 0;
    }
    return 0;
}

int16_t sensor(const Words& w) {
    double n = 0;
    if (drv::number_arg(w, 1, "PM SENSOR", &n) != 0) return -1;
    if (!(n >= 1 && n <= sensors()) || n != std::floor(n)) return err_illegal_argument("PM SENSOR", w[1]);
    unit().sensor = static_cast<int>(n);
    unit().hz = 0;
    if (g_model->sensor_format) return write_int(g_model->sensor_format, static_cast<int>(n));
    // A meter that applies the factor sent holds it: back to 100 %.
    if (g_model->cal_factor == CalFactor::Sent) return write_double(g_model->cal_format, 100.0);
    return 0;
}

int16_t ref(const Words& w) {
    if (g_model->ref.empty())
        return err_text("DRIVER ERROR-> %s POWER REFERENCE IS SET ON ITS FRONT PANEL", g_model->label);
    return drv::write_mapped(w, g_model->ref, "PM REF");
}

int16_t zero(const Words&) {
    if (instr_write(g_model->zero) != 0) return -1;
    wait_seconds(g_model->zero_seconds);
    return 0;
}

int16_t reset(const Words&) {
    unit() = UnitState{};
    return instr_write(g_model->reset);
}

// SEND: a reading (averaged by the driver where the meter does not), the
// sensor's factor taken out where the meter cannot, in the unit asked for.
int16_t send(const Words&) {
    UnitState& u = unit();
    const int n = g_model->avg_format ? 1 : u.averages;
    double watts = 0;
    for (int i = 0; i < n; ++i) {
        bool dbm = false;
        double v = 0;
        if (reading(&dbm, &v) != 0) return -1;
        watts += to_watts(dbm, v);
    }
    watts /= n;
    if (g_model->cal_factor == CalFactor::Driver && u.hz > 0) watts /= cal_factor(u.sensor, u.hz) / 100.0;
    switch (u.units) {
        case Units::Dbm:
            if (!(watts > 0)) return err_text("DRIVER ERROR-> %s READS NO POWER FOR DBM", g_model->label);
            *g_result = 10 * std::log10(watts / 1e-3);
            break;
        case Units::Watts: *g_result = watts; break;
        case Units::Vrms: *g_result = std::sqrt(std::max(watts, 0.0) * 50); break;
        case Units::Vpp: *g_result = 2 * std::sqrt(2.0) * std::sqrt(std::max(watts, 0.0) * 50); break;
    }
    return 0;
}

double cal_factor(int sensor, double f) {
    if (sensor < 1 || sensor > sensors()) return 0;
    const std::span<const Point> pts = kSensors[sensor - 1];
    if (!(f >= pts.front().hz && f <= pts.back().hz)) return 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        if (f > pts[i].hz) continue;
        const double x = std::log(f / pts[i - 1].hz) / std::log(pts[i].hz / pts[i - 1].hz);
        return pts[i - 1].percent + (pts[i].percent - pts[i - 1].percent) * x;
    }
    return pts.back().percent;
}

int sensors() { return static_cast<int>(std::size(kSensors)); }

}  // namespace pmdrv
