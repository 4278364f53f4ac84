// The factory of each instrument model (one file per model in this folder);
// the bench reaches them through make_twin (twin.h).
#pragma once

#include <memory>
#include <string>

#include "sim/instruments/twin.h"

namespace sim {

// Multimeters
std::unique_ptr<Twin> make_hp3456a(const TwinSetup& s);
std::unique_ptr<Twin> make_hp3478a(const TwinSetup& s);
std::unique_ptr<Twin> make_fl8840a(const TwinSetup& s);
std::unique_ptr<Twin> make_fl8842a(const TwinSetup& s);
std::unique_ptr<Twin> make_dm7210(const TwinSetup& s);
std::unique_ptr<Twin> make_dm7310(const TwinSetup& s);
std::unique_ptr<Twin> make_dm3780(const TwinSetup& s);
// Supplies
std::unique_ptr<Twin> make_ps7210(const TwinSetup& s);
std::unique_ptr<Twin> make_ps7204(const TwinSetup& s);
std::unique_ptr<Twin> make_dp4400(const TwinSetup& s);
// A supply set by hand (not on the bus), and how the operator sets one of
// its controls ("OUTPUT", "VOLTAGE", "CURRENT"); false for a control or a
// setting it does not have.
std::unique_ptr<Twin> make_manual_supply(const TwinSetup& s);
bool set_manual_control(Twin& t, const std::string& control, const std::string& setting);
// Signal generators
std::unique_ptr<Twin> make_fl6060a(const TwinSetup& s);
std::unique_ptr<Twin> make_fl6060b(const TwinSetup& s);
std::unique_ptr<Twin> make_fl6061a(const TwinSetup& s);
std::unique_ptr<Twin> make_hp8642a(const TwinSetup& s);
std::unique_ptr<Twin> make_hp8656a(const TwinSetup& s);
std::unique_ptr<Twin> make_wt6722a(const TwinSetup& s);
std::unique_ptr<Twin> make_wt6747a(const TwinSetup& s);
std::unique_ptr<Twin> make_wt6759b(const TwinSetup& s);
std::unique_ptr<Twin> make_sg7230(const TwinSetup& s);
// Function generators
std::unique_ptr<Twin> make_hp3325a(const TwinSetup& s);
std::unique_ptr<Twin> make_hp8116a(const TwinSetup& s);
std::unique_ptr<Twin> make_fg7210(const TwinSetup& s);
// Attenuators
std::unique_ptr<Twin> make_at7210(const TwinSetup& s);
std::unique_ptr<Twin> make_tm4471(const TwinSetup& s);
// Power meters
std::unique_ptr<Twin> make_hp437b(const TwinSetup& s);
std::unique_ptr<Twin> make_ma6960(const TwinSetup& s);
std::unique_ptr<Twin> make_hu47770h(const TwinSetup& s);
std::unique_ptr<Twin> make_hp436a(const TwinSetup& s);
// Counters
std::unique_ptr<Twin> make_dc7210(const TwinSetup& s);
std::unique_ptr<Twin> make_dc3780(const TwinSetup& s);
// Calibration generators
std::unique_ptr<Twin> make_cg7201(const TwinSetup& s);
std::unique_ptr<Twin> make_cg7210(const TwinSetup& s);
std::unique_ptr<Twin> make_cg7211(const TwinSetup& s);
// The 3780 oscilloscope
std::unique_ptr<Twin> make_osc3780(const TwinSetup& s);
// The manual leveled sine generators (not on the bus, set through their
// controls: manual_sine.h).
std::unique_ptr<Twin> make_sg253(const TwinSetup& s);
std::unique_ptr<Twin> make_sg254(const TwinSetup& s);
// The pulse generator set by hand (not on the bus), and how the operator
// sets one of its controls ("FUNCTION", "FREQUENCY", "AMPLITUDE",
// "OFFSET"); false for a control or a setting it does not have.
std::unique_ptr<Twin> make_manual_pulse_generator(const TwinSetup& s);
bool set_pulse_generator_control(Twin& t, const std::string& control, const std::string& setting);
// Relay units
std::unique_ptr<Twin> make_si7220(const TwinSetup& s);
std::unique_ptr<Twin> make_rx3100(const TwinSetup& s);
std::unique_ptr<Twin> make_msx6150(const TwinSetup& s);
std::unique_ptr<Twin> make_mi7210(const TwinSetup& s);

}  // namespace sim
