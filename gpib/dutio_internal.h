// The DUT channel's state, shared by its bus and operation layers.
#pragma once

#include "gpib/dutio.h"

struct InstrEntry;

namespace dutio {

struct Channel : DutChannelState {
    InstrEntry* entry = nullptr;   // the inventory's DUT entry
    int16_t* ignore = nullptr;     // ignore list, ended by a negative entry
};
extern Channel g_dut;

constexpr int16_t kBoard1 = -2;    // board handle of the DUT's bus

}  // namespace dutio
