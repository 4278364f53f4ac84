// The operator's hands on the manual leveled sine generators (SG253,
// SG254): a reader of the simulated operator (operator.h).
//
// It sets a generator's dials when an instruction of the manual generator
// driver is acknowledged ("SET: sg253 (SG unit 3) FREQUENCY control(s) to
// 100 MHz.", the reference instructions of its RESET, "for REF 6 MHz"), and
// it trims them against the DUT's readings that the manual-generator
// routines show while they measure -- no key is asked for there: it trims
// once for each reading shown, as a technician follows the screen:
//   "SET SG253 FREQUENCY FOR <f> MHz ..." with "SG253 FREQUENCY IS NOW  <r> MHz"
//   under "ADJUST the SG253 GENERATOR FREQUENCY" (or "SET THE SG254 FOR
//   REFERENCE OUTPUT"), "PUSH SG254 REF BUTTON IN ...", "UNABLE to MEASURE
//   SG253 FREQUENCY" (the dial set to the target);
//   the level gauge under "Adjust the GENERATOR AMPLITUDE until (stars) line
//   up" (the amplitude scaled by where the star stands against the centre);
//   "DUT NOT TRIGGERED, ..." with "EXPECT <f> MHz SIGNAL from SG253 ..." (the
//   frequency set, a level that can trigger).
//
// How well it sets them is the bench file's [operator] behaviour:
//   "careful"   a technician's setting error: a fraction of a per cent
//   "careless"  off by several per cent at every setting
//   "idle"      does not touch the generators at all
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "sim/bench/operator.h"

namespace sim {

class Bench;
class Twin;

class GeneratorHands {
public:
    GeneratorHands(Bench& bench, std::string behaviour, uint64_t seed);
    void look(const Operator::Screen& screen, int key);

    // A setting as these hands make it: the target with this operator's
    // error (careful: a fraction of a per cent; careless: several).
    double by_hand(double target);

private:
    Twin* generator(const std::string& name);  // "SG253" or "sg253"
    void set(Twin* g, const std::string& control, double value, const char* unit);
    void instructions(const Operator::Screen& s);
    void frequency_guidance(const Operator::Screen& s);
    void level_guidance(const Operator::Screen& s);
    void not_triggered(const Operator::Screen& s);
    bool again(bool as_left, int64_t acted_at, uint64_t acquired_at) const;
    uint64_t acquisitions() const;  // the DUT's, 0 without one

    Bench& bench_;
    std::string behaviour_;
    std::mt19937_64 random_;
    // What was last acted on, so that each reading is followed once.
    std::string last_frequency_, last_level_, last_trigger_;
    // Where these hands left the dials after following a reading, and when
    // (the station's clock, microseconds).
    double left_hz_ = 0, left_vpp_ = 0;
    int64_t frequency_at_ = 0, level_at_ = 0;
    uint64_t frequency_acquired_ = 0, level_acquired_ = 0;  // the DUT's acquisitions then
};

}  // namespace sim
