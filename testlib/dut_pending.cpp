// Placeholder until the DUT command helpers are built: every DUT exchange
// fails with a text that says so. Their owners replace this file.
#include <string>

#include "executive/os_err.h"
#include "testlib/dut_helpers.h"

namespace {
int not_built(const char* name) {
    post_error(std::string("TEST ERROR->(") + name + ") DUT HELPERS NOT BUILT YET");
    return -1;
}
}  // namespace

int read_dut_immed(const char*, double*, const char*, const char*) { return not_built("read_dut_immed"); }
int read_dut_str(const char*, std::string*) { return not_built("read_dut_str"); }
int read_preamble() { return not_built("read_preamble"); }
int parsepreamble(const char*, double*) { return not_built("parsepreamble"); }
