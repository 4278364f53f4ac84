// Fuzz target of the readers of DUT replies: numbers, the waveform's
// definite-length block header and preamble fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "testlib/dut_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double v = 0.0;
    dutq::parse_number(text, &v);
    // The block read into a buffer that holds exactly what came.
    const std::string reply(text);
    for (long bytes : {0L, 1L, 10L, 500L, 65535L}) {
        const long start = dutq::block_data_start(reply.data(), static_cast<long>(reply.size()), bytes);
        if (start >= 0 && (start + bytes > static_cast<long>(reply.size()) || start > 20)) __builtin_trap();
    }
    for (const char* key : {"YMULT", "XINCR", "NR_PT", "YOFF", ""}) dutq::preamble_field(text, key, &v);
    if (size > 2) dutq::preamble_field(text.substr(2), text.substr(0, 2), &v);
    return 0;
}
