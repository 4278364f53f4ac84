// Status polls and numeric arguments of the model drivers.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "drivers/drv_common.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "instruments/drvr_util.h"
#include "instruments/drvr_misc.h"
#include "platform/clock.h"

namespace drv {

int16_t poll_status() {
    const int16_t stb = instr_poll();
    if (stb >= 0 && stb < 255) return stb;
    instr_error_flag = -1;
    instr_no_response();
    return -1;
}

int16_t wait_status(double seconds, uint8_t mask) {
    const int64_t deadline = plat::clock_us() + static_cast<int64_t>(seconds * 1e6);
    for (;;) {
        const int16_t stb = poll_status();
        if (stb < 0) return -1;
        if (mask ? (stb & mask) != 0 : stb != 0) return stb;
        if (plat::clock_us() >= deadline) return 0;
        plat::poll_pause();
    }
}

double send_timeout(const char* argument) {
    double t = 0;
    if (!parse_number(argument, &t) || !(t > 0)) return 5.0;
    return t;
}

int16_t number_arg(const Words& w, size_t i, const char* what, double* value) {
    if (!w[i]) return err_no_argument(what);
    if (!parse_number(w[i], value)) return err_illegal_argument(what, w[i]);
    return 0;
}

int16_t kov_reading(const char* label, bool settle, double timeout, double* result, const char* timeout_text) {
    // The DM7210 starts integrating only after its input relay has settled.
    constexpr double kSettleSeconds = 0.1;
    if (instr_write("OPC ON;SEND") != 0) return -1;
    if (settle) wait_seconds(kSettleSeconds);
    // Other events (power on, a warning) are passed over until the reading
    // is done.
    const int64_t deadline = plat::clock_us() + static_cast<int64_t>(timeout * 1e6);
    int16_t stb = 0;
    for (;;) {
        const double left = static_cast<double>(deadline - plat::clock_us()) / 1e6;
        stb = wait_status(left > 0 ? left : 0, 0);
        if (stb <= 0 || stb == KOV_COMPLETE || stb == KOV_OVER_RANGE || stb == KOV_EXECUTION_ERROR ||
            stb == KOV_COMMAND_ERROR || stb == KOV_INTERNAL_ERROR)
            break;
        if (plat::clock_us() >= deadline) {
            stb = 0;
            break;
        }
    }
    int16_t r = 0;
    if (stb < 0) {
        r = -1;
    } else if (stb == KOV_OVER_RANGE) {
        *result = 1.9e9;
        r = err_over_ranged(label);
    } else if (stb == KOV_EXECUTION_ERROR || stb == KOV_COMMAND_ERROR || stb == KOV_INTERNAL_ERROR) {
        r = err_internal(label);
    } else if (stb == 0) {
        r = err_text("%s", timeout_text ? timeout_text : "DRIVER ERROR-> TIME OUT OCCURED WHILE WAITING FOR DMM MEASUREMENT");
    } else {
        r = instr_read_number(result);
    }
    if (instr_write("OPC OFF") != 0) return -1;
    return r;
}

int16_t kov3780_reading(const char* query, double timeout, double* result) {
    char reply[256];
    if (instr_query("RQS?", reply) != 0) return -1;
    char word[16] = "", saved[16] = "";
    if (std::sscanf(reply, "%15s %15s", word, saved) != 2 || std::strcmp(word, "RQS") != 0)
        return err_text("DRIVER ERROR-> UNEXPECTED RESPONSE FROM DMM");
    if (instr_write(std::string("RQS ON; OPC ON; ") + query) != 0) return -1;
    const int16_t stb = wait_status(timeout, 0);
    int16_t r = 0;
    if (stb < 0) r = -1;
    else if (stb == KOV_EXECUTION_ERROR || stb == KOV_INTERNAL_ERROR)
        r = err_text("DRIVER ERROR-> DC SRQ byte indicates internal or execution error");
    else if (stb == 0)
        r = err_text("DRIVER ERROR-> Time out occurred while waiting for dc reading");
    else
        r = instr_read_number(result);
    if (instr_write(std::string("RQS ") + saved) != 0 || instr_write("OPC OFF") != 0) return -1;
    return r;
}

int16_t spec_keyword(const Words& w, const char* label, std::span<const SpecRow> table, double* result,
                     bool magnitude) {
    if (!w[1]) return err_no_spec_argument(w[0]);
    double value = 0;
    if (!parse_number(w[1], &value)) return err_illegal_argument(w[0], w[1]);
    int which = 0;
    if (w[2] && std::strcmp(w[2], "HIGH") == 0) which = 2;
    else if (w[2] && std::strcmp(w[2], "LOW") == 0) which = 1;
    else return err_no_tolerance(w[0]);
    return spec_value(label, w[0], magnitude ? std::fabs(value) : value, which, table, result);
}

int16_t write_mapped(const Words& w, std::span<const KeywordRow> map, const char* what, const char* illegal,
                     std::string* keep) {
    if (!w[1]) return err_no_argument(what);
    const char* s = map_keyword(w[1], map);
    if (!s) return err_illegal_argument(illegal ? illegal : what, w[1]);
    if (keep) *keep = s;
    return instr_write(s);
}

int range_for(std::span<const double> full_scale, double value) {
    for (size_t r = 0; r < full_scale.size(); ++r)
        if (full_scale[r] > 0 && value <= full_scale[r]) return static_cast<int>(r + 1);
    return 0;
}

int16_t range_request(const Words& w, const std::string& function, const char* missing, double* value) {
    if (!w[1]) return err_no_argument("DMM 'RANGE'");
    if (std::strcmp(w[1], "AUTO") == 0) return 1;
    if (!w[2]) {
        if (missing) return err_text("%s", missing);
        return err_no_argument((std::string("DMM 'RANGE ") + w[1] + "'").c_str());
    }
    if (function != w[2])
        return err_text("DRIVER ERROR-> DMM MODE SETTING DOES NOT MATCH WITH 'DMM RANGE %s %s'", w[1], w[2]);
    if (!parse_number(w[1], value)) return err_illegal_argument("DMM 'RANGE'", w[1]);
    *value = std::fabs(*value);
    return 0;
}

int16_t ohms_argument(const Words& w, double* value) {
    if (!w[1]) return 1;
    if (!parse_number(w[1], value)) return err_illegal_argument("DMM 'TESTAMPS?'", w[1]);
    *value = std::fabs(*value);
    return 0;
}

int16_t supply_settled(double value, const char* keyword) {
    constexpr double kSettleSeconds = 0.5;
    constexpr int16_t kRefused = 98;
    wait_seconds(kSettleSeconds);
    const int16_t stb = poll_status();
    if (stb < 0) return -1;
    if (stb == kRefused) return err_exceed_range(value, keyword, "PS");
    return 0;
}

namespace {

const RelayScanner* g_scanner = nullptr;

// Writes a command and reads the status byte: a command the scanner refused
// (a relay it has no card for) leaves its relays as they were, and the path
// would be taken as made.
int16_t write_checked(const char* command) {
    if (instr_write(command) != 0) return -1;
    const int16_t stb = poll_status();
    if (stb < 0) return -1;
    if (stb & g_scanner->refused)
        return err_text("DRIVER ERROR-> %s REFUSED THE COMMAND '%s'", g_scanner->label, command);
    return 0;
}

int16_t relays(const Words& w, const char* format) {
    const std::string what = std::string(g_scanner->label) + " " + w[0];
    if (!w[1]) return err_no_argument(what.c_str());
    // The list is one word ("101,601"); a second one would be left unswitched.
    if (w[2]) return err_illegal_argument(what.c_str(), w[2]);
    char buf[160];
    std::snprintf(buf, sizeof buf, format, w[1]);
    return write_checked(buf);
}
int16_t open_relays(const Words& w) { return relays(w, g_scanner->open); }
int16_t close_relays(const Words& w) { return relays(w, g_scanner->close); }
int16_t reset_relays(const Words&) { return write_checked(g_scanner->reset); }

constexpr CommandRow kScannerTable[] = {
    {"OPEN", open_relays}, {"CLOSE", close_relays}, {"RESET", reset_relays}, {"NATIVE", native_command},
};

}  // namespace

int16_t run_relay_scanner(const RelayScanner& model, const char* command) {
    g_scanner = &model;
    return run_driver(model.label, command, kScannerTable);
}

}  // namespace drv
