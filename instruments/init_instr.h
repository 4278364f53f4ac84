// The instrument layer's reset of every instrument, and the use marks of the
// instrument inventory.
#pragma once

#include <cstdint>

// First use: load the inventory, bring board 0 on line; then reset every
// instrument. 0 or -1 (posted).
int16_t init_instr();
// Clears the used flag of every inventory entry (start of a sequence).
void clear_used_flags();
