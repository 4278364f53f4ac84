// Waveform transfer with its block-header checks, the DUT's signal-path
// compensation, draining service requests, and the small services: channel
// lists, DUT command lists, the sine generator's path and unit prefixes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "control/cntl_interface.h"
#include "executive/os_err.h"
#include "executive/util_sleep.h"
#include "gpib/dutio.h"
#include "instruments/os_route.h"
#include "testlib/dut_helpers.h"
#include "testlib/dut_query.h"
#include "testlib/testmalloc.h"
#include "testlib/tmode.h"

namespace {

int16_t g_transferred = 0;

// The transfer both forms share: `range` reads the stop and start, `pause`
// runs between DATA:WIDTH and CURVE?, `bad` is the text for a bad block.
template <typename Range, typename Pause, typename Bad>
int16_t transfer(int16_t* buffer, int width, size_t buffer_bytes, const char* caller, Range range, Pause pause,
                 Bad bad) {
    g_transferred = 0;
    long stop = 0, start = 0;
    if (range(":DATA:STOP?", &stop) != 0 || range(":DATA:START?", &start) != 0) return -1;
    const long count = stop - start + 1;
    if (width != 1 && width != 2) {
        test_error(caller, "DATA WIDTH MUST BE 1 OR 2");
        return -1;
    }
    if (count < 1 || count > 32767 || wfm_buffer_bytes(static_cast<int>(count)) > buffer_bytes) {
        test_error(caller, "DATA RANGE " + std::to_string(start) + " TO " + std::to_string(stop) +
                               " DOES NOT FIT THE BUFFER");
        return -1;
    }
    if (DutWrite("DATA:WIDTH " + std::to_string(width)) < 0) return -1;
    pause();
    if (DutWrite("CURVE?") < 0) return -1;
    // Width-1 data are read into the upper half and spread downwards; a
    // point is written only where its bytes have been read already.
    const size_t offset = static_cast<size_t>(count) * static_cast<size_t>(2 - width);
    char* raw = reinterpret_cast<char*>(buffer) + offset;
    // One read moves at most 65535 bytes (the board's transfer count).
    const size_t room = std::min<size_t>(buffer_bytes - offset, 65536);
    const int n = DutRead(raw, static_cast<int>(room));
    if (n < 0) return -1;
    const long data = dutq::block_data_start(raw, n, count * width);
    if (data < 0) {
        bad();
        return -1;
    }
    const auto* src = reinterpret_cast<const unsigned char*>(raw + data);
    for (long j = 0; j < count; ++j) {
        int16_t v;
        if (width == 1) v = static_cast<int8_t>(src[j]);
        else v = static_cast<int16_t>(src[2 * j] | (src[2 * j + 1] << 8));
        buffer[j] = v;
    }
    g_transferred = static_cast<int16_t>(count);
    return 0;
}

// The remembered manual-generator routing: generator, channel, second channel.
struct ManualRoute {
    int generator = 0;  // 0: none yet
    int channel = 0;
    int second = 0;
};
ManualRoute g_manual;

}  // namespace

int16_t wfm_point_count() { return g_transferred; }

int16_t cent_wfm(int16_t* buffer, int width, size_t buffer_bytes) {
    return transfer(
        buffer, width, buffer_bytes, "cent_wfm",
        [](const char* q, long* v) { return dutq::ask_long("cent_wfm", q, v); }, [] {},
        [] { post_error("TEST ERROR->(cent_wfm) INVALID CURVE READ FROM DUT."); });
}

int16_t read_dut_wfm(int16_t* buffer, int width, size_t buffer_bytes) {
    return transfer(
        buffer, width, buffer_bytes, "read_dut_wfm",
        [](const char* q, long* v) {
            double d = 0.0;
            if (read_dut_num(q, &d) != 0) return int16_t{-1};
            *v = static_cast<long>(d);
            return int16_t{0};
        },
        [] { sleep_secs(2); }, [] { test_error("read_dut_wfm", "READ CURVE? DATA ERROR"); });
}

