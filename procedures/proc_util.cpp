#include "procedures/proc_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "executive/eve_seq.h"
#include "gpib/dutio.h"
#include "instruments/classes.h"
#include "instruments/os_route.h"
#include "testlib/testmalloc.h"

std::string strf(const char* format, ...) {
    char small[160];
    va_list ap;
    va_start(ap, format);
    const int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    return std::string(big.data(), static_cast<size_t>(n));
}

int16_t dut_cmd(const std::string& command) { return DutWrite(command) < 0 ? -1 : 0; }

int16_t ps_cmd(const std::string& command, int16_t unit) { return Ps(command.c_str(), unit) != 0 ? -1 : 0; }

int16_t route_cmd(const std::string& command) { return Route(command) != 0 ? -1 : 0; }

int16_t step_vars(const char* bad, TextList* vars, int* count) {
    const int16_t lines = CntlMText("VARS", vars, SCOPE_STEP);
    if (lines < 0) return -1;
    // An average of no readings is no reading.
    if (lines < 4 || (*count = std::atoi((*vars)[3])) < 1) {
        test_error(g_test_name, bad);
        return -1;
    }
    return 0;
}

int16_t channel_alone(int channel) {
    if (dut_cmd(":SELECT:CH1 OFF;CH2 OFF;CH3 OFF;CH4 OFF") != 0) return -1;
    if (dut_cmd(strf(":SELECT:CH%d ON", channel)) != 0) return -1;
    if (dut_cmd(strf(":DATA:SOURCE CH%d", channel)) != 0) return -1;
    return dut_cmd(strf(":CH%d:BANDWIDTH TWENTY", channel));
}
