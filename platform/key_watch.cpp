#include "platform/key_watch.h"

#include <chrono>

namespace plat {

namespace {
KeyWatch g_watch = nullptr;
bool g_in_watch = false;
}  // namespace

void set_key_watch(KeyWatch watch) { g_watch = watch; }

void key_watch(int key) {
    if (!g_watch || g_in_watch) return;
    if (key < 0) {
        // Waiting and polling come in bursts: the watch hears them every
        // few milliseconds only.
        static auto last = std::chrono::steady_clock::time_point{};
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(5)) return;
        last = now;
    }
    g_in_watch = true;
    try {
        g_watch(key);
    } catch (...) {
        g_in_watch = false;
        throw;
    }
    g_in_watch = false;
}

}  // namespace plat
