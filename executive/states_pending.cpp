// The state routines that are not built yet. Each one says so: a routine
// posts "... NOT BUILT YET" and fails, a menu shows that message and leaves
// the program (state 6). Remove a routine from this file as soon as its own
// module has it.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "executive/states.h"

namespace {
int not_built(const char* what) {
    post_error(std::string("MOSK ERROR-> ") + what + " IS NOT BUILT YET");
    return -1;
}
int16_t menu_not_built(const char* what) {
    not_built(what);
    system_error();
    return STATE_LEAVE;
}
}  // namespace

// Counts the device types of the dutlist file (the built-in list is empty).
int count_duts() {
    std::FILE* f = find_file("dutlist", "r");
    if (!f) {
        clear_error();
        return 0;
    }
    int n = 0;
    char line[100];
    while (std::fgets(line, sizeof line, f)) {
        const char* p = line;
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p != '\0' && *p != '#') ++n;
    }
    std::fclose(f);
    return n;
}

int select_dut() { return not_built("DEVICE TYPE SELECTION"); }
int select_sequence() { return not_built("SEQUENCE SELECTION"); }
int select_mode() { return not_built("SEQUENCE MODE SELECTION"); }
int select_tests(bool*) { return not_built("TEST SELECTION"); }
int run_tests(bool*) { return not_built("TEST EXECUTION"); }
int16_t completed_menu() { return menu_not_built("SEQUENCE COMPLETED MENU"); }
int16_t interrupt_menu(int16_t) { return menu_not_built("INTERRUPT MENU"); }
int check_pc_clock() { return not_built("PC CLOCK CHECK"); }
// The repeat flags live in the device selection; until it exists there is
// nothing to clear.
void clear_repeat_flags() {}

// No printer backend exists yet.
std::string printer_status() { return "UNAVAILABLE"; }
