// What the power-meter drivers share: the vocabulary's handlers, each
// writing its model's strings, the readings in the unit asked for (dBm,
// watts, or volts rms or peak to peak of a sine into 50 ohms), and the
// calibration-factor data of the sensors on each power-meter unit.
//
//   dcdrv-like use: pmdrv::use(kModel, result) in the entry, every call;
//   constexpr CommandRow kTable[] = {{"AVG", pmdrv::avg}, ...};
#pragma once

#include <cstdint>
#include <span>

#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace pmdrv {

// How a model applies a sensor's calibration factor for "FREQ".
enum class CalFactor : uint8_t {
    Meter,     // the meter holds the sensor's data: the frequency is sent
    Sent,      // the driver sends the factor in per cent
    Driver,    // the meter's factor stays at 100 %: the driver corrects the reading
};
// How a reading comes back.
enum class Reply : uint8_t {
    Number,    // a plain number, dBm or watts as the unit setting says
    Hp436a,    // status, range, mode and the value ("P1D-1234E-02")
};

struct Model {
    const char* label;   // "HP 437B PM"
    std::span<const KeywordRow> units;  // MODE: DBM, WATTS, VRMS, VPP
    std::span<const KeywordRow> ref;    // REF ON/OFF; empty: the power reference is not on the bus
    const char* reset;
    const char* range_auto;
    const char* range_format;  // "%d": range 1 to 5
    const char* avg_format;    // "%d": readings averaged; nullptr: the driver averages at SEND
    int max_averages;
    bool averages_power_of_two;
    CalFactor cal_factor;
    const char* cal_format;    // Meter: "%f" the frequency in MHz; Sent: "%.1f" the factor in per cent
    const char* sensor_format; // "%d": the meter's sensor table; nullptr: the driver's data
    const char* zero;
    double zero_seconds;       // how long zeroing takes
    const char* trigger;       // a reading: trigger, then read
    Reply reply;
};

void use(const Model& model, double* result);

int16_t avg(const Words& w);
int16_t freq(const Words& w);
int16_t mode(const Words& w);
int16_t range(const Words& w);
int16_t ref(const Words& w);
int16_t reset(const Words& w);
int16_t send(const Words& w);
int16_t sensor(const Words& w);
int16_t zero(const Words& w);
// The units of a reading set directly (the HP 436A's "WATT" and "DBM").
int16_t unit_keyword(const Words& w);

// A sensor's calibration factor (per cent) at f (Hz), interpolated in log
// frequency between the points of its data; sensor 1 is an HP 8482A-type
// sensor (100 kHz to 4.2 GHz), sensor 2 an HP 8481A-type (10 MHz to
// 18 GHz). 0 outside the sensor's range.
double cal_factor(int sensor, double f);
int sensors();

}  // namespace pmdrv
