// What the data log does at the start and the end of a sequence beside the
// file itself: the run start time, the operator's warning, the report and
// the ship document.
#pragma once

#include <cstdint>

int16_t seqstartutil();
int16_t seqendutil(int16_t end_code);
