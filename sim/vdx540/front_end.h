// One channel's analog path and converter, as its settings, the unit's true
// parameters, its self-calibration data and its DAC registers make them.
//
// The path from the input to the converter, in divisions of the screen:
//
//   div = G (y - O (1 + eO)) / V  +  P (1 + eP)  +  b
//
// where y is the input after the path's linear response (coupling, the LF
// and attenuator tails, the bandwidth), V the volts per division, O the
// offset, P the position, G the gain, b the balance, eO and eP the scale
// errors of the offset and position DACs. The converter sees 25 levels a
// division (0 at the centre, -128..127), bows by its INL, and places each
// code threshold with its DNL. The firmware reads a level back as
//   V = (level / 25 - P) V/div + O.
//
//   sim::FrontEnd fe = sim::front_end(unit, settings.ch[0], spc, 0, lf_dac, hf_dac);
//   fe.lsb(fe.response.at(signal, t))   // converter input in levels
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "sim/bench/signal.h"
#include "sim/vdx540/nvram.h"
#include "sim/vdx540/response.h"
#include "sim/vdx540/settings.h"
#include "sim/vdx540/unit.h"

namespace sim {

constexpr int kLevelsPerDiv = 25;
constexpr int kGainStates = 5;  // (attenuator, band): 1/X100, 1/X10, 1/X1, 10/X1, 100/X1
enum Band { kX100 = 0, kX10 = 1, kX1 = 2 };

int attenuation_of(double volts_per_div);  // 1, 10, 100
Band band_of(double volts_per_div);
int gain_state_of(double volts_per_div);

// What self-calibration leaves in NV RAM, per channel and gain state.
struct SpcData {
    std::array<bool, 4> valid{};
    std::array<std::array<double, kGainStates>, 4> gain{};     // factor on the raw gain
    std::array<std::array<double, kGainStates>, 4> balance{};  // added, divisions
    std::array<double, 4> offset{};                            // factor on the offset DAC scale
};
SpcData read_spc(const NvRam& nv);
void write_spc(NvRam& nv, const SpcData& d);

// The calibrated voltage reference of range r at DAC value `dac` (0..4095)
// and internal temperature `celsius`.
constexpr double kCvrVoltage = 0.4;
double cvr_voltage(const UnitSpec& unit, Band r, int dac, double celsius);
double cvr_nominal_gain(Band r);  // 0.01, 0.1, 1

// The self-calibration the unit runs now: new data for every channel it can
// correct (the others keep theirs), and the channels it could not.
struct SpcRun {
    SpcData data;
    std::array<bool, 4> failed{};
    bool ok() const { return !failed[0] && !failed[1] && !failed[2] && !failed[3]; }
};
SpcRun self_calibration(const UnitSpec& unit, const NvRam& nv, double celsius);
// The largest correction of the gain the firmware accepts.
constexpr double kSpcTrimRange = 0.08;

// One channel's converter: its INL bow and DNL thresholds.
class Converter {
public:
    Converter(const UnitSpec& unit, int channel);
    // The code of analog input x (levels), with the INL and DNL.
    int code(double x) const;
    // The expected code for input x with gaussian noise sigma (levels):
    // what averaging many conversions gives.
    double expected(double x, double sigma) const;

private:
    double bowed(double x) const;
    double inl_;
    std::array<double, 256> threshold_;  // threshold_[k]: between code k-129 and k-128, k = 1..255
};

struct FrontEnd {
    int channel = 0;
    ChannelSettings set;
    int attenuation = 1;
    Band band = kX1;
    int state = 2;
    double gain = 1;
    double balance = 0;
    double offset_scale = 1;
    double position_scale = 1;
    double noise = 0.5;  // levels rms before the converter
    bool dead = false;
    Response response;

    // The converter's input in levels for y volts after the response.
    double lsb(double y) const {
        return kLevelsPerDiv *
               (gain * (y - set.offset * offset_scale) / set.volts + set.position * position_scale + balance);
    }
};

// The DAC registers the path uses: the LF trim (20 + c) and the HF (30 + c).
FrontEnd front_end(const UnitSpec& unit, const ChannelSettings& set, const SpcData& spc, int channel,
                   int lf_dac, double source_resistance, double node_capacitance);

}  // namespace sim
