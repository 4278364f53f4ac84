// Break handling: Ctrl-C, the break keys and other signals.
//
// A signal handler only records the break. Every place where the program waits
// calls break_check(), which first polls the keyboard (so the break keys work
// while the program is busy) and then, when a break is due, throws Break.
// The main routine's restart point catches it. A break that arrives while a
// critical section is open is lost.
#pragma once

namespace plat {

// Thrown at a check point when a break is due. `signal` is the signal number
// (SIGINT for Ctrl-C and the break keys).
struct Break {
    int signal;
};

// Records a break (async-signal-safe). A SIGINT is lost when a critical
// section is open, and never takes the place of another pending signal.
void break_raise(int signal) noexcept;
// The signal of the pending break, or 0.
int break_pending() noexcept;
void break_clear() noexcept;
// Polls the keyboard and throws Break when a break is due. A pending SIGINT
// is not due while a critical section is open: it is taken at the first check
// after the section.
void break_check();

// The keyboard's poll routine, called by break_check (set by the keyboard).
void set_break_poll(void (*poll)());

// Critical sections: while one is open, Ctrl-C is held off and lost.
void critical_enter() noexcept;
void critical_leave() noexcept;
void critical_reset() noexcept;
int critical_depth() noexcept;

// Opens a critical section for the lifetime of the guard.
class CriticalGuard {
public:
    CriticalGuard() noexcept { critical_enter(); }
    ~CriticalGuard() { critical_leave(); }
    CriticalGuard(const CriticalGuard&) = delete;
    CriticalGuard& operator=(const CriticalGuard&) = delete;
};

}  // namespace plat
