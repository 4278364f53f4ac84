#include "platform/brk.h"

#include <atomic>
#include <csignal>

namespace plat {

namespace {
// The pending break: 0, SIGINT, or another signal. A signal handler may write
// it at any moment, so every change is one atomic step.
std::atomic<int> g_pending{0};
std::atomic<int> g_depth{0};
void (*g_poll)() = nullptr;
}  // namespace

void break_raise(int signal) noexcept {
    if (signal == SIGINT) {
        if (g_depth.load() > 0) return;  // held off: lost
        // A pending signal stays what it is: it is logged as a system
        // interrupt, which a Ctrl-C right after it must not turn into an
        // operator break.
        int none = 0;
        g_pending.compare_exchange_strong(none, SIGINT);
        return;
    }
    g_pending.store(signal);
}

int break_pending() noexcept { return g_pending.load(); }
void break_clear() noexcept { g_pending.store(0); }

void break_check() {
    if (g_poll) g_poll();
    int sig = g_pending.load();
    if (sig == 0) return;
    // A Ctrl-C that came while no section was open waits for the end of the
    // section that has opened since; one that came inside was never recorded.
    if (sig == SIGINT && g_depth.load() > 0) return;
    // Taken in one step, so that a signal arriving now is not wiped out.
    sig = g_pending.exchange(0);
    if (sig != 0) throw Break{sig};
}

void set_break_poll(void (*poll)()) { g_poll = poll; }

void critical_enter() noexcept { g_depth.fetch_add(1); }
void critical_leave() noexcept {
    int d = g_depth.load();
    while (d > 0 && !g_depth.compare_exchange_weak(d, d - 1)) {
    }
}
void critical_reset() noexcept { g_depth.store(0); }
int critical_depth() noexcept { return g_depth.load(); }

}  // namespace plat
