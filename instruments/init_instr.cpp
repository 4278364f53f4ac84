// Starting the instrument layer, resetting every instrument, and the use
// marks of the inventory.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "instruments/init_instr.h"

#include <cstring>
#include <string>

#include "config/config.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "gpib/gpib.h"
#include "instruments/classes.h"
#include "platform/brk.h"

namespace {

constexpr int16_t kBoard0 = -1;

bool starts_with(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// The reset of one entry through its class function; 1 when the entry's
// class resets nothing (the DUT).
int16_t reset_entry(const InstrEntry& e) {
    const std::string& n = *e.name;
    const char* reset = "RESET";
    double unused = 0;
    if (starts_with(n, "Dc")) return Dc(reset, &unused, e.unit);
    if (starts_with(n, "Dm")) return Dm(reset, &unused, e.unit);
    if (starts_with(n, "Os")) return Osc(reset, &unused, e.unit);
    if (starts_with(n, "Cg")) return Cg(reset, e.unit);
    if (starts_with(n, "Fg")) return Fg(reset, e.unit);
    if (starts_with(n, "Pm")) return Pm(reset, &unused, e.unit);
    if (starts_with(n, "Ps")) return Ps(reset, e.unit);
    if (starts_with(n, "Sg")) return Sg(reset, e.unit);
    if (starts_with(n, "Sm")) return Sm(reset);
    if (starts_with(n, "Rt")) return Rt(reset, e.unit);
    if (starts_with(n, "Atten")) return Atten(reset, e.unit);
    if (starts_with(n, "Driver")) {
        char word[] = "RESET";
        return Driver(word, word, e.unit);
    }
    return 1;
}

// The resetting mark for the length of one Gp_reset, however it ends: an
// operator interrupt unwinds through it, and a mark left set would keep
// every later lookup from marking its instrument used (the data log lists
// only those).
struct ResettingMark {
    ResettingMark() { set_instr_resetting(true); }
    ~ResettingMark() { set_instr_resetting(false); }
    ResettingMark(const ResettingMark&) = delete;
    ResettingMark& operator=(const ResettingMark&) = delete;
};

}  // namespace

int16_t Gp_reset() {
    trace_driver("Gp_reset()");
    ResettingMark resetting;
    bool failed = false;
    int16_t last = 0;
    for (InstrEntry* e = inventory(); e; e = e->next) {
        if (!e->name) continue;
        trace_driver("Resetting Device <" + *e->name + ">");
        const int16_t r = reset_entry(*e);
        if (r == 1) continue;
        last = r;
        if (r == -1) {
            // One instrument that does not reset must not keep the others
            // from it: it is shown and the loop goes on.
            system_error();
            failed = true;
        }
    }
    return failed ? -1 : last;
}

int16_t init_instr() {
    trace_driver("init_instr()");
    if (load_inventory() != 0) {
        // The inventory is read again at the next need, so a past-due
        // instrument keeps every test that needs one from running.
        return -1;
    }
    if (!instr_layer_started()) return 0;
    bool instruments = false;
    for (InstrEntry* e = inventory(); e; e = e->next)
        if (!e->name || !starts_with(*e->name, "Dut")) instruments = true;
    if (!instruments) return 0;
    gpib_online(kBoard0);
    return Gp_reset();
}

void clear_used_flags() {
    plat::CriticalGuard guard;
    for (InstrEntry* e = inventory(); e; e = e->next) e->used = 0;
}
