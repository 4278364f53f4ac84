// The program's entry point: start-up, the restart point, the main state
// machine, and the orderly end.
//
// Ctrl-C, the break keys and the other signals only record a break (see
// platform/brk.h); the next check point throws plat::Break, which unwinds
// whatever was running back to the restart loop of mosk_main. There the
// handler's work is done and the interrupt menu chooses the next state.
#include "executive/os_main.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "config/r_config.h"
#include "console/console.h"
#include "console/keyasm.h"
#include "console/menu.h"
#include "control/cntl_interface.h"
#include "datalog/datalog.h"
#include "executive/globals.h"
#include "executive/os_active.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "executive/os_misc.h"
#include "executive/os_sel_mode.h"
#include "executive/states.h"
#include "gpib/gpib.h"
#include "help/help.h"
#include "platform/brk.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/keyboard.h"

const char APPL_RCSID[] = "$Header: test 1.0 2026/12/22 04:00:00 station Exp $";
const char MOSK_RCSID[] = "$Header: os_main.cpp 1.0 2026/12/22 04:00:00 station Exp $";

namespace {

constexpr size_t kOperatorMax = 10;

ExitHandler g_exit_handler = nullptr;

const ExecutiveRoutines kStation = {
    count_duts, read_r_config, check_pc_clock, clear_repeat_flags, select_dut, select_sequence,
    select_mode, select_tests,  run_tests,     completed_menu,     interrupt_menu,
};
const ExecutiveRoutines* g_routines = &kStation;

// The simulated station runs on the fast clock unless MOSKSIMCLOCK=real (in
// any case, as the station's own settings). MOSKPORTS unset or empty is the
// simulated station, as ports_open takes it.
void choose_clock() {
    const auto ports = plat::env_get("MOSKPORTS");
    auto clock = plat::env_get("MOSKSIMCLOCK");
    if (clock) make_upper(*clock);
    const bool sim = !ports || ports->empty() || *ports == "sim";
    const bool real = clock && *clock == "REAL";
    plat::set_fast_clock(sim && !real);
}

// ---- Signals ----

// Signals that interrupt the program like Ctrl-C, logged as a system
// interrupt. Job control, child and continue signals are none of the
// program's business; SIGPIPE is ignored so a write to a closed pipe fails as
// a write error.
constexpr int kInterruptSignals[] = {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
                                     SIGSTKFLT,
#endif
};
// Faults of the program itself: the state is lost and nothing can go on
// after them, so the terminal is given back and the process ends with the
// signal.
constexpr int kFatalSignals[] = {SIGILL, SIGABRT, SIGBUS, SIGFPE, SIGSEGV};

extern "C" void on_break_signal(int sig) { plat::break_raise(sig); }

extern "C" void on_fatal_signal(int sig) {
    console_emergency_restore();
    char text[64];
    // Only async-signal-safe calls here: format by hand.
    const char head[] = "SYSTEM INTERRUPT: SIGNAL NUMBER-> ";
    size_t n = 0;
    for (const char* p = head; *p; ++p) text[n++] = *p;
    char digits[8];
    int d = 0;
    for (int v = sig; v > 0 && d < 8; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
    while (d > 0) text[n++] = digits[--d];
    text[n++] = '\n';
    ssize_t ignored = ::write(STDERR_FILENO, text, n);
    (void)ignored;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(sig, &sa, nullptr);
}

// The operator's keys are gone for good (the terminal closed, the keys of
// standard input ran out): the open test and sequence are logged as cut
// short, as at a hang-up, before the program ends.
void on_keys_lost() {
    enter_critical();
    try {
        logtf(END_SYSTEM_INTERRUPT);
        logsf(END_SYSTEM_INTERRUPT);
        gpib_close_all();
    } catch (const plat::Break&) {
        // A signal now changes nothing: the program ends.
    }
}

void install_fault_handlers() {
    for (int sig : kInterruptSignals) install(sig, on_break_signal);
    for (int sig : kFatalSignals) install(sig, on_fatal_signal);
    install(SIGPIPE, SIG_IGN);
}

// ---- The state machine ----

// Runs the states until state 6.
void run_states() {
    while (MainState != STATE_LEAVE) {
        int result = 0;
        bool flag = false;
        int16_t next = STATE_LEAVE;
        switch (MainState) {
        case STATE_SELECT_DUT:
            result = g_routines->select_dut();
            next = STATE_SELECT_SEQUENCE;
            break;
        case STATE_SELECT_SEQUENCE:
            result = g_routines->select_sequence();
            next = STATE_START_SEQUENCE;
            break;
        case STATE_START_SEQUENCE:
            result = g_routines->select_mode();
            next = STATE_SELECT_TEST;
            break;
        case STATE_SELECT_TEST:
            result = g_routines->select_tests(&flag);
            next = flag ? STATE_SEQUENCE_COMPLETED : STATE_RUN_TESTS;
            break;
        case STATE_RUN_TESTS:
            result = g_routines->run_tests(&flag);
            next = (TestMode == TESTMODE_SELECT && !flag) ? STATE_SELECT_TEST
                                                                 : STATE_SEQUENCE_COMPLETED;
            break;
        case STATE_SEQUENCE_COMPLETED:
            next = g_routines->completed_menu();
            break;
        default:
            post_error("MOSK ERROR-> INVALID MAIN STATE " + std::to_string(MainState));
            result = -1;
            break;
        }
        if (result != 0) {
            system_error();
            next = g_routines->interrupt_menu(END_SYSTEM_ERROR);
        }
        MainState = next;
    }
}

}  // namespace

void set_exit_handler(ExitHandler handler) { g_exit_handler = handler; }

const ExecutiveRoutines& station_routines() { return kStation; }
void set_executive_routines(const ExecutiveRoutines* routines) {
    g_routines = routines ? routines : &kStation;
}

int get_appl_revision() {
    const auto rev = header_revision(APPL_RCSID);
    if (!rev) {
        post_error("LOG ERROR-> CAN'T FIND BINARY FILE REVISION NUMBER IN APPL_RCSID");
        return -1;
    }
    g_run.appl_revision = *rev;
    return 0;
}

namespace {
// What a name may hold: printable characters but ";" and the double quote.
bool name_key(int key) { return key >= 0x20 && key < 0x7f && key != ';' && key != '"'; }
}  // namespace

void get_operator_name() {
    std::string name;
    if (auto user = plat::env_get("USER")) {
        name = *user;
        if (drop_unloggable(name))
            show_warning("WARNING-> USER: \" ; AND CONTROL CHARACTERS REMOVED FROM THE NAME");
    } else {
        const Lines question = {"Enter your name or that of your organization.",
                                "Use ten characters or less.",
                                "Do not use `;' or non-printing characters."};
        for (;;) {
            const std::string answer = ask_string(question, name_key);
            const bool blank = answer.find_first_not_of(' ') == std::string::npos;
            // A double quote would break the data log's records.
            const bool quote = answer.find('"') != std::string::npos;
            if (!blank && !quote && answer.size() <= kOperatorMax) {
                name = answer;
                break;
            }
            // The question stays; the title says what was wrong with the answer.
            show_title(blank ? "A NAME IS NEEDED: PLEASE TYPE ONE"
                             : "THAT NAME HAS MORE THAN TEN CHARACTERS");
            beep();
        }
        clear_title();
        std::string kept;
        for (char c : name) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u >= 0x20 && u < 0x7f && c != ';') kept += c;
        }
        name = kept;
    }
    make_upper(name);
    g_run.operator_name = name;
    set_head_field(0, name);
}

