// Readings as the instruments send them.
#pragma once

#include <string>

namespace sim {

// A reading in scientific notation with as many mantissa digits as the
// resolution shows and a short exponent: "+1.234567E+0", "-4.9981E-3".
std::string sci_text(double value, double resolution);

}  // namespace sim
