// The unit's commands: the command tree and a handler per header.
//
// Handlers get the unit and the parsed call; a query leaves its answer in
// call.reply (without header: the unit adds it under HEADER ON). A refusal
// throws CommandError, which queues its event.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "sim/vdx540/nvram.h"
#include "sim/vdx540/parser.h"
#include "sim/vdx540/record.h"
#include "sim/vdx540/settings.h"

namespace sim {

class Vdx540;

// The root of the unit's command tree.
const HeaderNode& command_tree();

// Reply formats: NR1 (a whole number) and NR3 (a float with an exponent,
// "1.5E-1"), each as short as the value allows.
std::string nr1(int64_t v);
std::string nr3(double v);
std::string nr3_single(float v);  // as short as the single-precision value allows
// A string argument or reply in double quotes (a quote inside doubled).
std::string quoted(const std::string& s);

struct CommandSet {
    // IEEE 488.2 common commands, events and identity (commands_status.cpp).
    static void rst(Vdx540& d, Call& c);
    static void cls(Vdx540& d, Call& c);
    static void opc(Vdx540& d, Call& c);
    static void opc_q(Vdx540& d, Call& c);
    static void wai(Vdx540& d, Call& c);
    static void esr_q(Vdx540& d, Call& c);
    static void ese(Vdx540& d, Call& c);
    static void ese_q(Vdx540& d, Call& c);
    static void sre(Vdx540& d, Call& c);
    static void sre_q(Vdx540& d, Call& c);
    static void stb_q(Vdx540& d, Call& c);
    static void psc(Vdx540& d, Call& c);
    static void psc_q(Vdx540& d, Call& c);
    static void idn_q(Vdx540& d, Call& c);
    static void tst_q(Vdx540& d, Call& c);
    static void dese(Vdx540& d, Call& c);
    static void dese_q(Vdx540& d, Call& c);
    static void event_q(Vdx540& d, Call& c);
    static void evmsg_q(Vdx540& d, Call& c);
    static void evqty_q(Vdx540& d, Call& c);
    static void id_q(Vdx540& d, Call& c);
    static void header(Vdx540& d, Call& c);
    static void header_q(Vdx540& d, Call& c);
    static void busy_q(Vdx540& d, Call& c);

    // Calibration: password, constants, DACs, error log, diagnostics, the
    // unit's own calibrations (commands_cal.cpp).
    static void password(Vdx540& d, Call& c);
    template <NvType T> static void const_at(Vdx540& d, Call& c);
    template <NvType T> static void const_at_q(Vdx540& d, Call& c);
    template <NvType T> static void const_atoffset(Vdx540& d, Call& c);
    template <NvType T> static void const_atoffset_q(Vdx540& d, Call& c);
    static void setdac(Vdx540& d, Call& c);
    static void errlog(Vdx540& d, Call& c);
    static void errlog_first_q(Vdx540& d, Call& c);
    static void errlog_next_q(Vdx540& d, Call& c);
    static void errlog_add(Vdx540& d, Call& c);
    static void diag_log_q(Vdx540& d, Call& c);
    static void calibrate(Vdx540& d, Call& c);
    static void coldstart(Vdx540& d, Call& c);

    // Set-ups and the data range (commands_setup.cpp).
    static void data_start(Vdx540& d, Call& c);
    static void data_start_q(Vdx540& d, Call& c);
    static void data_stop(Vdx540& d, Call& c);
    static void data_stop_q(Vdx540& d, Call& c);
    static void data_width(Vdx540& d, Call& c);
    static void data_width_q(Vdx540& d, Call& c);
    static void data_encdg(Vdx540& d, Call& c);
    static void data_encdg_q(Vdx540& d, Call& c);
    static void data_source(Vdx540& d, Call& c);
    static void data_source_q(Vdx540& d, Call& c);
    static void select_ch(Vdx540& d, Call& c);
    static void select_ch_q(Vdx540& d, Call& c);
    static void recall_setup(Vdx540& d, Call& c);
    static void save_setup(Vdx540& d, Call& c);
    static void clearmenu(Vdx540& d, Call& c);

    // The vertical system, the reference and the temperature (commands_vertical.cpp).
    static void ch_volts(Vdx540& d, Call& c);
    static void ch_volts_q(Vdx540& d, Call& c);
    static void ch_position(Vdx540& d, Call& c);
    static void ch_position_q(Vdx540& d, Call& c);
    static void ch_offset(Vdx540& d, Call& c);
    static void ch_offset_q(Vdx540& d, Call& c);
    static void ch_coupling(Vdx540& d, Call& c);
    static void ch_coupling_q(Vdx540& d, Call& c);
    static void ch_impedance(Vdx540& d, Call& c);
    static void ch_impedance_q(Vdx540& d, Call& c);
    static void ch_bandwidth(Vdx540& d, Call& c);
    static void ch_bandwidth_q(Vdx540& d, Call& c);
    static void ch_noisygain(Vdx540& d, Call& c);
    static void ch_noisygain_q(Vdx540& d, Call& c);
    static void refselect(Vdx540& d, Call& c);
    static void refselect_q(Vdx540& d, Call& c);
    static void temperature_q(Vdx540& d, Call& c);
    static void zoom_state(Vdx540& d, Call& c);
    static void zoom_state_q(Vdx540& d, Call& c);
    static void zoom_vertical(Vdx540& d, Call& c);
    static void zoom_vertical_q(Vdx540& d, Call& c);

