// The router configuration file r_config: the station's ports, connections,
// paths and relay commands.
#pragma once

#include <cstdint>

// Reads r_config into the router's lists: 0, or -1 with the reason posted.
int16_t read_r_config();
// Releases the lists.
void free_r_config();
