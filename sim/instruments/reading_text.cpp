#include "sim/instruments/reading_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {

std::string sci_text(double value, double resolution) {
    const double mag = std::fabs(value);
    const int res_exp = resolution > 0 ? static_cast<int>(std::floor(std::log10(resolution) + 1e-9)) : -6;
    int e = mag > 0 ? static_cast<int>(std::floor(std::log10(mag))) : res_exp;
    double m = mag / std::pow(10.0, e);
    int places = std::clamp(e - res_exp, 0, 9);
    // Rounding may carry into a new digit (9.9999996 -> 10.00000).
    const double scale = std::pow(10.0, places);
    if (std::round(m * scale) / scale >= 10.0) {
        ++e;
        m /= 10;
        places = std::clamp(e - res_exp, 0, 9);
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%.*fE%c%d", value < 0 ? '-' : '+', places, m, e < 0 ? '-' : '+', std::abs(e));
    return buf;
}

}  // namespace sim