void interrupt_handler() {
    enter_critical();
    key_hook(KEYHOOK_DISABLE);
    static const char kUnaddress[] = "_?";
    gpib_command(-1, kUnaddress, 2);
    gpib_command(-2, kUnaddress, 2);
    restore_window_colors();
    default_softkeys();
    MOSKCLOSEALL();
}

void fault_handler(int signal) {
    enter_critical();
    // The prompt of the screen the signal came in would stand under the box.
    clear_prompt();
    logtf(END_SYSTEM_INTERRUPT);
    logsf(END_SYSTEM_INTERRUPT);
    // The box covers the middle of the message window, so the title says it too.
    show_title("SYSTEM INTERRUPT");
    show_message("SYSTEM INTERRUPT");
    const std::string number = "SIGNAL NUMBER-> " + std::to_string(signal);
    popup_message(number.c_str(), nullptr);
    interrupt_handler();
}

void terminate(int16_t code) {
    enter_critical();
    // Nothing interrupts the end: a signal that comes now is dropped.
    for (int step = 0; step < 4; ++step) {
        try {
            switch (step) {
            case 0:
                show_message(Lines{"MOSK WILL NOW TERMINATE", "PLEASE WAIT FOR CLEAN UP"});
                break;
            case 1: {
                const int16_t t = logtf(code);
                const int16_t s = logsf(code);
                if (t == -1 || s == -1) system_error();
                break;
            }
            case 2:
                // The host checks for a break at every wait; there is no DOS
                // break-checking state to put back.
                gpib_close_all();
                init_cntlfile();
                break;
            case 3:
                console_close();
                break;
            }
        } catch (const plat::Break&) {
            // The step that the signal cut short is given up.
        }
    }
    reset_critical();
    if (g_exit_handler) g_exit_handler(0);
    std::exit(0);
}

