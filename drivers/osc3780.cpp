// The KOV 3780 oscilloscope as a measuring instrument (class Osc): four
// channels, an A and a B (delayed) time base, and its measurement readout.
//
// Its language: "CH<n> VOLTS:<v>" (1-2-5 from 2 mV to 5 V per division),
// "CH<n> COUPL:AC|DC|GND", "CH<n> POS:<div>", "HOR ASEC:<s>" (1-2-5 from
// 500 ps to 0.5 s per division), "HOR MODE:A|ALT|B", "DLYTIME:<s>",
// "ATR MODE:AUTO|NORM|SGL", "BTR MODE:RUNS|TRIG", "ATR LEVEL:<v>",
// "ATR SLOPE:PLUS|MINUS", "ATR COUPL:AC|DC|NOISE|HFREJ|LFREJ",
// "ATR SOURCE:CH<n>|LINE|EXT", "DELTA MODE:OFF|DV|DT" (the cursors),
// "AUTOSET", "FIND" (the traces brought on screen), "SAVE <n>"/"RECALL <n>"
// (front-panel set-ups 1 to 30), "INIT"; "MEAS <what>,CH<n>" chooses the
// measurement (PK2PK, FREQ, PERIOD, MEAN, RMS, RISE, WIDTH, DELTA) and
// "MEAS?" answers it; "RQS?"/"RQS ON; OPC ON; MEAS?" as the 3780's
// multimeter.
//
// VALUE? <what> <CHn>: that measurement now, into the result. SEND: the
// chosen measurement through the service request. FREQ_SPEC, PER_SPEC and
// PEAK_SPEC give the lower and upper tolerance (per cent of the reading)
// of the 3780's frequency, period and peak-to-peak readouts (the 3780
// operator manual: +-0.01 % and +-0.1 % for frequency and period by range,
// +-2 % peak to peak).
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr int kChannels = 4;
constexpr double kMinVoltsDiv = 2e-3, kMaxVoltsDiv = 5;
constexpr double kMinSecDiv = 500e-12, kMaxSecDiv = 0.5;
constexpr int kSetups = 30;

constexpr KeywordRow kAtrMode[] = {{"AUTO", "ATR MODE:AUTO"}, {"NORM", "ATR MODE:NORM"}, {"SGL", "ATR MODE:SGL"}};
constexpr KeywordRow kBtrMode[] = {{"RUNS", "BTR MODE:RUNS"}, {"TRIG", "BTR MODE:TRIG"}};
constexpr KeywordRow kHorMode[] = {{"A", "HOR MODE:A"}, {"ALT", "HOR MODE:ALT"}, {"B", "HOR MODE:B"}};
constexpr KeywordRow kDelta[] = {{"OFF", "DELTA MODE:OFF"}, {"VOLTS", "DELTA MODE:DV"}, {"TIME", "DELTA MODE:DT"}};
constexpr KeywordRow kSlope[] = {{"POS", "ATR SLOPE:PLUS"}, {"NEG", "ATR SLOPE:MINUS"}};
constexpr KeywordRow kTrigCoup[] = {{"AC", "ATR COUPL:AC"},       {"DC", "ATR COUPL:DC"},
                                    {"NOISE", "ATR COUPL:NOISE"}, {"HFREJ", "ATR COUPL:HFREJ"},
                                    {"LFREJ", "ATR COUPL:LFREJ"}};
constexpr KeywordRow kTrigSource[] = {{"CH1", "ATR SOURCE:CH1"}, {"CH2", "ATR SOURCE:CH2"},
                                      {"CH3", "ATR SOURCE:CH3"}, {"CH4", "ATR SOURCE:CH4"},
                                      {"LINE", "ATR SOURCE:LINE"}, {"EXT", "ATR SOURCE:EXT"}};
