// Amplitude units and refusals of the function-generator drivers.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/fg_common.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "drivers/drv_common.h"
#include "config/config.h"
#include "instruments/drvr_util.h"

namespace fgdrv {

double crest_pp_per_rms(Wave w) {
    switch (w) {
        case Wave::Sine: return 2 * std::sqrt(2.0);
        case Wave::Triangle:
        case Wave::Ramp: return 2 * std::sqrt(3.0);
        default: return 2.0;
    }
}

double to_vpp(const char* keyword, double x, Wave w) {
    if (std::strcmp(keyword, "VPK") == 0) return 2 * x;
    if (std::strcmp(keyword, "VRMS") == 0) return x * crest_pp_per_rms(w);
    // dBm: the power into 50 ohms, whatever the waveform.
    if (std::strcmp(keyword, "DBM") == 0) return std::sqrt(1e-3 * std::pow(10.0, x / 10.0) * 50) * crest_pp_per_rms(w);
    return x;
}

int16_t not_on_model(const Words& w, const char* model) {
    return err_text("DRIVER ERROR-> FG %s COMMAND NOT SUPPORTED BY THE %s", w[0], model);
}

int16_t fg_number(const Words& w, size_t i, double* value) {
    const std::string what = std::string("FG ") + w[0];
    return drv::number_arg(w, i, what.c_str(), value);
}

int16_t write_value(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return instr_write(buf);
}

int16_t amplitude(const Words& w, Output& out, const Limits& lim, const char* format) {
    double x = 0;
    if (fg_number(w, 1, &x) != 0) return -1;
    const double vpp = to_vpp(w[0], x, out.wave);
    if (!(vpp >= lim.min_vpp && vpp <= lim.max_vpp) || std::fabs(out.offset) + vpp / 2 > lim.max_peak + 1e-12)
        return err_exceed_range(x, w[0], "FG");
    out.vpp = vpp;
    return write_value(format, vpp);
}

int16_t offset(const Words& w, Output& out, const Limits& lim, const char* format) {
    double v = 0;
    if (fg_number(w, 1, &v) != 0) return -1;
    const double peak = out.wave == Wave::Dc ? 0 : out.vpp / 2;
    if (std::fabs(v) > lim.max_offset || std::fabs(v) + peak > lim.max_peak + 1e-12)
        return err_exceed_range(v, "OFFSET", "FG");
    out.offset = v;
    return write_value(format, v);
}

int16_t width(const Words& w, const Limits& lim, const char* format) {
    double t = 0;
    if (fg_number(w, 1, &t) != 0) return -1;
    if (!(t >= lim.min_width && t <= lim.max_width)) return err_exceed_range(t, "WIDTH", "FG");
    return write_value(format, t);
}

int16_t duty(const Words& w, const Limits& lim, const char* format) {
    double d = 0;
    if (fg_number(w, 1, &d) != 0) return -1;
    if (!(d >= lim.min_duty && d <= lim.max_duty)) return err_exceed_range(d, "DUTY", "FG");
    return write_value(format, d);
}

int16_t nburst(const Words& w, const Limits& lim, const char* format) {
    double n = 0;
    if (fg_number(w, 1, &n) != 0) return -1;
    if (!(n >= 1 && n <= lim.max_burst) || n != std::floor(n)) return err_exceed_range(n, "NBURST", "FG");
    return write_value(format, n);
}

}  // namespace fgdrv
