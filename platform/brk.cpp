#include "platform/brk.h"

#include <atomic>
#include <csignal>

namespace plat {

namespace {
std::atomic<int> g_pending{0};
std::atomic<int> g_depth{0};
void (*g_poll)() = nullptr;
}  // namespace

void break_raise(int signal) noexcept {
    if (signal == SIGINT && g_depth.load() > 0) return;  // held off: lost
    g_pending.store(signal);
}

int break_pending() noexcept { return g_pending.load(); }
void break_clear() noexcept { g_pending.store(0); }

void break_check() {
    if (g_poll) g_poll();
    const int sig = g_pending.load();
    if (sig == 0) return;
    if (sig == SIGINT && g_depth.load() > 0) {
        g_pending.store(0);  // a Ctrl-C inside a critical section is lost
        return;
    }
    g_pending.store(0);
    throw Break{sig};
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
