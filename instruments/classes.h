// The instrument class functions: a procedure names the class and the unit,
// the inventory (g_config) names the model, and the model's driver turns the
// command text into the instrument's own strings.
//
//   double volts;
//   Ps("VOLTS 1.5", 1);                               // power supply unit 1
//   Route("CLOSE PS_OUT:CH1_WDM");
//   Dm("MODE DCV;RANGE AUTO DCV;SEND", &volts, 1);   // multimeter unit 1
//
// Each returns the driver's result: 0, or -1 with the reason posted.
// Measuring classes clear the result to 0 before the driver fills it.
#pragma once

#include <cstdint>
#include <string>

int16_t Atten(const char* command, int16_t unit);
// The calibration generators answer "ERROR_READ" and "ACCURACY" into
// `result` when one is given.
int16_t Cg(const char* command, int16_t unit, double* result = nullptr);
int16_t Dc(const char* command, double* result, int16_t unit);
int16_t Dm(const char* command, double* result, int16_t unit);
int16_t Fg(const char* command, int16_t unit);
int16_t Osc(const char* command, double* result, int16_t unit);
int16_t Pm(const char* command, double* result, int16_t unit);
// The supply's and the generator's drivers may answer a value (DP4400
// "ACCURACY", the Fluke generators' "FREQ_SPEC"); it goes to `result` when
// one is given, else to the class's own scratch value.
int16_t Ps(const char* command, int16_t unit, double* result = nullptr);
int16_t Sg(const char* command, int16_t unit, double* result = nullptr);
int16_t Rt(const char* command, int16_t unit);
// The switch matrix: any unit.
int16_t Sm(const char* command);
// A relay unit: command "ON", "OFF" or "RESET" and its argument.
int16_t Relay(const char* command, const char* argument, int16_t unit);

// The generic driver of GPIB devices without a model driver: "WRITE" data,
// "READ" into data (256 bytes), "POLL", "WAIT" seconds, "RESET".
int16_t Driver(const char* command_word, char* data, int16_t unit);

// The inventory driver name and unit that Ps and Sg stored last (Pm keeps
// the unit): the drivers of those classes name them in instructions and pick
// per-unit figures by them.
const std::string& class_driver_name();
int16_t class_unit();
