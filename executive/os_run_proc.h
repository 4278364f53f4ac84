// State 4, running the test list.
#pragma once

// Resets every instrument, then the DUT. 0 or -1.
int reset_all();
