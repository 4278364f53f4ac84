// The test catalogue: the position of a name is its procedure index.
#include "procedures/func_list.h"

#include "procedures/procedures.h"

FuncEntry FuncList[kFuncCount + 1] = {
    {"cvr_calibration", cvr_calibration},
    {"lf_cal", lf_cal},
    {"dc_balances", dc_balances},
    {"dc_gains", dc_gains},
    {"offset_accuracy", offset_accuracy},
    {"vert_dcaccur", vert_dcaccur},
    {"input_overload", input_overload},
    {"hf_cal", hf_cal},
    {"glitch_trig_cal", glitch_trig_cal},
    {"pnp_latency", pnp_latency},
    {"trig_pos_cal", trig_pos_cal},
    {"input_resistance", input_resistance},
    {"trig_maccur", trig_maccur},
    {"trig_daccur", trig_daccur},
    {"trig_msens", trig_msens},
    {"trig_dsens", trig_dsens},
    {"trig_pos_check", trig_pos_check},
    {"glitch_trig_acc", glitch_trig_acc},
    {"io_signals", io_signals},
    {"spc", spc},
    {"random_noise", random_noise},
    {"bandwidth_limit", bandwidth_limit},
    {"ac_coupling_cutoff", ac_coupling_cutoff},
    {"lf_step_response", lf_step_response},
    {"hf_step_response", hf_step_response},
    {"clock_accur", clock_accur},
    {"effective_bits", effective_bits},
    {"channel_isolation", channel_isolation},
    {"trig_jitter", trig_jitter},
    {"vert_bandwidth", vert_bandwidth},
    {"cold_start", cold_start},
    {"temperature_set", temperature_set},
    {nullptr, nullptr},
};

int16_t find_function(std::string_view name) {
    for (int16_t i = 0; FuncList[i].name; ++i)
        if (name == FuncList[i].name) return i;
    return -1;
}
