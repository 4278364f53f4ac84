// The maker's oscilloscope calibration generators (KOV CG7201/CG7210,
// CG7211) on the bench, in the family's language (kov_protocol.h): MODE
// DCV|SQR|EDGE|MARK|CURR, MAG <value>, MULT 1|10|100, POL +|-, CHOP ON|OFF,
// EDGE RISE|FALL, FREQ <hertz>, TERM 50|1M, TRIG OFF|DIV1|DIV10|DIV100,
// OUT ON|OFF, DEV <per cent> and the query DEV? (the front panel's error
// control; the family's ERR? stays its error query). A value outside the
// model's range is an execution error (98).
//
// The output at Cg<unit>.OUT: DC (chopped into a square at FREQ with CHOP
// ON), a square from ground to the amplitude at FREQ, a fast edge at FREQ,
// time marks (pulses of a tenth of their period, 1 V), or a current. With
// TERM 1M the voltage is the open circuit's (a 50 mOhm source), with TERM
// 50 it is the voltage into 50 ohms (a 50 ohm source). The output is the
// setting moved by DEV per cent and the unit's own error, drawn within a
// fifth of its accuracy.
#pragma once

#include <memory>

#include "sim/instruments/twin.h"

namespace sim {

struct CalGeneratorModel {
    const char* id;
    bool markers_and_current;  // CG7211
    double max_volts;          // into 1 MOhm
    double max_volts_50;
    double max_edge;           // V into 50 ohms
    double edge_rise;          // s, 10 % to 90 %
    double max_freq;
    double error_limit;        // per cent
};

std::unique_ptr<Twin> make_cal_generator(const TwinSetup& s, const CalGeneratorModel& m);

}  // namespace sim
