// Opens the console on the real terminal and waits for RETURN, so that a test
// can look at the terminal from outside (tmux) and press keys.
#include <cstdio>

#include "console/console.h"
#include "console/keyasm.h"
#include "platform/brk.h"

// The result goes to the file named by the first argument (standard output
// belongs to the terminal).
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    console_open();
    key_hook(KEYHOOK_INSTALL);
    set_head_field(0, "PROBE");
    show_title("TERMINAL PROBE", nullptr);
    try {
        const int k = wait_return(Lines{"PROBE READY"}, 0);
        console_close();
        if (std::FILE* f = std::fopen(argv[1], "w")) {
            std::fprintf(f, "PROBE KEY %d\n", k);
            std::fclose(f);
        }
    } catch (const plat::Break& b) {
        console_close();
        if (std::FILE* f = std::fopen(argv[1], "w")) {
            std::fprintf(f, "PROBE BREAK %d HELP %d\n", b.signal, help_key());
            std::fclose(f);
        }
    }
    return 0;
}
