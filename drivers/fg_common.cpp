// Amplitude units and refusals of the function-generator drivers.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/fg_common.h"

#include <cmath>
#include <cstring>

#include "drivers/drv_common.h"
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

}  // namespace fgdrv
