// Until the board driver is built no board is ever brought on line: there is
// nothing to take off line, and a command cannot be sent.
#include "gpib/gpib.h"

int16_t gpib_command(int16_t, const char*, int16_t) { return -1; }
int16_t gpib_close_all() { return 0; }
