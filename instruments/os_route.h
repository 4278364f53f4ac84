// The signal router: procedures ask for paths by a pair of labels and the
// router tells the operator which cables to plug or remove and which controls
// to set, then switches the relay scanners (class Rt).
//
//   Route("CLOSE PS_OUT:CH1");                    // make the supply-to-channel-1 path
//   Route("OPEN PS_OUT:CH1,DMM_IN:CH1");          // break two paths
//   Route("RESET NO_COMMAND");                    // every path to its reset code, silently
//   Route("OCLOSE SG_OUT:CH2");                   // reset, then close
//
// The connection states (undetermined, open, made) persist for the run, so a
// request only moves what must change.
#pragma once

#include <cstdint>
#include <string_view>

// Runs a router command text. 0, or -1 with the reason posted.
int16_t Route(std::string_view command);

// Router state: 0 before the first request, 1 while no request has completed
// yet, 2 after the first completed request.
int16_t router_state();
// Back to the state before the first request (tests; a new configuration).
void router_forget();
