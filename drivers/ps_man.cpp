// The manual supply: a supply that is not on the bus, set by the operator
// as the instructions say.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "console/console.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/classes.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

// Set by a RESET instruction, cleared by every other one: a second RESET in
// a row asks the operator nothing.
std::map<std::pair<std::string, int16_t>, bool> g_set;

bool& set_flag() { return g_set[{class_driver_name(), class_unit()}]; }

std::string instruction(const char* rest) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "SET: %s (PS unit %d) %s", class_driver_name().c_str(), class_unit(), rest);
    return buf;
}

int16_t reset(const Words&) {
    bool& set = set_flag();
    if (set) return 0;
    show_and_wait(instruction("OUTPUT Control to OFF or 0.0 Volt"));
    set = true;
    return 0;
}

int16_t out(const Words& w) {
    if (!w[1]) return err_no_argument("PS OUT");
    if (std::strcmp(w[1], "ON") != 0 && std::strcmp(w[1], "OFF") != 0) return err_illegal_argument("PS OUT", w[1]);
    show_and_wait(instruction((std::string("OUTPUT Control to ") + w[1]).c_str()));
    set_flag() = false;
    return 0;
}

int16_t setting(const Words& w) {
    const bool amp = std::strcmp(w[0], "AMP") == 0;
    const std::string what = std::string("PS ") + w[0];
    double v = 0;
    if (drv::number_arg(w, 1, what.c_str(), &v) != 0) return -1;
    if (v < -100 || v > 100) return err_text("DRIVER ERROR-> Ps %s %s requested setting out of range", w[0], w[1]);
    const std::string text = std::string(amp ? "CURRENT" : "VOLTAGE") + " Control to " + format_si(v, 6) +
                             (amp ? "A" : "V");
    show_and_wait(instruction(text.c_str()));
    set_flag() = false;
    return 0;
}

// No "NATIVE": a supply off the bus has nothing to write to (the current
// instrument is still the last bus instrument used).
constexpr CommandRow kTable[] = {
    {"RESET", reset}, {"OUT", out}, {"AMP", setting}, {"VOLTS", setting},
};

}  // namespace

int16_t ps_man(const char* command, double*) {
    trace_driver("ps_man()");
    return run_driver("PS", command, kTable);
}
