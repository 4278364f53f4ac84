// What the inventory's modules share among themselves.
#pragma once

// The current instrument is no longer valid (its entry was released).
void forget_current_instrument();
