#include "executive/os_err.h"

#include "console/console.h"

namespace {
constexpr size_t kErrorMax = 76;
const std::string kNotSet = "ERROR STRING IS NOT SET";
std::string g_text = kNotSet;
bool g_pending = false;
bool g_shown = false;
}  // namespace

int post_error(std::string_view text) {
    g_text.assign(text.substr(0, kErrorMax));
    g_pending = true;
    return 0;
}

const std::string& last_error() { return g_text; }

void clear_error() {
    g_pending = false;
    g_shown = false;
}

bool error_pending() { return g_pending; }

void show_error(const char* title) {
    if (g_pending) {
        g_pending = false;
    } else if (g_shown) {
        return;
    } else {
        g_text = kNotSet;
    }
    show_title(title);
    show_warning(g_text);
    clear_message();
}

int system_error() {
    show_error("MOSK SYSTEM ERROR");
    g_shown = true;
    return -1;
}
