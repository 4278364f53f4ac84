// The unit's commands: the command tree and a handler per header.
//
// Handlers get the unit and the parsed call; a query leaves its answer in
// call.reply (without header: the unit adds it under HEADER ON). A refusal
// throws CommandError, which queues its event.
#pragma once

#include <cstdint>
#include <string>

#include "sim/vdx540/nvram.h"
#include "sim/vdx540/parser.h"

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

private:
    static void write_constant(Vdx540& d, Call& c, NvType t, int64_t addr, size_t value_arg);
    static void read_constant(Vdx540& d, Call& c, NvType t, int64_t addr);
};

}  // namespace sim
