#include "testlib/histogram_amplitude.h"

#include <cctype>
#include <string>

#include "testlib/dut_helpers.h"

int histogram_amplitude_with(double vdiv, double* out, const std::function<int(double*)>& read_rms,
                             const std::function<void(int)>& pause) {
    const int readings = (vdiv < 0.005 || vdiv > 1.0) ? 5 : 1;
    double rms = 0.0;
    for (int k = 0; k < readings; ++k) {
        double value = 0.0;
        if (read_rms(&value) != 0) return -1;
        rms += value;
        if (readings > 1) pause(500);
    }
    rms /= readings;
    *out = rms / vdiv * 2.828;
    return 0;
}

int histogram_amplitude(double vdiv, double* out) {
    // The measurement runs on the source the data commands point at.
    std::string source;
    if (read_dut_str("DATA:SOURCE?", &source) != 0) return -1;
    while (!source.empty() && std::isspace(static_cast<unsigned char>(source.back()))) source.pop_back();
    return histogram_amplitude_with(
        vdiv, out,
        [&](double* value) { return read_dut_immed("RMS", value, source.c_str(), "HISTOGRAM"); },
        [](int ms) { wait_ms(ms); });
}
