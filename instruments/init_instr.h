// Starting the instrument layer, the reset of every instrument, and the use
// marks of the instrument inventory.
#pragma once

#include <cstdint>

// Loads the inventory when it is not loaded yet; once find_instrument has
// started the instrument layer, also brings board 0 on line and resets every
// instrument (Gp_reset). 0 or -1 (posted).
int16_t init_instr();
// Sends "RESET" to every inventory entry through its class function; a
// failing reset is shown at once and the others still run. -1 when any
// failed, else the last result.
int16_t Gp_reset();
// Clears the used flag of every inventory entry (start of a sequence).
void clear_used_flags();
