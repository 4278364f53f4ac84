// Reports and the ship document are not written yet; the sequence start and
// end fail with a message saying so. Their own module replaces this file.
#include "datalog/startend.h"
#include "executive/os_err.h"

int16_t seqstartutil() {
    post_error("LOG ERROR-> SHIP DOCUMENT START IS NOT BUILT YET");
    return -1;
}

int16_t seqendutil(int16_t) {
    post_error("LOG ERROR-> REPORT AND SHIP DOCUMENT ARE NOT BUILT YET");
    return -1;
}
