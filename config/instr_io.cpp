// The current instrument: the lookup that chooses it, and the write, read,
// poll and wait every instrument driver uses to talk to it.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "config/config_internal.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "gpib/gpib.h"
#include "instruments/init_instr.h"
#include "platform/brk.h"
#include "platform/clock.h"

int16_t instr_error_flag = 0;

namespace {

constexpr int kReplyMax = 255;  // longest reply instr_read takes
constexpr int16_t kBoard0 = -1;

bool g_started = false;
int16_t g_real = 1;
bool g_resetting = false;
InstrEntry* g_current = nullptr;
int16_t g_current_address = 0;

const char* current_name() { return g_current ? InstrEntry::text(g_current->name) : "INSTRUMENT"; }

// The reply without blanks, tabs, CR and LF around it.
std::string_view trimmed(std::string_view s) {
    const char* ws = " \t\r\n";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

void post_not_a_number(const char* reply) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "DRIVER ERROR-> %s REPLY <%.40s> IS NOT A NUMBER", current_name(),
                  std::string(trimmed(reply)).c_str());
    post_error(buf);
}

}  // namespace

void forget_current_instrument() {
    plat::CriticalGuard guard;
    g_current = nullptr;
    g_current_address = 0;
}

bool instr_layer_started() { return g_started; }
void set_instr_layer_started(bool on) { g_started = on; }
int16_t real_instrument() { return g_real; }
InstrEntry* current_instrument() { return g_current; }
int16_t current_address() { return g_current_address; }
void set_instr_resetting(bool on) { g_resetting = on; }
bool instr_resetting() { return g_resetting; }

const char* find_instrument(const char* class_name, int16_t unit) {
    if (!g_started) {
        g_started = true;
        if (init_instr() != 0) {
            g_started = false;
            return nullptr;
        }
    }
    g_real = 1;
    const size_t len = std::strlen(class_name);
    InstrEntry* match = nullptr;
    for (InstrEntry* e = inventory(); e && !match; e = e->next) {
        if (!e->name || !e->driver) continue;
        const std::string& name = *e->name;
        if (e->manual()) {
            if (name.compare(1, len, class_name) == 0 && e->unit == unit) {
                g_real = 0;
                return e->driver->c_str();
            }
        } else if (name.compare(0, len, class_name) == 0 && (unit < 0 || e->unit == unit)) {
            match = e;
        }
    }
    if (!match) {
        post_error(std::string("DRIVER ERROR-> DEVICE: ") + class_name + " NOT FOUND IN g_config");
        return nullptr;
    }
    plat::CriticalGuard guard;
    g_current_address = match->address;
    g_current = match;
    if (!g_resetting) match->used = 1;
    return match->driver->c_str();
}

void instr_unaddress() { gpib_command(kBoard0, "_?", 2); }

void instr_no_response() {
    post_error(std::string("DRIVER ERROR-> ") + current_name() + " WON'T COMMUNICATE");
    system_error();
}

int16_t instr_write(std::string_view command) {
    const bool ok = g_current && gpib_write_string(command, g_current_address) != 0;
    if (g_current) instr_unaddress();
    if (ok) return 0;
    instr_error_flag = -1;
    instr_no_response();
    return -1;
}

int16_t instr_read(char* buf) {
    buf[0] = '\0';
    if (g_current && gpib_read_string(buf, kReplyMax, g_current_address)) {
        instr_unaddress();
        return 0;
    }
    instr_error_flag = -1;
    instr_no_response();
    if (g_current) instr_unaddress();
    return -1;
}

int16_t instr_poll() {
    if (!g_current) return 255;
    int16_t status = -1;
    if (gpib_serial_poll(g_current_address, &status) < 0 || status < 0) return 255;
    return status;
}

int16_t g_wait(int seconds) {
    trace_dutio("g_wait()", nullptr);
    if (seconds < 0) {
        post_error("DRIVER ERROR-> NEGATIVE TIMEOUT GIVEN TO G_WAIT FUNCTION");
        return -1;
    }
    const int64_t deadline = plat::clock_us() + static_cast<int64_t>(seconds) * 1000000;
    for (;;) {
        const int16_t status = instr_poll();
        if (status != 0) return status;
        if (plat::clock_us() >= deadline) return 0;
        plat::poll_pause();
    }
}

bool parse_reply_number(std::string_view reply, double* value) {
    std::string_view t = trimmed(reply);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '.'))
        return false;
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool parse_reply_int(std::string_view reply, long* value) {
    std::string_view t = trimmed(reply);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty() || t[0] == '+') return false;
    long v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    *value = v;
    return true;
}

int16_t instr_read_number(double* value) {
    char buf[kReplyMax + 1];
    if (instr_read(buf) != 0) return -1;
    if (parse_reply_number(buf, value)) return 0;
    post_not_a_number(buf);
    return -1;
}

int16_t instr_read_int(long* value) {
    char buf[kReplyMax + 1];
    if (instr_read(buf) != 0) return -1;
    if (parse_reply_int(buf, value)) return 0;
    post_not_a_number(buf);
    return -1;
}

int16_t instr_query(std::string_view query, char* buf) {
    if (instr_write(query) != 0) return -1;
    return instr_read(buf);
}

int16_t instr_query_number(std::string_view query, double* value) {
    if (instr_write(query) != 0) return -1;
    return instr_read_number(value);
}

int16_t instr_query_int(std::string_view query, long* value) {
    if (instr_write(query) != 0) return -1;
    return instr_read_int(value);
}
