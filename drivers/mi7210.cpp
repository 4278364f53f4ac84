// KOV MI7210 measurement interface with a DEVM70 relay card in one of its
// slots: "sel <slot>" selects a slot, "sel?" answers "SEL <slot>", "NAM?"
// the selected card's name ("NAME DEVM70 ..."), "cha 3;dir 255" makes
// channel 3 an output port, "data 0" energises the relay, "data 1" releases
// it. Status bytes: 97 command error, 98 execution error.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_misc.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr int16_t kCommandError = 97;
constexpr int16_t kExecutionError = 98;
constexpr int kLastSlot = 3;
constexpr int kSelectMs = 100;  // a slot answers this long after it is selected

constexpr KeywordRow kRelay[] = {{"ON", "data 0"}, {"OFF", "data 1"}};

int g_slot = -1;       // the relay card's slot, once found
bool g_set_up = false;  // its relay port made an output

int16_t find_card() {
    char reply[256];
    if (instr_query("sel?", reply) != 0) return -1;
    int first = 0;
    if (std::sscanf(reply, "SEL %d", &first) != 1 || first < 0)
        return err_text("DRIVER ERROR-> UNEXPECTED RESPONSE FROM MI7210");
    for (int slot = first; slot <= kLastSlot; ++slot) {
        char sel[16];
        std::snprintf(sel, sizeof sel, "sel %d", slot);
        if (instr_write(sel) != 0) return -1;
        wait_ms(kSelectMs);
        if (instr_query("NAM?", reply) != 0) return -1;
        if (std::strncmp(reply, "NAME DEVM70", 11) == 0) {
            g_slot = slot;
            return 0;
        }
    }
    return err_text("DRIVER ERROR-> MI7210 HAS NO DEVM70 RELAY CARD IN SLOTS %d TO %d", first, kLastSlot);
}

int16_t reset(const Words&) {
    if (g_slot < 0 && find_card() != 0) return -1;
    char buf[48];
    std::snprintf(buf, sizeof buf, "sel %d; cha 3;dir 255;data 1", g_slot);
    if (instr_write(buf) != 0) return -1;
    g_set_up = true;
    return 0;
}

int16_t relay(const Words& w) {
    // The instruments' reset at each test passes the relay unit by; until
    // its port is an output, "data" moves nothing.
    if (!g_set_up && reset(w) != 0) return -1;
    char buf[32];
    std::snprintf(buf, sizeof buf, "sel %d;%s", g_slot, map_keyword(w[0], kRelay));
    if (instr_write(buf) != 0) return -1;
    const int16_t stb = drv::poll_status();
    if (stb < 0) return -1;
    if (stb == kCommandError) return err_internal("MI7210 RELAY");
    return 0;
}

constexpr CommandRow kTable[] = {
    {"ON", relay}, {"OFF", relay}, {"RESET", reset}, {"NATIVE", native_command},
};

}  // namespace

int16_t mi7210(const char* command, const char*) {
    trace_driver("mi7210()");
    const int16_t stb = drv::poll_status();
    if (stb < 0) return -1;
    if (stb == kExecutionError) return err_text("DRIVER ERROR-> MI7210 EXECUTION ERROR");
    if (stb == kCommandError) return err_text("DRIVER ERROR-> MI7210 COMMAND ERROR");
    return run_driver("KOV MI7210", command, kTable);
}

void mi7210_forget() {
    g_slot = -1;
    g_set_up = false;
}
