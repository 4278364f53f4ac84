// The DUT channel's operation layer: what procedures call to command the
// DUT, and the two regimes of its service requests.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "gpib/dutio.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "console/console.h"
#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_misc.h"
#include "gpib/dutgpib.h"
#include "gpib/dutio_internal.h"
#include "platform/brk.h"
#include "platform/clock.h"
#include "testlib/init_dut.h"

using dutio::g_dut;

namespace {

// A DUT that keeps requesting service while it is initialised has its SRQ
// line stuck; the drain gives up after this many requests.
constexpr int kMaxInitDrain = 500;
// A DUT that asserts SRQ but cannot be polled would hold the operator in
// pop-ups for ever; after this many failed polls in a row d_clear stops.
constexpr int kMaxFailedClears = 3;

void trace(const char* routine, const char* data = nullptr) { trace_dutio(routine, data); }

// Every operation but DutSrqNOK, dutSrqRST, d_clear and d_event starts here.
int16_t open_channel() {
    if (g_dut.open) return 0;
    if (dut_open() != 0) return -1;
    g_dut.open = true;
    return dut_init() != 0 ? -1 : 0;
}

// The event code of a reply: the number before the first comma when the
// reply holds a quoted text and a comma, else 0.
int16_t event_code(const std::string& reply) {
    const size_t comma = reply.find(',');
    if (comma == std::string::npos) return 0;
    const std::string head = reply.substr(0, comma);
    errno = 0;
    const long v = std::strtol(head.c_str(), nullptr, 10);
    if (v > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (v < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(v);
}

}  // namespace

const DutChannelState& dut_channel() { return g_dut; }

void dut_channel_reset_all() {
    plat::CriticalGuard guard;
    free_mem(g_dut.ignore);
    g_dut = dutio::Channel{};
}

void dut_reset_channel() { g_dut.open = false; }

const int16_t* dut_ignore_list() { return g_dut.ignore; }

int16_t dut_ignored(int16_t code) {
    if (!g_dut.ignore) return 0;
    for (const int16_t* p = g_dut.ignore; *p >= 0; ++p)
        if (*p == code) return 1;
    return 0;
}

int DutWrite(std::string_view command) {
    const std::string text(command);
    trace("DutWrite()", text.c_str());
    if (open_channel() != 0) return -1;
    d_clear();
    const int n = d_write(command);
    if (n < 0) {
        post_error("DUT I/O ERROR-> WRITE FAILED");
        return -1;
    }
    return n;
}

int dut_read(char* buf, int size, int count) {
    buf[0] = '\0';
    if (open_channel() != 0) {
        trace("dut_read()");
        return -1;
    }
    const int n = d_read(buf, size, count);
    trace("dut_read()", buf);
    d_clear();
    return n;
}

int DutRead(char* buf, int size) {
    trace("DutRead()");
    return dut_read(buf, size, -1);
}

int DutNRead(char* buf, int count) {
    trace("DutNRead()");
    return dut_read(buf, count + 1, count);
}

int16_t DutSrqOK() {
    trace("DutSrqOK()");
    if (open_channel() != 0) return -1;
    if (++g_dut.srq_nesting == 1) {
        d_clear();
        g_dut.srq_expected = true;
    }
    return 0;
}

int16_t DutSrqNOK() {
    trace("DutSrqNOK()");
    const int16_t was = g_dut.srq_nesting;
    if (was != 0) --g_dut.srq_nesting;
    if (was <= 1) {
        g_dut.srq_expected = false;
        if (g_dut.open) d_clear();
    }
    return 0;
}

int16_t dutSrqRST() {
    trace("dutSrqRST()");
    {
        plat::CriticalGuard guard;
        g_dut.srq_expected = false;
        g_dut.srq_nesting = 0;
    }
    if (g_dut.open) d_clear();
    return 0;
}

int16_t DutWait(int16_t* event, int timeout) {
    trace("DutWait()");
    int16_t local = -1;
    int16_t* ev = event ? event : &local;
    *ev = -1;
    if (open_channel() != 0) return -1;
    if (timeout < 0) {
        post_error("DUT I/O ERROR-> NEGATIVE TIMEOUT VALUE SPECIFIED");
        return -1;
    }
    const int64_t deadline = plat::clock_us() + static_cast<int64_t>(timeout) * 1000000;
    int16_t v = 0;
    for (;;) {
        v = dut_poll_srq(ev, nullptr);
        if (v != 0 || plat::clock_us() >= deadline) break;
        plat::poll_pause();
    }
    if (v > 0 && *ev == -1) return -1;
    return v;
}

int16_t DutIgnore(const int16_t* codes) {
    trace("DutIgnore()");
    if (open_channel() != 0) return -1;
    {
        plat::CriticalGuard guard;
        free_mem(g_dut.ignore);
        g_dut.ignore = nullptr;
        if (codes) {
            size_t n = 1;
            while (codes[n - 1] >= 0) ++n;
            auto* copy = static_cast<int16_t*>(alloc_mem(n * sizeof(int16_t)));
            if (!copy) return -1;
            std::memcpy(copy, codes, n * sizeof(int16_t));
            g_dut.ignore = copy;
        }
    }
    d_clear();
    return 0;
}

int16_t d_clear() {
    trace("d_clear()");
    if (g_dut.srq_expected || g_dut.initialising) return 0;
    for (int failed = 0; failed < kMaxFailedClears;) {
        int16_t event = -1;
        std::string message;
        const int16_t v = dut_poll_srq(&event, &message);
        if (v == 0) return 0;
        char line[96];
        std::snprintf(line, sizeof line, "Spurious SRQ, status=%d, event=%d%s", v, event,
                      v == -1 ? " (SRQ poll failed)" : "");
        // A poll that failed before it read an event shows why it failed.
        if (v == -1 && message.empty()) message = last_error();
        popup_message(line, message);
        failed = v == -1 ? failed + 1 : 0;
    }
    return 0;
}

int16_t d_event(std::string* message) {
    trace("d_event()");
    char reply[DUT_EVENT_REPLY];
    if (d_write(g_run.event_query) < 0 || d_read(reply, DUT_EVENT_REPLY, -1) < 0) {
        post_error("DUT I/O ERROR-> EVENT QUERY FAILED");
        if (message) *message = "(Event query failed)";
        return -1;
    }
    std::string r = reply;
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r')) r.pop_back();
    int16_t code = 0;
    std::string text;
    const size_t quote = r.find('"');
    if (quote != std::string::npos) {
        code = event_code(r);
        const size_t end = r.find('"', quote + 1);
        text = r.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1);
    } else if (!r.empty()) {
        text = r.substr(1);
    }
    if (message) *message = text;
    return code;
}

int16_t dut_init() {
    trace("dut_init()");
    if (!g_dut.open) return 0;
    g_dut.initialising = true;
    dut_bus_clear();
    trace_dut("init_dut()");
    if (init_dut() != 0) return -1;
    int16_t v = 0;
    for (int drained = 0; (v = dut_poll_srq(nullptr, nullptr)) > 0; ++drained) {
        if (drained == kMaxInitDrain) {
            post_error("DUT I/O ERROR-> SRQ STAYS ASSERTED");
            v = -1;
            break;
        }
    }
    if (v == -1) {
        popup_message("Spurious SRQ", "(SRQ poll failed)");
        return -1;
    }
    dutSrqRST();
    g_dut.initialising = false;
    g_dut.srq_expected = false;
    return 0;
}
