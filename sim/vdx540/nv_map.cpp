#include "sim/vdx540/nv_map.h"

#include <cmath>

#include "sim/vdx540/front_end.h"

namespace sim::nvmap {

void nv_defaults(NvRam& nv, const UnitSpec& unit) {
    nv.put(NvType::Long, kVertStatus, 547);
    nv.put(NvType::Long, kSpcStatus, 547);
    // Nominal reference gains; a preset whose references were once
    // calibrated wrong stores gains that far off the unit's true ones.
    const char* const kCvr[3] = {"cvr_gain_error_x100", "cvr_gain_error_x10", "cvr_gain_error_x1"};
    const double nominal[3] = {0.01, 0.1, 1.0};
    for (int r = 0; r < 3; ++r) {
        double g = nominal[r];
        if (unit.stored_cvr_error) g *= (1 + unit.truth.get(kCvr[r], 0)) * (1 + (*unit.stored_cvr_error)[r]);
        nv.put(NvType::Float, kCvrGains + 4 * (r + 1), g);
    }
    for (int c = 0; c < 4; ++c) nv.put(NvType::Word, kLfDacs + 2 * c, 2048);
    nv.put(NvType::Byte, kCalTemp, std::lround(unit.stored_cal_temp));
    nv.put(NvType::Long, kTempSkew, 1620);
    for (int c = 0; c < 4; ++c) {
        for (int k = 1; k <= 13; ++k) nv.put(NvType::Word, kHfDacs[c] + 2 * k, 2048);
    }
    for (int r = 0; r < 4; ++r) {
        const bool slow = r % 2 == 1;
        nv.put(NvType::Float, kRamps[r], slow ? 6e-6 : 300e-9);
        nv.put(NvType::Float, kRamps[r] + 4, slow ? 30e-9 : 1.9e-9);
        nv.put(NvType::Long, kRamps[r] + 8, slow ? -5 : 0);
    }
    nv.put(NvType::Float, kPnpT1, 0);
    nv.put(NvType::Float, kPnpT2, 0);
    for (int k = 0; k < 11; ++k) nv.put(NvType::Long, kSkews + 4 * k, 0);
    if (unit.stored_cvr_error) {
        // Its self-calibration was made, warm, with the wrong reference gains.
        const SpcRun run = self_calibration(unit, nv, 35);
        write_spc(nv, run.data);
        nv.put(NvType::Long, kSpcStatus, run.ok() ? 548 : 549);
    }
}

}  // namespace sim::nvmap