    // Time base, acquisition and trigger (commands_acquire.cpp).
    static void hor_scale(Vdx540& d, Call& c);
    static void hor_scale_q(Vdx540& d, Call& c);
    static void hor_delay_scale(Vdx540& d, Call& c);
    static void hor_delay_scale_q(Vdx540& d, Call& c);
    static void hor_mode(Vdx540& d, Call& c);
    static void hor_mode_q(Vdx540& d, Call& c);
    static void hor_recordlength(Vdx540& d, Call& c);
    static void hor_recordlength_q(Vdx540& d, Call& c);
    static void hor_trigger_position(Vdx540& d, Call& c);
    static void hor_trigger_position_q(Vdx540& d, Call& c);
    static void acq_mode(Vdx540& d, Call& c);
    static void acq_mode_q(Vdx540& d, Call& c);
    static void acq_numavg(Vdx540& d, Call& c);
    static void acq_numavg_q(Vdx540& d, Call& c);
    static void acq_numenv(Vdx540& d, Call& c);
    static void acq_numenv_q(Vdx540& d, Call& c);
    static void acq_stopafter(Vdx540& d, Call& c);
    static void acq_stopafter_q(Vdx540& d, Call& c);
    static void acq_state(Vdx540& d, Call& c);
    static void acq_state_q(Vdx540& d, Call& c);
    static void acq_numacq_q(Vdx540& d, Call& c);
    static void trig_main(Vdx540& d, Call& c);
    static void trig_mode(Vdx540& d, Call& c);
    static void trig_mode_q(Vdx540& d, Call& c);
    static void trig_type(Vdx540& d, Call& c);
    static void trig_type_q(Vdx540& d, Call& c);
    static void trig_level(Vdx540& d, Call& c);
    static void trig_level_q(Vdx540& d, Call& c);
    static void trig_edge_source(Vdx540& d, Call& c);
    static void trig_edge_source_q(Vdx540& d, Call& c);
    static void trig_edge_slope(Vdx540& d, Call& c);
    static void trig_edge_slope_q(Vdx540& d, Call& c);
    static void trig_edge_coupling(Vdx540& d, Call& c);
    static void trig_edge_coupling_q(Vdx540& d, Call& c);
    static void trig_pulse_source(Vdx540& d, Call& c);
    static void trig_pulse_class(Vdx540& d, Call& c);
    static void trig_glitch_width(Vdx540& d, Call& c);
    static void trig_glitch_polarity(Vdx540& d, Call& c);
    static void trig_glitch_filter(Vdx540& d, Call& c);
    static void trig_runt_polarity(Vdx540& d, Call& c);
    static void trig_runt_high(Vdx540& d, Call& c);
    static void trig_runt_low(Vdx540& d, Call& c);
    static void trig_delay_level(Vdx540& d, Call& c);
    static void trig_state_q(Vdx540& d, Call& c);
    static void sigcompslope(Vdx540& d, Call& c);

    // Waveforms and measurements (commands_waveform.cpp).
    static void curve_q(Vdx540& d, Call& c);
    static void wfmpre_q(Vdx540& d, Call& c);
    static void meas_method(Vdx540& d, Call& c);
    static void meas_method_q(Vdx540& d, Call& c);
    static void meas_source(Vdx540& d, Call& c);
    static void meas_source_q(Vdx540& d, Call& c);
    static void meas_type(Vdx540& d, Call& c);
    static void meas_type_q(Vdx540& d, Call& c);
    static void meas_value_q(Vdx540& d, Call& c);
    static void save_waveform(Vdx540& d, Call& c);
    static void delete_waveform(Vdx540& d, Call& c);

    // A value kept within its range: beyond it the unit takes the nearest
    // one it can and says so (a settings conflict).
    static double within(Vdx540& d, const Call& c, double v, double lo, double hi);
    // A source argument: CH1..CH4, MATH1..MATH3, REF1..REF4.
    static Source source_arg(const Call& c, size_t i);
    // The record a source names now (nullptr: none yet).
    static const Record* record_of(Vdx540& d, const Source& s);

private:
    // An acquisition sequence still to finish: the operation *OPC waits for.
    static bool sequence_pending(Vdx540& d);
    static int record_points(Vdx540& d);
    // The first and last point a transfer of a record of `points` sends:
    // DATA:START and DATA:STOP in either order, within the record.
    static std::pair<int, int> transfer_range(const Vdx540& d, int points);
    static void write_constant(Vdx540& d, Call& c, NvType t, int64_t addr, size_t value_arg);
    static void read_constant(Vdx540& d, Call& c, NvType t, int64_t addr);
};

}  // namespace sim
