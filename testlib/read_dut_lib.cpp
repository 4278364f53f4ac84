// The DUT's own measurements, queries answered by a number or a text, the
// waveform preamble, point values in volts and crossing times.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "executive/os_err.h"
#include "gpib/dutio.h"
#include "testlib/dut_helpers.h"
#include "testlib/dut_query.h"
#include "testlib/testmalloc.h"

namespace {
std::string g_preamble;
// The preamble of a four-channel scope is a few hundred characters.
constexpr int kPreambleMax = 1000;

int16_t send_all(std::initializer_list<std::string> commands) {
    for (const std::string& c : commands)
        if (DutWrite(c) < 0) return -1;
    return 0;
}
}  // namespace

int16_t immedmeasure(double* value, int source, int type, int method) {
    if (method != 0 && method != 1) {
        post_error("immedmeasure(): Invalid Measurement Method");
        return -1;
    }
    if (DutWrite(std::string("MEASUREMENT:METHOD ") + (method == 0 ? "MINMAX" : "HISTOGRAM") + "\n") < 0)
        return -1;
    static const char* const kTypes[] = {"amplitude", "PK2PK", "FREQUENCY", "RMS", "MEAN"};
    if (type < 1 || type > 5) {
        post_error("immedmeasure(): Invalid Measurement Type");
        return -1;
    }
    if (source < 1 || source > 11) {
        post_error("immedmeasure(): Invalid Measurement Source");
        return -1;
    }
    std::string src = source <= 4 ? "CH" + std::to_string(source)
                      : source <= 7 ? "MATH" + std::to_string(source - 4)
                                    : "REF" + std::to_string(source - 7);
    if (send_all({"MEASUREMENT:IMMED:SOURCE1 " + src, std::string("MEASUREMENT:IMMED:TYPE ") + kTypes[type - 1]}) != 0)
        return -1;
    return dutq::ask_number("immedmeasure", "MEASUREMENT:IMMED:VALUE?", value);
}

int read_dut_immed(const char* type, double* value, const char* source, const char* method) {
    if (send_all({std::string(":MEASUREMENT:METHOD ") + method, std::string(":MEASUREMENT:IMMED:SOURCE1 ") + source,
                  std::string(":MEASUREMENT:IMMED:TYPE ") + type}) != 0)
        return -1;
    return dutq::ask_number("read_dut_immed", ":MEASUREMENT:IMMED:VALUE?", value);
}

int16_t read_dut_seq(const char* type, double* value, const char* source, const char* method, int timeout_s) {
    if (send_all({std::string(":MEASUREMENT:METHOD ") + method, std::string(":MEASUREMENT:IMMED:SOURCE1 ") + source}) != 0)
        return -1;
    if (DutSrqOK() != 0) return -1;
    int16_t event = -1;
    if (send_all({":ACQUIRE:STOPAFTER SEQUENCE", ":ACQUIRE:STATE RUN; *OPC"}) != 0 || DutWait(&event, timeout_s) < 0) {
        DutSrqNOK();
        return -1;
    }
    // Further requests of the same acquisition are drained.
    for (int16_t more = 0; (more = DutWait(nullptr, 0)) != 0;) {
        if (more < 0) {
            DutSrqNOK();
            return -1;
        }
    }
    DutSrqNOK();
    if (event != kEventOpComplete) {
        test_error("read_dut_seq", "EXPECTED EVENT " + std::to_string(kEventOpComplete) + ", RECEIVED " +
                                       std::to_string(event));
        return -1;
    }
    if (DutWrite(std::string(":MEASUREMENT:IMMED:TYPE ") + type) < 0) return -1;
    return dutq::ask_number("read_dut_seq", ":MEASUREMENT:IMMED:VALUE?", value);
}

int16_t read_dut_num(std::string_view query, double* value) {
    return dutq::ask_number("read_dut_num", query, value, 39);
}

int read_dut_str(std::string_view query, std::string* reply) {
    if (dutq::ask(query, reply, 99) != 0) return -1;
    if (reply->empty()) {
        test_error("read_dut_str", "NOTHING RETURNED FROM DUT");
        return -1;
    }
    return 0;
}

int16_t raw_to_volts(double* value) {
    double width = 0.0, vdiv = 0.0, position = 0.0, offset = 0.0;
    std::string source;
    if (dutq::ask_number("raw_to_volts", "data:width?", &width) != 0) return -1;
    if (read_dut_str("DATA:SOURCE?", &source) != 0) return -1;
    if (dutq::ask_number("raw_to_volts", source + ":VOLTS?", &vdiv) != 0) return -1;
    if (dutq::ask_number("raw_to_volts", source + ":POSITION?", &position) != 0) return -1;
    if (dutq::ask_number("raw_to_volts", source + ":OFFSET?", &offset) != 0) return -1;
    const double per_level = width == 1.0 ? 0.04 : 0.00015625;
    *value = *value * per_level * vdiv - position * vdiv + offset;
    return 0;
}

int read_preamble() {
    if (DutWrite("HEADER ON") < 0) return -1;
    if (DutWrite("WFMPRE?") < 0) return -1;
    std::vector<char> buf(kPreambleMax + 1);
    const int n = DutRead(buf.data(), kPreambleMax + 1);
    if (n < 0) return -1;
    g_preamble.assign(buf.data(), static_cast<size_t>(n));
    return DutWrite("HEADER OFF") < 0 ? -1 : 0;
}

const std::string& preamble_text() { return g_preamble; }

int parsepreamble(const char* key, double* value) {
    if (!dutq::preamble_field(g_preamble, key, value)) {
        post_error("TEST ERROR ->(parsepreamble) Key Not Found");
        return -1;
    }
    return 0;
}

int16_t read_dut_cross(const char* source, int first, int last, double level, int direction, int width,
                       const char* timebase, double* time) {
    if (DutWrite(std::string(":DATA:SOURCE ") + source) < 0) return -1;
    std::vector<int16_t> points(wfm_buffer_bytes(32767) / 2);
    if (read_dut_wfm(points.data(), width, points.size() * 2) != 0) return -1;
    double position = 0.0, length = 0.0, scale = 0.0;
    if (read_dut_num(":HORIZONTAL:TRIGGER:POSITION?", &position) != 0) return -1;
    if (read_dut_num(":HORIZONTAL:RECORDLENGTH?", &length) != 0) return -1;
    const bool main = std::strcmp(timebase, "MAIN") == 0;
    if (read_dut_num(main ? ":HORIZONTAL:MAIN:SCALE?" : ":HORIZONTAL:DELAY:SCALE?", &scale) != 0) return -1;
    if (first < 0 || last >= wfm_point_count() || first > last || length <= 0.0) {
        test_error("read_dut_cross", "SCAN " + std::to_string(first) + " TO " + std::to_string(last) +
                                         " OUTSIDE THE DATA RANGE");
        return -1;
    }
    const int lvl = static_cast<int>(level);
    const bool rising = direction == 1;
    auto crossed = [&](int16_t p) { return rising ? p >= lvl : p <= lvl; };
    if (crossed(points[first])) {
        test_error("read_dut_cross", rising ? "CROSSING IS ALREADY POSITIVE" : "CROSSING IS ALREADY NEGATIVE");
        return -1;
    }
    int i = first;
    while (i <= last && !crossed(points[i])) ++i;
    if (i > last) {
        test_error("read_dut_cross", rising ? "POSITIVE CROSSING NOT FOUND" : "NEGATIVE CROSSING NOT FOUND");
        return -1;
    }
    *time = ((i - 1) / length - position / 100.0) * (length / 50.0) * scale;
    return 0;
}
