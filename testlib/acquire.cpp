// Acquisitions and their completion events, settled mean levels, the
// acquisition rate, envelope heights and the record lengths.
#include <cmath>
#include <cstdlib>
#include <string>

#include "executive/os_err.h"
#include "gpib/dutio.h"
#include "testlib/dut_helpers.h"
#include "testlib/dut_query.h"
#include "testlib/testmalloc.h"

int16_t g_point_count = 0;

namespace {
int16_t g_lengths[kRecordLengthsMax];
int g_length_count = 0;

// One acquisition sequence and its wait: the wait's result, the event in *event.
int16_t start_and_wait(int timeout_s, int16_t* event) {
    if (DutSrqOK() != 0) return -1;
    if (DutWrite("acquire:stopa seq;state run;*opc") < 0) {
        DutSrqNOK();
        return -1;
    }
    if (DutWait(event, timeout_s) < 0) return -1;
    DutSrqNOK();
    return 0;
}

// The data range's point count and a record length that holds it.
int16_t read_range(const char* caller) {
    long stop = 0, start = 0;
    if (dutq::ask_long(caller, ":DATA:STOP?", &stop) != 0) return -1;
    if (dutq::ask_long(caller, ":DATA:START?", &start) != 0) return -1;
    const long count = stop - start + 1;
    if (count < 1 || count > 32767) {
        test_error(caller, "INVALID DATA RANGE " + std::to_string(start) + " TO " + std::to_string(stop));
        return -1;
    }
    g_point_count = static_cast<int16_t>(count);
    return setrecordlength(static_cast<int>(stop));
}
}  // namespace

int16_t doacquire(int timeout_s) {
    int16_t event = -1;
    if (start_and_wait(timeout_s, &event) != 0) return -1;
    if (event == kEventOpComplete) return 0;
    if (event == -1) {
        if (start_and_wait(timeout_s, &event) != 0) return -1;
        if (event == kEventOpComplete) return 0;
        if (event == -1) {
            post_error("TEST ERROR ->(doacquire)TIMED OUT AFTER " + std::to_string(timeout_s) + " SECONDS");
            return -1;
        }
    }
    post_error("TEST ERROR ->(doacquire)Failed, Event Code " + std::to_string(event));
    return -1;
}

int16_t acquire_range(int timeout_s) {
    if (read_range("acquire_range") != 0) return -1;
    return doacquire(timeout_s);
}

int16_t acquire_avg_level(double* level, int averages, int tol, int16_t mode) {
    const char* command = nullptr;
    std::string average;
    switch (mode) {
    case ACQ_AVERAGE:
        average = "ACQUIRE:MODE AVERAGE;NUMAVG " + std::to_string(averages);
        command = average.c_str();
        break;
    case ACQ_SAMPLE: command = "ACQUIRE:MODE SAMPLE"; break;
    case ACQ_HIRES: command = "ACQUIRE:MODE HIRES"; break;
    default: break;
    }
    if (command && DutWrite(command) < 0) return -1;
    if (read_range("acquire_avg_level") != 0) return -1;
    const int count = g_point_count;
    const size_t bytes = 2 * static_cast<size_t>(count) + 20;
    auto* points = static_cast<int16_t*>(testmalloc(bytes));
    if (!points) return -1;

    int32_t total = 0;
    int acquisitions = 0;
    int32_t change = 32767;
    while (std::abs(change) > tol && acquisitions < 20) {
        if (doacquire(10) != 0 || cent_wfm(points, 2, bytes) != 0) {
            freemem(points);
            return -1;
        }
        // A record whose eleventh point is the lowest code was not yet filled.
        if (count > 10 && points[10] == -32768) {
            if (doacquire(10) != 0 || cent_wfm(points, 2, bytes) != 0) {
                freemem(points);
                return -1;
            }
        }
        int32_t sum = 0;
        int16_t largest = points[0], smallest = points[0];
        for (int j = 0; j < count; ++j) {
            sum += points[j];
            if (points[j] > largest) largest = points[j];
            if (points[j] < smallest) smallest = points[j];
        }
        const int32_t before = total;
        total += sum / count;
        ++acquisitions;
        if (acquisitions == 1) {
            if (largest - smallest <= 64) change = 0;
        } else {
            change = before / (acquisitions - 1) - total / acquisitions;
        }
    }
    *level = static_cast<double>(total / acquisitions);
    freemem(points);
    return 0;
}

int16_t acquire_rate(int interval_ms, double* rate) {
    *rate = 0.0;
    if (interval_ms < 100) return 0;
    long first = 0, second = 0;
    if (dutq::ask_long("acquire_rate", "acquire:numacq?", &first) != 0) return -1;
    wait_ms(interval_ms);
    if (dutq::ask_long("acquire_rate", "acquire:numacq?", &second) != 0) return -1;
    *rate = static_cast<double>(second - first) / interval_ms * 1000.0;
    return 0;
}

int16_t envelope_height(int16_t* buffer, float* height, int timeout_s, size_t buffer_bytes) {
    if (acquire_range(timeout_s) != 0) return -1;
    if (cent_wfm(buffer, 1, buffer_bytes) != 0) return -1;
    const int pairs = wfm_point_count() / 2;
    if (pairs < 1) {
        test_error("envelope_height", "NO ENVELOPE PAIRS IN THE DATA RANGE");
        return -1;
    }
    float sum = 0.0f;
    for (int k = 0; k < pairs; ++k) sum += static_cast<float>(buffer[2 * k] - buffer[2 * k + 1]);
    *height = std::fabs(sum) / static_cast<float>(pairs);
    return 0;
}

int16_t setrecordlength(int points) {
    for (int k = 0; k < g_length_count; ++k) {
        if (g_lengths[k] >= points)
            return DutWrite("HORIZON:RECORDLEN " + std::to_string(g_lengths[k])) < 0 ? -1 : 0;
    }
    test_error("setrecordlength", "RECORD TO BIG");
    return -1;
}

void set_record_lengths(const char* const* lengths) {
    g_length_count = 0;
    for (; lengths && *lengths && g_length_count < kRecordLengthsMax; ++lengths)
        g_lengths[g_length_count++] = static_cast<int16_t>(std::atoi(*lengths));
}

int record_length_count() { return g_length_count; }
int16_t record_length(int k) { return k >= 0 && k < g_length_count ? g_lengths[k] : 0; }
