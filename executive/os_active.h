// The station file sysn_cfg: the station's serial number.
#pragma once

// Info string 5 from the sysn_cfg line of the current station number. A
// missing file leaves its "CAN'T OPEN" error pending. Always 0.
int read_sysn_cfg();
