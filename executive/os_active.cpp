// The station file sysn_cfg: one "<station number> <serial number>" line per
// station; blank lines and lines starting with "#" are comments.
#include "executive/os_active.h"

#include <cctype>
#include <cstdio>

#include "executive/globals.h"
#include "executive/os_fileio.h"
#include "platform/brk.h"

int read_sysn_cfg() {
    std::FILE* f = find_file("sysn_cfg", "r");
    if (!f) return 0;
    plat::CriticalGuard guard;
    char line[80];
    while (std::fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '\0' || *p == '\n' || *p == '#') continue;
        int number = 0;
        char serial[40];
        if (std::sscanf(p, "%d%39s", &number, serial) != 2) continue;
        if (number != g_run.station_number) continue;
        g_run.info[INFO_STATION_SERIAL] = serial;
        break;
    }
    std::fclose(f);
    return 0;
}
