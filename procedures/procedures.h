// The 32 test procedures of the station. Each takes nothing and returns 0
// when every step ran and passed, -1 when a step failed or the test could not
// run (the reason posted with post_error).
#pragma once

#include <cstdint>

int16_t cvr_calibration();
int16_t lf_cal();
int16_t dc_balances();
int16_t dc_gains();
int16_t offset_accuracy();
int16_t vert_dcaccur();
int16_t input_overload();
int16_t hf_cal();
int16_t glitch_trig_cal();
int16_t pnp_latency();
int16_t trig_pos_cal();
int16_t input_resistance();
int16_t trig_maccur();
int16_t trig_daccur();
int16_t trig_msens();
int16_t trig_dsens();
int16_t trig_pos_check();
int16_t glitch_trig_acc();
int16_t io_signals();
int16_t spc();
int16_t random_noise();
int16_t bandwidth_limit();
int16_t ac_coupling_cutoff();
int16_t lf_step_response();
int16_t hf_step_response();
int16_t clock_accur();
int16_t effective_bits();
int16_t channel_isolation();
int16_t trig_jitter();
int16_t vert_bandwidth();
int16_t cold_start();
int16_t temperature_set();
