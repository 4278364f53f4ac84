// The DUT channel's bus layer: locating the DUT on board 1, reading, writing
// and polling it for service requests.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "gpib/dutgpib.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/util_sleep.h"
#include "gpib/dutio_internal.h"
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

namespace dutio {
Channel g_dut;
}  // namespace dutio

using dutio::g_dut;
using dutio::kBoard1;

namespace {

constexpr uint8_t kRqs = 0x40;
constexpr int16_t kFirstSearch = 100, kLastSearch = 130;
constexpr int kSecondaryMax = 30;
constexpr uint16_t kSecondaryBase = 0x60;
constexpr int32_t kSearchTimeoutMs = 100;
constexpr int32_t kAfterSearchTimeoutMs = 15000;
// An SRQ that stays asserted while every event read is ignored, or while
// the DUT keeps requesting during its initialisation, is not drained for
// ever: the line is stuck.
constexpr int kMaxIgnoredPolls = 500;

int16_t address_word(int primary, int secondary) {
    int a = primary;
    if (secondary != -1) a += (secondary + kSecondaryBase) * 256;
    return static_cast<int16_t>(a);
}

bool accepts(int16_t address) {
    return gpib_write_string(g_run.event_query, address) != 0;
}

InstrEntry* dut_entry() {
    for (InstrEntry* e = inventory(); e; e = e->next)
        if (e->name && e->name->compare(0, 3, "Dut") == 0) return e;
    return nullptr;
}

}  // namespace

void dut_unaddress() { gpib_command(kBoard1, "_?", 2); }

void dut_bus_clear() { gpib_clear(kBoard1); }

int16_t dut_board_online() {
    gpib_online(kBoard1);
    // A GPIB1 setting that names no possible board has posted why.
    return gpib::g_board[1].refused ? -1 : 0;
}

int16_t dut_open() {
    if (load_inventory() != 0) return -1;
    g_dut.entry = dut_entry();
    if (!g_dut.entry) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "DUT I/O ERROR-> NO DUT IN G_CONFIG FILE FOR SYSTEM %d",
                      g_run.station_number);
        post_error(buf);
        return -1;
    }
    if (!g_dut.board_ready) {
        if (dut_board_online() != 0) return -1;
        dut_bus_clear();
        g_dut.board_ready = true;
    }
    if (dut_locate(g_dut.entry) != 0) return -1;
    return dut_status_mode();
}

int16_t dut_locate(InstrEntry* entry) {
    int primary = entry->address;
    if (primary < 100) primary += 100;
    g_dut.address = address_word(primary, entry->secondary);
    if (accepts(g_dut.address)) {
        dut_unaddress();
        return 0;
    }

    gpib_set_timeout(kSearchTimeoutMs);
    bool found = false;
    for (int16_t i = kFirstSearch; i <= kLastSearch && !found; ++i) {
        if (entry->secondary != -1) {
            for (int j = 0; j <= kSecondaryMax && !found; ++j) {
                if (accepts(address_word(i, j))) {
                    found = true;
                    g_dut.address = address_word(i, j);
                    entry->address = static_cast<int16_t>(i - 100);
                    entry->secondary = static_cast<int16_t>(j);
                }
            }
        } else if (accepts(i)) {
            found = true;
            g_dut.address = i;
            entry->address = static_cast<int16_t>(i - 100);
        }
    }
    gpib_set_timeout(kAfterSearchTimeoutMs);
    dut_unaddress();
    if (found) return 0;
    post_error("DUT I/O ERROR->  NO DUT FOUND ON THE BUS");
    return -1;
}

int16_t dut_status_mode() {
    if (d_write("*STB?") < 0) return -1;
    sleep_secs(2);
    // A DUT that does not answer "*STB?" is no fault: it reports its status
    // in the serial-poll byte.
    char reply[DUT_STATUS_REPLY];
    const bool got = gpib_read_string(reply, DUT_STATUS_REPLY - 1, g_dut.address) != nullptr;
    dut_unaddress();
    g_dut.status_mode = got && std::isalnum(static_cast<unsigned char>(reply[0])) ? 2 : 1;
    return 0;
}

int d_read(char* buf, int size, int count) {
    trace_gpib("d_read()");
    // The length is the count of bytes read, not the string's: a waveform
    // block holds NUL bytes.
    // Never more than the buffer holds; a read of nothing does not go to the
    // bus (a transfer of no bytes gives the board's status, not a length).
    const int want = count < 0 || count > size - 1 ? size - 1 : count;
    int n = want > 0 ? gpib_read(g_dut.address, buf, want) : 0;
    if (n >= 0) buf[n] = '\0';
    dut_unaddress();
    if (n < 0) {
        post_error("DUT I/O ERROR-> CANNOT READ STRING FROM DUT!");
        return -1;
    }
    return n;
}

int d_write(std::string_view text) {
    const bool ok = gpib_write_string(text, g_dut.address) != 0;
    dut_unaddress();
    if (!ok) {
        post_error("DUT I/O ERROR-> CANNOT WRITE STRING TO DUT!");
        return -1;
    }
    return static_cast<int>(text.size());
}

int16_t dut_poll_srq(int16_t* event, std::string* message) {
    for (int polls = 0; gpib_board_status(kBoard1) & GPIB_SRQ; ++polls) {
        if (polls == kMaxIgnoredPolls) {
            post_error("DUT I/O ERROR-> SRQ STAYS ASSERTED");
            return -1;
        }
        int16_t s = -1;
        if (gpib_serial_poll(g_dut.address, &s) < 0 || s < 0) {
            post_error("DUT I/O ERROR-> SERIAL POLL OF THE DUT FAILED");
            return -1;
        }
        int16_t value = s;
        if (g_dut.status_mode == 2) {
            char reply[DUT_STATUS_REPLY];
            if (d_write("*ESR?") < 0 || d_read(reply, DUT_STATUS_REPLY, -1) < 0) return -1;
            value = static_cast<int16_t>(std::atoi(reply));
        }
        const int16_t e = d_event(message);
        if (!(s & kRqs) || !dut_ignored(e)) {
            if (event) *event = e;
            return value;
        }
    }
    if (event) *event = -1;
    return 0;
}
