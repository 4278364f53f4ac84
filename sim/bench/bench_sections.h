// The bench file's tables for the bench itself (bench_file.h reads the
// file): what the instruments do wrong and how the operator works.
//
//   [instruments]
//   seed = 3                      # the instruments' own errors and noise
//   [instruments.Dm1]             # <class><unit> of g_config
//   fault = "mute"                # none, off_bus, mute, slow, garbage
//   delay = 60.0                  # seconds a reply takes when slow
//   [instruments.Dut1]            # the DUT too
//   address = 7                   # its own address switch, whatever g_config says
//   [instruments.Rt1]
//   stuck_open = [101, 601]       # relays that do not close
//
//   [operator]
//   behaviour = "careful"         # does what the station says; "careless":
//                                 # sets the manual generators several per cent
//                                 # off; "idle": does not touch them
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "sim/device.h"

namespace sim {

class BenchTable;
struct BenchSpec;

// What the bench file asks of one instrument.
struct InstrumentFaults {
    Faults bus;                // off the bus, mute, slow (reply delay), garbage
    std::set<int> stuck_open;  // relays that do not close
    int address = -1;          // the primary address it is set to; -1: g_config's
};

struct InstrumentsSpec {
    uint64_t seed = 1;
    std::map<std::string, InstrumentFaults> faults;  // by "<class><unit>", as "Dm1"
};

struct OperatorSpec {
    std::string behaviour = "careful";
};

// The readers of [instruments] and [operator].
void read_instruments_table(const BenchTable& t, BenchSpec& spec);
void read_operator_table(const BenchTable& t, BenchSpec& spec);

}  // namespace sim
