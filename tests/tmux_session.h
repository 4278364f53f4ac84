// A real 80 x 25 terminal for tests: a tmux session on a private server,
// driven with keys and read back as text.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

namespace mosk_test {

inline std::string sh_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

class TmuxSession {
public:
    explicit TmuxSession(const std::string& tag)
        : server_("mosk-" + tag + "-" + std::to_string(::getpid())) {}
    ~TmuxSession() { std::system((tmux() + " kill-server >/dev/null 2>&1").c_str()); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool start(const std::string& shell_command) const {
        return std::system((tmux() + " -f /dev/null new-session -d -x 80 -y 25 -s t " +
                            sh_quoted(shell_command))
                               .c_str()) == 0;
    }
    std::string screen() const {
        std::string out;
        if (FILE* p = ::popen((tmux() + " capture-pane -p -t t 2>/dev/null").c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }
    // A tmux key name ("Enter", "F2", "C-c").
    void key(const std::string& k) const {
        std::system((tmux() + " send-keys -t t " + k + " >/dev/null 2>&1").c_str());
    }
    void text(const std::string& t) const {
        std::system((tmux() + " send-keys -t t -l " + sh_quoted(t) + " >/dev/null 2>&1").c_str());
    }
    // Makes the terminal this many columns and lines.
    void resize(int cols, int lines) const {
        std::system((tmux() + " resize-window -t t -x " + std::to_string(cols) + " -y " +
                     std::to_string(lines) + " >/dev/null 2>&1")
                        .c_str());
    }
    // Polls the screen until `ok` holds; false after `seconds`.
    bool wait_for(const std::function<bool(const std::string&)>& ok, int seconds = 20) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (ok(screen())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return false;
    }
    // The screen once it has stood unchanged for `quiet_ms`: the program
    // draws a box or clears a prompt in several writes, and a key sent on a
    // half-drawn screen waits as typeahead and answers the next prompt
    // unseen. The last capture after `seconds`.
    std::string settled(int quiet_ms = 150, int seconds = 10) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::string s = screen();
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(quiet_ms));
            std::string t = screen();
            if (t == s) return s;
            s = std::move(t);
        }
        return s;
    }
    bool wait_text(const std::string& text, int seconds = 20) const {
        return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; },
                        seconds);
    }

private:
    std::string tmux() const { return "tmux -L " + server_; }
    std::string server_;
};

}  // namespace mosk_test