constexpr const char* kCouplings[] = {"AC", "DC", "GND"};
constexpr const char* kMeasures[] = {"PK2PK", "FREQ", "PERIOD", "MEAN", "RMS", "RISE", "WIDTH", "DELTA"};

constexpr SpecRow kFreqSpec[] = {{0.5, 1e6, -0.01, 0.01}, {1e6, 500e6 * 1.000001, -0.1, 0.1}, {-1.0, 0, 0, 0}};
constexpr SpecRow kPerSpec[] = {{2e-9 / 1.000001, 1e-6, -0.1, 0.1}, {1e-6, 2.000001, -0.01, 0.01}, {-1.0, 0, 0, 0}};
constexpr SpecRow kPeakSpec[] = {{0, 400.000001, -2.0, 2.0}, {-1.0, 0, 0, 0}};

double* g_result = nullptr;

// "CH1" .. "CH4": the channel number, or 0 after the message.
int channel(const Words& w, size_t i, const char* what) {
    if (!w[i]) {
        err_no_argument(what);
        return 0;
    }
    if (std::strncmp(w[i], "CH", 2) == 0 && w[i][2] >= '1' && w[i][2] <= '0' + kChannels && !w[i][3])
        return w[i][2] - '0';
    err_illegal_argument(what, w[i]);
    return 0;
}

// A value of a 1-2-5 sequence within the limits.
bool one_two_five(double v, double low, double high) {
    if (!(v >= low * 0.999999 && v <= high * 1.000001)) return false;
    const double e = std::floor(std::log10(v) + 1e-9);
    const double m = v / std::pow(10.0, e);
    return std::fabs(m - 1) < 1e-6 || std::fabs(m - 2) < 1e-6 || std::fabs(m - 5) < 1e-6;
}

int16_t write(const char* format, ...) __attribute__((format(printf, 1, 2)));
int16_t write(const char* format, ...) {
    char buf[96];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return instr_write(buf);
}

int16_t voltdiv(const Words& w) {
    const int ch = channel(w, 1, "OSC VOLTDIV");
    if (!ch) return -1;
    double v = 0;
    if (drv::number_arg(w, 2, "OSC VOLTDIV", &v) != 0) return -1;
    if (!one_two_five(v, kMinVoltsDiv, kMaxVoltsDiv)) return err_over_range_value(v, "OSC", "VOLTDIV");
    return write("CH%d VOLTS:%g", ch, v);
}

int16_t coup(const Words& w) {
    const int ch = channel(w, 1, "OSC COUP");
    if (!ch) return -1;
    if (!w[2]) return err_no_argument("OSC COUP");
    for (const char* c : kCouplings)
        if (std::strcmp(w[2], c) == 0) return write("CH%d COUPL:%s", ch, c);
    return err_illegal_argument("OSC COUP", w[2]);
}

int16_t position(const Words& w) {
    const int ch = channel(w, 1, "OSC POSITION");
    if (!ch) return -1;
    double div = 0;
    if (drv::number_arg(w, 2, "OSC POSITION", &div) != 0) return -1;
    if (std::fabs(div) > 10) return err_over_range_value(div, "OSC", "POSITION");
    return write("CH%d POS:%g", ch, div);
}

int16_t secdiv(const Words& w) {
    double s = 0;
    if (drv::number_arg(w, 1, "OSC SECDIV", &s) != 0) return -1;
    if (!one_two_five(s, kMinSecDiv, kMaxSecDiv)) return err_over_range_value(s, "OSC", "SECDIV");
    return write("HOR ASEC:%g", s);
}

int16_t delay(const Words& w) {
    double s = 0;
    if (drv::number_arg(w, 1, "OSC DELAY", &s) != 0) return -1;
    if (!(s >= 0 && s <= 5)) return err_over_range_value(s, "OSC", "DELAY");
    return write("DLYTIME:%e", s);
}

int16_t level(const Words& w) {
    double v = 0;
    if (drv::number_arg(w, 1, "OSC LEVEL", &v) != 0) return -1;
    if (std::fabs(v) > 40) return err_over_range_value(v, "OSC", "LEVEL");
    return write("ATR LEVEL:%g", v);
}

