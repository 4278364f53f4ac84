// The model drivers: each takes a command text of the station's instrument
// language (and its class's result) and returns 0 or -1 (posted). The class
// functions of instruments/classes.h choose them through the driver table.
#pragma once

#include <cstdint>

// Multimeters (class Dm).
int16_t hp3456a(const char* command, double* result);
int16_t hp3478a(const char* command, double* result);
int16_t fl8840a(const char* command, double* result);  // also the 8842A
int16_t dm7210(const char* command, double* result);
int16_t dm7310(const char* command, double* result);
int16_t dm3780(const char* command, double* result);

// Power supplies (class Ps); the unit and driver name are those Ps stored.
int16_t ps7210(const char* command, double* result);
int16_t ps7204(const char* command, double* result);
int16_t dp4400(const char* command, double* result);
int16_t ps_man(const char* command, double* result);

// Relay scanners of the router (class Rt) and the switch matrix (class Sm).
int16_t rt_rx3100(const char* command, double* result);
int16_t rt_si7220(const char* command, double* result);
int16_t rt_msx6150(const char* command, double* result);
int16_t sm_rx3100(const char* command, double* result);

// Signal generators (class Sg); the unit and driver name are those Sg
// stored. The Fluke drivers share one state (drivers/fluke_sg.h).
int16_t hp8642a(const char* command, double* result);
int16_t hp8656a(const char* command, double* result);
int16_t fl6060a(const char* command, double* result);  // also the 6060B
int16_t fl6061a(const char* command, double* result);
int16_t sg7230(const char* command, double* result);
int16_t wt6700a(const char* command, double* result);  // 6722A, 6747A, 6759B
int16_t sg253(const char* command, double* result);    // manual
int16_t sg254(const char* command, double* result);    // manual

// Attenuators (class Atten).
int16_t at7210(const char* command, double* result);
int16_t tm4471(const char* command, double* result);

// Counters (class Dc).
int16_t dc7210(const char* command, double* result);
int16_t dc3780(const char* command, double* result);

// Function generators (class Fg).
int16_t fg7210(const char* command, double* result);
int16_t hp3325a(const char* command, double* result);
int16_t hp8116a(const char* command, double* result);

// The KOV 3780 oscilloscope (class Osc).
int16_t osc3780(const char* command, double* result);

// Calibration generators (class Cg).
int16_t cg7201(const char* command, double* result);  // also the CG7210
int16_t cg7211(const char* command, double* result);

// Power meters (class Pm); the unit is the one Pm kept.
int16_t ma6960(const char* command, double* result);
int16_t hp436a(const char* command, double* result);
int16_t hp437b(const char* command, double* result);
int16_t hu47770h(const char* command, double* result);

// The relay unit (class Relay): "ON", "OFF" or "RESET" and an argument.
int16_t mi7210(const char* command, const char* argument);
// Forgets the relay card the MI7210 driver found and set up (tests).
void mi7210_forget();
