// The manual leveled sine generators (SG253 below 245 MHz, SG254 from
// 245 MHz up): not on the bus; the operator sets their dials when the
// station says so. Their output is a leveled sine from 50 ohms at
// Sg<unit>.OUT.
//
// Controls, as the bench's wiring names them ("Sg3 FREQUENCY"):
//   FREQUENCY             "100 MHz", "50.0 kHz" (a value with its prefix, or hertz)
//   AMPLITUDE             "632 mV p-p", "0.5 volts p-p", "0.5 volts"
//   AMPLITUDE MULTIPLIER  "X1", "X.1", "X.01" (SG253)
//   RANGE                 "REFerence" or "NORMAL" (SG253: the 50 kHz reference)
//   REF                   "IN" or "OUT" (SG254: the 6 MHz reference button)
//   FINE                  "'0'" or a fraction of a per cent (SG254's fine amplitude)
// A dial takes the setting to its own resolution; a setting outside the
// generator's range stops at the range's end, as a dial does.
#pragma once

#include <memory>
#include <string>

#include "sim/instruments/twin.h"

namespace sim {

struct ManualSineModel {
    const char* name;       // "sg253"
    double min_hz, max_hz;  // the normal range
    double min_vpp, max_vpp;
    double reference_hz;    // the reference output
    bool reference_button;  // SG254: REF is a button; SG253: a RANGE position
};
extern const ManualSineModel kSg253;
extern const ManualSineModel kSg254;

std::unique_ptr<Twin> make_manual_sine(const TwinSetup& s, const ManualSineModel& model);
// Sets a control; false for a control it does not have or a setting it
// cannot read.
bool set_manual_sine_control(Twin& t, const std::string& control, const std::string& setting);

// What the generator puts out (tests and the operator's eye on its dials).
struct ManualSineState {
    double dial_hz = 0, dial_vpp = 0;  // as the dials stand
    bool reference = false;
    double out_hz = 0, out_vpp = 0;    // what comes out, into 50 ohms
};
bool manual_sine_state(const Twin& t, ManualSineState* out);

// A value as the station shows it ("100 MHz", "632 mV p-p", "0.5 volts"):
// the number times its prefix; NaN when there is none.
double shown_quantity(const std::string& text);

}  // namespace sim