int16_t setup(const Words& w, const char* code) {
    double n = 0;
    const std::string what = std::string("OSC ") + w[0];
    if (drv::number_arg(w, 1, what.c_str(), &n) != 0) return -1;
    if (!(n >= 1 && n <= kSetups) || n != std::floor(n)) return err_illegal_argument(what.c_str(), w[1]);
    return write("%s %d", code, static_cast<int>(n));
}
int16_t save(const Words& w) { return setup(w, "SAVE"); }
int16_t recall(const Words& w) { return setup(w, "RECALL"); }

int16_t value(const Words& w) {
    if (!w[1]) return err_no_argument("OSC VALUE?");
    const char* what = nullptr;
    for (const char* m : kMeasures)
        if (std::strcmp(w[1], m) == 0) what = m;
    if (!what) return err_illegal_argument("OSC VALUE?", w[1]);
    const int ch = channel(w, 2, "OSC VALUE?");
    if (!ch) return -1;
    if (write("MEAS %s,CH%d", what, ch) != 0) return -1;
    return instr_query_number("MEAS?", g_result);
}

int16_t send(const Words& w) { return drv::kov3780_reading("MEAS?", drv::send_timeout(w[1]), g_result); }

int16_t atr_mode(const Words& w) { return drv::write_mapped(w, kAtrMode, "OSC ATR_MODE"); }
int16_t btr_mode(const Words& w) { return drv::write_mapped(w, kBtrMode, "OSC BTR_MODE"); }
int16_t hor_mode(const Words& w) { return drv::write_mapped(w, kHorMode, "OSC HOR_MODE"); }
int16_t delta(const Words& w) { return drv::write_mapped(w, kDelta, "OSC DELTA_MODE"); }
int16_t slope(const Words& w) { return drv::write_mapped(w, kSlope, "OSC SLOPE"); }
int16_t trigcoup(const Words& w) { return drv::write_mapped(w, kTrigCoup, "OSC TRIGCOUP"); }
int16_t trigsource(const Words& w) { return drv::write_mapped(w, kTrigSource, "OSC TRIGSOURCE"); }
int16_t autos(const Words&) { return instr_write("AUTOSET"); }
int16_t find(const Words&) { return instr_write("FIND"); }
int16_t reset(const Words&) { return instr_write("INIT"); }
int16_t freq_spec(const Words& w) { return drv::spec_keyword(w, "OSC", kFreqSpec, g_result, true); }
int16_t per_spec(const Words& w) { return drv::spec_keyword(w, "OSC", kPerSpec, g_result, true); }
int16_t peak_spec(const Words& w) { return drv::spec_keyword(w, "OSC", kPeakSpec, g_result, true); }

constexpr CommandRow kTable[] = {
    {"ATR_MODE", atr_mode}, {"AUTOS", autos},     {"BTR_MODE", btr_mode}, {"COUP", coup},
    {"DELTA_MODE", delta},  {"DELAY", delay},     {"FIND", find},         {"FREQ_SPEC", freq_spec},
    {"HOR_MODE", hor_mode}, {"LEVEL", level},     {"PEAK_SPEC", peak_spec}, {"PER_SPEC", per_spec},
    {"POSITION", position}, {"RECALL", recall},   {"RESET", reset},       {"SAVE", save},
    {"SECDIV", secdiv},     {"SEND", send},       {"SLOPE", slope},       {"TRIGCOUP", trigcoup},
    {"TRIGSOURCE", trigsource}, {"VALUE?", value}, {"VOLTDIV", voltdiv},  {"NATIVE", native_command},
};

}  // namespace

int16_t osc3780(const char* command, double* result) {
    trace_driver("osc3780()");
    g_result = result;
    return run_driver("KOV 3780", command, kTable);
}
