// Drives the correction-table reader the way the fuzz target does: the
// parse of any bytes and, when the table is accepted, corrections across
// the whole plan and level range, each of which must be no answer (0) or a
// factor inside the bounds every accepted factor keeps. Shared by the fuzz
// target and the corpus replay test.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "drivers/sg_table.h"

namespace sg_table_fuzzing {

// The parse result: the attenuation, or -1 when refused.
inline int sg_table_exercise(std::string_view bytes) {
    static sgtable::SgTable table;
    const int attenuation = sgtable::parse_sg_table(bytes, &table);
    if (attenuation < 0) {
        if (table.rows != 0) std::abort();  // a refused table leaves nothing behind
        return -1;
    }
    if (table.rows < sgtable::MIN_ROWS || table.rows > sgtable::MAX_ROWS) std::abort();
    for (double f = 0.05; f <= 1100; f *= 1.37) {
        for (double dbm = -45; dbm <= 20; dbm += 2.9) {
            const double vpp = 0.632455532 * std::pow(10.0, dbm / 20.0) / attenuation;
            const double c = sgtable::sg_correction(table, f, vpp, attenuation);
            if (c == 0.0) continue;
            if (!(c >= sgtable::FACTOR_MIN - 1e-9 && c <= sgtable::FACTOR_MAX + 1e-9)) std::abort();
        }
    }
    return attenuation;
}

}  // namespace sg_table_fuzzing
