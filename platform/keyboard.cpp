#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/brk.h"
#include "platform/key_watch.h"

namespace plat {

namespace {

// The BIOS keyboard buffer held 15 keys; a key typed into a full buffer is lost.
constexpr size_t kBufferKeys = 15;
constexpr int kTableEntries = 12;

std::deque<int> g_buffer;
const uint8_t* g_table = nullptr;
bool g_installed = false;
bool g_disabled = false;
int16_t g_help_key = 0;
KeySource* g_source = nullptr;
std::unique_ptr<ScriptedKeys> g_script;
void (*g_end_handler)() = nullptr;
void (*g_loss_handler)() = nullptr;
// kbd_read is checking for a break.
bool g_reading = false;
void (*g_help_handler)() = nullptr;
// The help handler is running (HELP is not taken again inside it).
bool g_in_help = false;

// Reads standard input byte by byte (a pipe or a file).
class StreamKeys : public KeySource {
public:
    int next(bool wait) override {
        // Bytes of a stream are never typeahead: they are taken only when the
        // program waits for a key, so a prompt that drops typeahead loses none.
        if (!wait) return -1;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int r = ::poll(&p, 1, 50);
        if (r <= 0) return -1;  // nothing yet, or a signal: let the caller check
        unsigned char c;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) return -1;
        if (n == 1) {
            // A line ended by carriage return and line feed (keys written on
            // a DOS or Windows machine) is one Return, not two.
            const bool after_cr = after_cr_;
            after_cr_ = c == '\r';
            if (c == '\n' && after_cr) return -1;
            if (c == '\r' || c == '\n') return keys::RETURN;
            if (c == 127) return keys::BACKSPACE;
            return c;
        }
        key_source_ended("end of keyboard input", false);
    }

private:
    bool after_cr_ = false;
};
StreamKeys g_stream;

// Code byte of a table key, or -1 when the key is not in the table.
int table_code(int raw) {
    if (!g_table || raw < kExtended) return -1;
    const int scan = raw - kExtended;
    for (int i = 0; i < kTableEntries; ++i) {
        const uint8_t* e = g_table + 3 * i;
        if (e[0] == 255) break;
        if (e[0] == scan) return e[2];
    }
    return -1;
}

void put_buffer(int code) {
    if (g_buffer.size() >= kBufferKeys) return;  // buffer full: the key is lost
    g_buffer.push_back(code);
}

void poll_hook() {
    if (g_reading) return;
    if (g_source && g_source->costly_poll()) {
        static auto last = std::chrono::steady_clock::time_point{};
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(5)) return;
        last = now;
    }
    kbd_poll();
    key_watch(-1);
}

}  // namespace

ScriptedKeys& ScriptedKeys::add(int key) {
    queue_.push_back({key, false, {}});
    return *this;
}

ScriptedKeys& ScriptedKeys::add(std::initializer_list<int> keys) {
    for (int k : keys) add(k);
    return *this;
}

ScriptedKeys& ScriptedKeys::text(std::string_view s) {
    for (char c : s) add(c == '\n' ? keys::RETURN : static_cast<unsigned char>(c));
    return *this;
}

ScriptedKeys& ScriptedKeys::add_ahead(int key) {
    queue_.push_back({key, true, {}});
    return *this;
}

ScriptedKeys& ScriptedKeys::then(std::function<void()> action) {
    queue_.push_back({-1, false, std::move(action)});
    return *this;
}

int ScriptedKeys::next(bool wait) {
    while (wait && !queue_.empty() && queue_.front().action) {
        auto action = std::move(queue_.front().action);
        queue_.pop_front();
        action();
    }
    if (queue_.empty()) {
        if (!wait) return -1;
        key_source_ended("scripted keys: the program reads past the end of the script");
    }
    if (!wait && !queue_.front().ahead) return -1;
    const int k = queue_.front().key;
    queue_.pop_front();
    return k;
}

