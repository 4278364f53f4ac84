// The interrupt menu, called after Ctrl-C, a signal, the break keys or a
// failed state; declared with the other state routines in states.h.
#pragma once

#include "executive/states.h"
