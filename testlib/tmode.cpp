#include "testlib/tmode.h"

#include <string>

#include "executive/os_misc.h"
#include "platform/env.h"

TestModeFlags g_tmode;

void read_tmode() {
    g_tmode = TestModeFlags{};
    std::optional<std::string> value = plat::env_get("TMODE");
    if (!value) return;
    make_upper(*value);
    if (*value == "OFF") return;
    for (char c : *value) {
        switch (c) {
        case 'C': g_tmode.reserved = true; break;
        case 'D': g_tmode.display_all = true; break;
        case 'F': g_tmode.stop_on_fail = true; break;
        case 'M': g_tmode.manual_gen = true; break;
        case 'S': g_tmode.single_step = true; break;
        default: break;
        }
    }
}
