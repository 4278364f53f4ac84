// The station file sysn_cfg: one "<station number> <serial number>" line per
// station; blank lines and lines starting with "#" are comments.
#include "executive/os_active.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "platform/brk.h"

namespace {
// Reads one line, keeping at most size - 1 of its characters; the rest of a
// longer line is passed over, so that its tail is not taken for a line of
// its own. False at the end of the file.
bool read_line(std::FILE* f, char* line, size_t size) {
    size_t n = 0;
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (n + 1 < size) line[n++] = static_cast<char>(c);
    }
    line[n] = '\0';
    return any;
}
}  // namespace

int read_sysn_cfg() {
    std::FILE* f = find_file("sysn_cfg", "r");
    if (!f) return 0;
    plat::CriticalGuard guard;
    char line[80];
    while (read_line(f, line, sizeof line)) {
        const char* p = line;
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '\0' || *p == '\n' || *p == '#') continue;
        char number_text[24];
        char serial[40];
        if (std::sscanf(p, "%23s%39s", number_text, serial) != 2) continue;
        // A station number past 16 bits would match another station when
        // wrapped: such a line is refused, not taken.
        char* end = nullptr;
        errno = 0;
        const long number = std::strtol(number_text, &end, 10);
        if (end == number_text) continue;
        if (*end != '\0' || errno == ERANGE || number < -32768 || number > 32767) {
            post_error(std::string("MOSK ERROR-> SYSN_CFG STATION NUMBER <") + number_text +
                       "> IS OUT OF RANGE");
            system_error();
            continue;
        }
        if (number != g_run.station_number) continue;
        g_run.info[INFO_STATION_SERIAL] = serial;
        break;
    }
    std::fclose(f);
    return 0;
}
