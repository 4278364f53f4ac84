// The generic driver of GPIB devices that have no model driver.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "executive/os_env.h"
#include "executive/os_misc.h"
#include "instruments/classes.h"
#include "instruments/drvr_util.h"

namespace {

// What "RESET" writes to a device of the generic driver.
struct GenericReset {
    const char* driver;
    const char* first;
    const char* second;  // nullptr: none
};
constexpr GenericReset kResets[] = {
    {"wsa617", "INIT", nullptr},  // sampling oscilloscope
    {"pgs4410", "*CLS", "*RST"},  // pulse generators
    {"pgs4420", "*CLS", "*RST"},
    {"pgs4430", "*CLS", "*RST"},
};

int16_t reset(const char* driver) {
    for (const GenericReset& r : kResets) {
        if (std::strcmp(r.driver, driver) != 0) continue;
        if (instr_write(r.first) != 0) return -1;
        return r.second ? instr_write(r.second) : 0;
    }
    return 0;
}

}  // namespace

int16_t Driver(const char* command_word, char* data, int16_t unit) {
    trace_driver("Driver()");
    const char* driver = find_instrument("Driver", unit);
    if (!driver) return -1;
    if (real_instrument() == 0) return err_no_manual_driver(driver);
    std::string word = command_word ? command_word : "";
    make_upper(word);
    if (word == "WRITE") return instr_write(data ? data : "");
    if (word == "READ") {
        if (!data) return err_no_argument("Driver READ");
        return instr_read(data);
    }
    if (word == "POLL") return instr_poll();
    if (word == "WAIT") {
        double seconds = 0;
        if (!data || !parse_number(data, &seconds)) return err_illegal_argument("Driver WAIT", data);
        return g_wait(static_cast<int>(seconds));
    }
    if (word == "RESET") return reset(driver);
    return err_text("DRIVER ERROR-> %s COMMAND NOT SUPPORTED IN GENERIC DRIVER", word.c_str());
}
