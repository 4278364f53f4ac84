// The driver table: every inventory driver name a class accepts, in the
// order the class compares them.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "instruments/driver_table.h"

#include <cstring>

#include "drivers/drivers.h"

namespace {

constexpr DriverRow kRows[] = {
    {"Atten", "tm4471", "tm4471", tm4471, "tm4471", Use::Bus},
    {"Atten", "at7210", "at7210", at7210, "at7210", Use::Bus},

    {"Dc", "dc7210", "dc7210", dc7210, "dc7210", Use::Bus},
    {"Dc", "dc3780", "dc3780", dc3780, "dc3780", Use::Bus},

    {"Dm", "hp3456a", "hp3456a", hp3456a, "hp3456a", Use::Bus},
    {"Dm", "hp3478a", "hp3478a", hp3478a, "hp3478a", Use::Bus},
    {"Dm", "fl8840a", "fl8840a", fl8840a, "fl8840a", Use::Bus},
    {"Dm", "fl8842a", "fl8840a", fl8840a, "fl8842a", Use::Bus},
    {"Dm", "dm3780", "dm3780", dm3780, "dm3780", Use::Bus},
    {"Dm", "dm7210", "dm7210", dm7210, "dm7210", Use::Bus},
    {"Dm", "dm7310", "dm7310", dm7310, "dm7310", Use::Bus},

    {"Fg", "fg7210", "fg7210", fg7210, "fg7210", Use::Bus},
    {"Fg", "hp3325a", "hp3325a", hp3325a, "hp3325a", Use::Bus},
    {"Fg", "hp8116a", "hp8116a", hp8116a, "hp8116a", Use::Bus},

    {"Osc", "osc3780", "osc3780", osc3780, "osc3780", Use::Bus},

    {"Ps", "ps7210", "ps7210", ps7210, "ps7210", Use::Bus},
    {"Ps", "ps7204", "ps7204", ps7204, "ps7204", Use::Bus},
    {"Ps", "dp4400", "dp4400", dp4400, "dp4400", Use::Bus},
    {"Ps", nullptr, "ps_man", ps_man, nullptr, Use::Manual},

    // The router's relay scanners. Only bus entries: a lookup of a manual
    // entry leaves the current instrument as it was, so a "*Rt" entry would
    // switch the relays of whatever instrument was used last.
    {"Rt", "rx3100", "rt_rx3100", rt_rx3100, "rx3100", Use::Bus},
    {"Rt", "si7220", "rt_si7220", rt_si7220, "si7220", Use::Bus},
    {"Rt", "msx6150", "rt_msx6150", rt_msx6150, "msx6150", Use::Bus},

    {"Sg", "hp8656a", "hp8656a", hp8656a, "hp8656a", Use::Bus},
    {"Sg", "hp8642a", "hp8642a", hp8642a, "hp8642a", Use::Bus},
    {"Sg", "fl6060a", "fl6060a", fl6060a, "fl6060a", Use::Bus},
    {"Sg", "fl6060b", "fl6060a", fl6060a, "fl6060b", Use::Bus},
    {"Sg", "fl6061a", "fl6061a", fl6061a, "fl6061a", Use::Bus},
    {"Sg", "sg7230", "sg7230", sg7230, "sg7230", Use::Bus},
    {"Sg", "sg253", "sg253", sg253, nullptr, Use::Both},
    {"Sg", "sg254", "sg254", sg254, nullptr, Use::Both},
    {"Sg", "wt6722a20", "wt6700a", wt6700a, "wt6722a20", Use::Bus},
    {"Sg", "wt6747a20", "wt6700a", wt6700a, "wt6747a20", Use::Bus},
    {"Sg", "wt6759b10", "wt6700a", wt6700a, "wt6759b10", Use::Bus},

    {"Cg", "cg7201", "cg7201", cg7201, "cg7201", Use::Bus},
    {"Cg", "cg7210", "cg7201", cg7201, "cg7210", Use::Bus},
    {"Cg", "cg7211", "cg7211", cg7211, "cg7211", Use::Bus},

    {"Pm", "ma6960", "ma6960", ma6960, "ma6960", Use::Bus},
    {"Pm", "hp436a", "hp436a", hp436a, "hp436a", Use::Bus},
    {"Pm", "hp437b", "hp437b", hp437b, "hp437b", Use::Bus},
    {"Pm", "hu47770h", "hu47770h", hu47770h, "hu47770h", Use::Bus},

    {"Sm", "rx3100", "rx3100", sm_rx3100, "rx3100", Use::Bus},

    // The relay unit's handlers are run through the Relay class's own
    // dispatch (command and argument); this row names its twin.
    {"Relay", "mi7210", "mi7210", nullptr, "mi7210", Use::Bus},
};

bool serves(const DriverRow& r, bool manual) {
    return r.use == Use::Both || (manual ? r.use == Use::Manual : r.use == Use::Bus);
}

}  // namespace

std::span<const DriverRow> driver_rows() { return kRows; }

const DriverRow* find_driver_row(const char* cls, const char* name, bool manual) {
    for (const DriverRow& r : kRows) {
        if (std::strcmp(r.cls, cls) != 0 || !serves(r, manual)) continue;
        if (!r.name || (name && std::strcmp(r.name, name) == 0)) return &r;
    }
    return nullptr;
}

const char* twin_of(const char* name) {
    if (!name) return nullptr;
    for (const DriverRow& r : kRows)
        if (r.name && r.twin && std::strcmp(r.name, name) == 0) return r.twin;
    return nullptr;
}
