// Procedures that are not written yet. Each one fails the test with a message
// that names it; a procedure moves out of this file when it is written.
#include <string>

#include "executive/os_err.h"
#include "procedures/procedures.h"

namespace {
int16_t not_built(const char* name) {
    post_error(std::string("TEST ERROR->(") + name + ") PROCEDURE IS NOT BUILT YET");
    return -1;
}
}  // namespace

int16_t vert_dcaccur() { return not_built("vert_dcaccur"); }
int16_t input_overload() { return not_built("input_overload"); }
int16_t hf_cal() { return not_built("hf_cal"); }
int16_t glitch_trig_cal() { return not_built("glitch_trig_cal"); }
int16_t pnp_latency() { return not_built("pnp_latency"); }
int16_t trig_pos_cal() { return not_built("trig_pos_cal"); }
int16_t input_resistance() { return not_built("input_resistance"); }
int16_t trig_maccur() { return not_built("trig_maccur"); }
int16_t trig_daccur() { return not_built("trig_daccur"); }
int16_t trig_msens() { return not_built("trig_msens"); }
int16_t trig_dsens() { return not_built("trig_dsens"); }
int16_t trig_pos_check() { return not_built("trig_pos_check"); }
int16_t glitch_trig_acc() { return not_built("glitch_trig_acc"); }
int16_t io_signals() { return not_built("io_signals"); }
int16_t random_noise() { return not_built("random_noise"); }
int16_t bandwidth_limit() { return not_built("bandwidth_limit"); }
int16_t ac_coupling_cutoff() { return not_built("ac_coupling_cutoff"); }
int16_t lf_step_response() { return not_built("lf_step_response"); }
int16_t hf_step_response() { return not_built("hf_step_response"); }
int16_t clock_accur() { return not_built("clock_accur"); }
int16_t effective_bits() { return not_built("effective_bits"); }
int16_t channel_isolation() { return not_built("channel_isolation"); }
int16_t trig_jitter() { return not_built("trig_jitter"); }
int16_t vert_bandwidth() { return not_built("vert_bandwidth"); }