int mosk_main(int argc, char** argv) {
    choose_clock();
    // 1. Ctrl-C is ignored until the restart point is set.
    std::signal(SIGINT, SIG_IGN);
    enter_critical();
    // 2. The screen.
    console_open();
    plat::set_key_loss_handler(on_keys_lost);
    // 3. The run settings.
    if (read_run_settings() != 0) system_error();
    // 4. Help with the system index.
    if (load_topic_index("system") != 0) system_error();
    else if (set_help_topic(g_help_topic) != 0) system_error();
    // 5. The device types.
    if (g_routines->count_duts() <= 0) {
        post_error("MOSK ERROR-> NO DUTS EITHER IN dutlist FILE OR IN DutList STRUCTURE");
        system_error();
        terminate(END_SYSTEM_ERROR);
    }
    // 6. The drive of the data logs.
    if (argc > 1 && argv[1] && argv[1][0]) {
        g_datalog_root = std::string(1, argv[1][0]) + ":\\";
    }
    // 7. Break checking is always on here (every wait is a check point).
    // 8. The keyboard hook; HELP at a question opens help over it.
    key_hook(KEYHOOK_INSTALL);
    set_help_handler(help_at_question);
    // 9. Every other signal.
    install_fault_handlers();

    // 10. The restart point.
    bool restarted = false;
    bool have_operator = false;
    bool have_router = false;
    int pending_signal = 0;
    for (;;) {
        try {
            if (pending_signal) {
                const int sig = pending_signal;
                pending_signal = 0;
                if (sig == SIGHUP) {
                    // The terminal is gone: nobody is left to answer the
                    // interrupt menu, so the run is logged and ended.
                    enter_critical();
                    logtf(END_SYSTEM_INTERRUPT);
                    logsf(END_SYSTEM_INTERRUPT);
                    terminate(END_SYSTEM_INTERRUPT);
                }
                if (sig == SIGINT) interrupt_handler();
                else fault_handler(sig);
                restarted = true;
            }
            // 11. Ctrl-C from here on.
            reset_critical();
            install(SIGINT, on_break_signal);
            // 12. Back from a break: the interrupt menu decides.
            if (restarted) {
                restarted = false;
                key_hook(KEYHOOK_ENABLE);
                MainState = g_routines->interrupt_menu(END_OPERATOR_INTERRUPT);
            }
            // 13. The application revision.
            if (g_run.appl_revision.empty() && get_appl_revision() != 0) {
                system_error();
                terminate(END_SYSTEM_ERROR);
            }
            // 14. The operator, once per run.
            if (!have_operator) {
                get_operator_name();
                have_operator = true;
            }
            // 15. The router configuration, once per run.
            if (!have_router) {
                have_router = true;
                if (g_routines->read_r_config() != 0) system_error();
            }
            // 16. The station, once per run.
            if (g_run.station_number <= 0) {
                g_run.station_number = 1;
                read_sysn_cfg();
                MainState = STATE_SELECT_DUT;
            }
            // 17. The clock check (asks only once per run).
            if (g_routines->check_pc_clock() != 0) system_error();
            // 18.
            g_routines->clear_repeat_flags();
            // 19. The states.
            run_states();
            // 20.
            terminate(END_OPERATOR_INTERRUPT);
        } catch (const plat::Break& b) {
            pending_signal = b.signal ? b.signal : SIGINT;
        }
    }
}
