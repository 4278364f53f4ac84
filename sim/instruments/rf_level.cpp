#include "sim/instruments/rf_level.h"

#include <cmath>

namespace sim {

double RfLevelModel::generator_error_db(double f, double set_dbm) const {
    const double decades = std::log10(std::max(f, 1.0));
    double e = offset_db + slope_db_per_ghz * f / 1e9;
    for (const Ripple& r : ripple) e += r.db * std::sin(2 * M_PI * decades / r.decades + r.phase);
    // The bow is zero at both ends of the characterized range and largest
    // in its middle.
    const double x = (set_dbm + 37.0) / 53.5;
    e += level_slope_db * set_dbm / 10.0 + level_bow_db * 4 * x * (1 - x);
    return e;
}

double RfLevelModel::path_loss_db(double f) const {
    const double ghz = f / 1e9;
    return pad_error_db + pad_slope_db_per_ghz * ghz + cable_skin_db * std::sqrt(f / 100e6) +
           cable_dielectric_db * ghz + switch_rolloff_db * ghz * ghz * ghz;
}

double RfLevelModel::gain(double f, double set_dbm) const {
    return std::pow(10.0, (generator_error_db(f, set_dbm) - path_loss_db(f)) / 20.0);
}

RfLevelModel fluke6060a_station_unit() {
    // A unit well inside the 6060A's published level accuracy (+-1 dB from
    // +13 to -127 dBm, operator manual data), with a flatness
    // ripple of a few tenths of a dB, as such generators show when a power
    // meter is swept across them.
    RfLevelModel m;
    m.offset_db = 0.12;
    m.ripple = {{0.22, 3.1, 4.2}, {0.05, 1.7, 2.3}};
    m.slope_db_per_ghz = -0.15;
    m.level_slope_db = 0.015;
    m.level_bow_db = 0.05;
    // A 6 dB (2X) pad at the connector and a metre of cable through the
    // relay scanner: 0.05 dB at 100 MHz, about 0.6 dB at 1 GHz.
    m.pad_ratio = 2;
    m.pad_error_db = 0.02;
    m.pad_slope_db_per_ghz = 0.03;
    m.cable_skin_db = 0.025;
    m.cable_dielectric_db = 0.2;
    m.switch_rolloff_db = 0.3;
    return m;
}

}  // namespace sim