int16_t caldutsigpath() {
    if (DutWrite("SELECT:CH1 ON;CH2 ON") < 0) return -1;
    show_message("DUT is doing SIGNAL PATH COMPENSATION. Test will CONTINUE when done.");
    if (DutSrqOK() != 0) return -1;
    if (DutWrite("CALIBRATE INTERNAL;*opc") < 0) {
        DutSrqNOK();
        return -1;
    }
    int16_t event = -1;
    if (DutWait(&event, 240) < 0) return -1;
    if (event != kEventOpComplete) {
        post_error("TEST ERROR->(caldutsigpath)CALIBRATION ERROR");
        return -1;
    }
    DutSrqNOK();
    clear_message();
    return 0;
}

int16_t getchan(int16_t channels[4], int16_t* count, int16_t level) {
    *count = 0;
    const char* text = nullptr;
    if (CntlText("CHANNELS", &text, level) != 0) return -1;
    int c[4] = {};
    const int n = text ? std::sscanf(text, "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]) : 0;
    if (n == 1 && c[0] == 0) return 0;
    bool ok = n >= 1;
    for (int k = 0; k < n; ++k) ok = ok && c[k] >= 1 && c[k] <= 5;
    if (!ok) {
        post_error("TEST ERROR ->(getchan) INVALID CHANNEL IN CONTROL FILE");
        return -1;
    }
    for (int k = 0; k < n; ++k) channels[k] = static_cast<int16_t>(c[k]);
    *count = static_cast<int16_t>(n);
    return 0;
}

int16_t send_dut_list(std::string_view name, int16_t level) {
    TextList lines = nullptr;
    const int16_t n = CntlMText(name, &lines, level);
    if (n < 0) return -1;
    if (n == 0 || !lines[0] || std::strcmp(lines[0], "none") == 0 || std::strcmp(lines[0], "NONE") == 0) return 0;
    for (int16_t k = 0; k < n && lines[k]; ++k)
        if (DutWrite(lines[k]) < 0) return -1;
    return 0;
}

int16_t channel_path(int channel, int second, double frequency) {
    auto pair = [&](const std::string& from) {
        return from + ":CH" + std::to_string(channel) + (second ? "_CH" + std::to_string(second) : "");
    };
    if (!g_tmode.manual_gen) return Route(("CLOSE " + pair("SG_OUT")).c_str());
    return route_manual_generator(frequency < 245e6 ? 3 : 4, channel, second);
}

int16_t route_manual_generator(int generator, int channel, int second) {
    auto pair = [&](const std::string& from) {
        return from + ":CH" + std::to_string(channel) + (second ? "_CH" + std::to_string(second) : "");
    };
    if (g_manual.generator == generator && g_manual.channel == channel && g_manual.second == second) return 0;
    // A change of generator or channel first releases the previous connection.
    const std::string command =
        std::string(g_manual.generator ? "RESET;" : "") + "CLOSE " + pair("SG25" + std::to_string(generator));
    if (Route(command.c_str()) != 0) {
        g_manual = ManualRoute{};
        return -1;
    }
    g_manual = ManualRoute{generator, channel, second};
    return 0;
}

void channel_path_reset() { g_manual = ManualRoute{}; }

ManualRouting manual_routing() { return {g_manual.generator, g_manual.channel, g_manual.second}; }

int16_t scale_to_units(double* value, std::string_view unit) {
    if (unit.empty() || !std::isalpha(static_cast<unsigned char>(unit[0]))) {
        test_error("scale_to_units", "INVALID UNITS");
        return -1;
    }
    switch (unit[0]) {
    case 'p': *value *= 1e12; break;
    case 'n': *value *= 1e9; break;
    case 'u': *value *= 1e6; break;
    case 'm': *value *= 1e3; break;
    case 'k': *value *= 1e-3; break;
    case 'M': *value *= 1e-6; break;
    case 'G': *value *= 1e-9; break;
    default: break;
    }
    return 0;
}