void set_key_end_handler(void (*handler)()) { g_end_handler = handler; }
void set_key_loss_handler(void (*handler)()) { g_loss_handler = handler; }

void key_source_ended(const char* what, bool script) {
    if (g_end_handler) {
        g_end_handler();
    }
    if (!script && g_loss_handler) {
        // Taken first: a key read while it runs ends the program at once.
        void (*handler)() = g_loss_handler;
        g_loss_handler = nullptr;
        handler();
    }
    std::fprintf(stderr, "test: %s\n", what);
    if (!script) std::exit(1);
    std::abort();
}

void kbd_set_source(KeySource* source) { g_source = source; }
KeySource* kbd_source() { return g_source; }

ScriptedKeys& kbd_use_script() {
    g_script = std::make_unique<ScriptedKeys>();
    g_source = g_script.get();
    return *g_script;
}

void kbd_use_stream() { g_source = &g_stream; }

void kbd_set_table(const uint8_t* table) { g_table = table; }

void kbd_install() {
    if (g_installed) return;
    g_installed = true;
    set_break_poll(&poll_hook);
}

void kbd_remove() {
    if (!g_installed) return;
    g_installed = false;
    set_break_poll(nullptr);
}

bool kbd_installed() { return g_installed; }
void kbd_enable_break_keys() { g_disabled = false; }
void kbd_disable_break_keys() { g_disabled = true; }
bool kbd_break_keys_disabled() { return g_disabled; }

int16_t help_key_flag() { return g_help_key; }
void set_help_key_flag(int16_t value) { g_help_key = value; }

namespace {

// One raw event; `waiting` when the program is waiting for a key.
void translate(int raw, bool waiting) {
    if (raw < 0) return;
    if (!g_installed) {
        put_buffer(raw);
        return;
    }
    const int code = table_code(raw);
    if (code <= 0) {
        put_buffer(raw);  // not taken over: the key as it is
        return;
    }
    if (code == 1 || code == 2) {
        if (code == 2 && waiting && g_help_handler && !g_disabled) {
            if (g_in_help) return;
            g_in_help = true;
            struct Done {
                ~Done() { g_in_help = false; }
            } done;
            g_help_handler();
            return;
        }
        g_help_key = code == 2 ? 1 : 0;
        if (g_disabled) return;  // swallowed
        break_raise(SIGINT);
        // The hook disables itself only when the break was taken: a break key
        // pressed inside a critical section is lost like Ctrl-C, and must not
        // leave the break keys dead for the rest of the run.
        if (break_pending() == SIGINT) g_disabled = true;
        return;
    }
    put_buffer(code);
}

}  // namespace

void kbd_set_help_handler(void (*handler)()) { g_help_handler = handler; }

void kbd_event(int raw) { translate(raw, false); }

void kbd_poll() {
    if (!g_source) return;
    for (;;) {
        const int raw = g_source->next(false);
        if (raw < 0) break;
        kbd_event(raw);
    }
}

bool kbd_hit() {
    kbd_poll();
    return !g_buffer.empty();
}

void kbd_flush() {
    kbd_poll();
    g_buffer.clear();
}

int kbd_read() {
    for (;;) {
        // While the program waits for a key it takes the keys one by one as
        // they come; the break check must not drain the source into the
        // buffer here, or text pasted in one burst would lose every character
        // past the fifteenth.
        g_reading = true;
        try {
            break_check();
        } catch (...) {
            g_reading = false;
            throw;
        }
        g_reading = false;
        if (!g_buffer.empty()) {
            const int k = g_buffer.front();
            g_buffer.pop_front();
            key_watch(k);
            return k;
        }
        key_watch(-1);
        if (!g_source) key_source_ended("no keyboard to read a key from");
        translate(g_source->next(true), true);
    }
}

void kbd_reset() {
    g_buffer.clear();
    g_disabled = false;
    g_help_key = 0;
}

}  // namespace plat
