#include "platform/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/dos_path.h"
#include "platform/env.h"

namespace plat {

namespace {

constexpr const char* kDefaultSpool = "C:\\KOVMOSK\\SPOOL\\LPT1.PRN";

struct Device {
    enum Kind { None, Spool, Command } kind = None;
    std::string target;  // DOS path of the spool file, or the command
    bool make_folder = false;
};

std::optional<Device> g_device;
std::FILE* g_stream = nullptr;   // the job under way
pid_t g_child = 0;               // the print command of the job, or 0
bool g_child_status_known = false;
bool g_child_status_ok = false;
bool g_failed = false;           // the job lost text: the next status says so

const Device& device() {
    if (!g_device) {
        Device d;
        auto v = env_get("MOSKPRINTDEV");
        if (!v || v->empty()) {
            d.kind = Device::Spool;
            d.target = kDefaultSpool;
            d.make_folder = true;
        } else if (*v == "OFF" || *v == "off") {
            d.kind = Device::None;
        } else if ((*v)[0] == '|') {
            d.kind = Device::Command;
            d.target = v->substr(1);
            if (d.target.empty()) d.kind = Device::None;
        } else {
            d.kind = Device::Spool;
            d.target = *v;
        }
        g_device = d;
    }
    return *g_device;
}

// The program a print command starts with, when its first word is a plain
// program name or path; empty when the command begins otherwise (a variable
// assignment, quotes, other shell syntax) and cannot be looked up beforehand.
std::string command_word(const std::string& command) {
    const size_t start = command.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    const size_t end = command.find_first_of(" \t;|&<>", start);
    const std::string word = command.substr(start, end == std::string::npos ? end : end - start);
    for (char c : word) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
                           c == '/' || c == '+' || c == '-';
        if (!plain) return {};
    }
    return word;
}

// The shell finds the program (or knows it as one of its own commands).
bool command_found(const std::string& word) {
    const std::string probe = "command -v '" + word + "' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Starts the print command with its input on a pipe; its own output and
// errors go nowhere (they must not land on the station's screen).
std::FILE* start_command(const std::string& command, pid_t* pid) {
    // A command that ends early must make the write fail, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return nullptr;
    }
    if (child == 0) {
        ::dup2(fds[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[0]);
    std::FILE* f = ::fdopen(fds[1], "w");
    if (!f) {
        ::close(fds[1]);
        ::waitpid(child, nullptr, 0);
        return nullptr;
    }
    *pid = child;
    return f;
}

std::FILE* stream() {
    if (g_stream) return g_stream;
    const Device& d = device();
    if (d.kind == Device::Spool) {
        if (d.make_folder) {
            std::error_code ec;
            std::filesystem::create_directories(
                std::filesystem::path(host_path(d.target)).parent_path(), ec);
        }
        g_stream = dos_fopen(d.target, "a");
        g_child = 0;
    } else if (d.kind == Device::Command) {
        // The command is the station's own setting, as MOSKPRINTER is. A
        // print command that is not there is no printer.
        const std::string word = command_word(d.target);
        if (!word.empty() && !command_found(word)) return nullptr;
        g_stream = start_command(d.target, &g_child);
    }
    return g_stream;
}

// Closes the job's stream; for a command, waits for it and tells whether it
// ended well.
bool end_stream() {
    if (!g_stream) return true;
    bool ok = std::fflush(g_stream) == 0 && !std::ferror(g_stream);
    ok = std::fclose(g_stream) == 0 && ok;
    g_stream = nullptr;
    if (g_child > 0) {
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(g_child, &status, 0);
        } while (r < 0 && errno == EINTR);
        if (r == g_child) ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        else if (!g_child_status_known) ok = false;
        if (g_child_status_known) ok = ok && g_child_status_ok;
    }
    g_child = 0;
    g_child_status_known = false;
    g_child_status_ok = false;
    return ok;
}

// Whether the open stream can still take text: no failed write, the spool
// file still under its name, the print command still running.
bool stream_healthy() {
    if (!g_stream) return true;
    if (std::ferror(g_stream)) return false;
    if (g_child > 0) {
        if (g_child_status_known) return false;
        int status = 0;
        const pid_t r = ::waitpid(g_child, &status, WNOHANG);
        if (r == g_child) {
            // Ended before its job was finished: what was sent may be lost.
            g_child_status_known = true;
            g_child_status_ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            return false;
        }
        return true;
    }
    struct stat open_st {}, path_st {};
    if (::fstat(::fileno(g_stream), &open_st) != 0) return false;
    if (::stat(host_path(device().target).c_str(), &path_st) != 0) return false;
    return open_st.st_ino == path_st.st_ino && open_st.st_dev == path_st.st_dev;
}

}  // namespace

uint8_t printer_status_byte() {
    if (device().kind == Device::None) return PRN_NOT_BUSY;  // not selected
    if (g_failed || !stream_healthy()) {
        // Said once; the job is given up and the next text starts a new one.
        end_stream();
        g_failed = false;
        return PRN_SELECTED | PRN_IO_ERROR;
    }
    if (!stream()) return PRN_SELECTED | PRN_IO_ERROR;
    return PRN_NOT_BUSY | PRN_SELECTED;
}

bool printer_write(std::string_view text) {
    std::FILE* f = device().kind == Device::None ? nullptr : stream();
    if (!f) return false;
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        g_failed = true;
        return false;
    }
    return true;
}

bool printer_flush() {
    if (!g_stream) return device().kind != Device::None && !g_failed;
    if (std::fflush(g_stream) != 0) {
        g_failed = true;
        return false;
    }
    return true;
}

bool printer_end_job() {
    const bool ok = end_stream() && !g_failed;
    g_failed = false;  // the next job tries afresh
    return ok;
}

void printer_close() {
    end_stream();
    g_failed = false;
    g_device.reset();
}

bool is_printer_device(std::string_view name) {
    if (!name.empty() && name.back() == ':') name.remove_suffix(1);
    std::string low;
    for (char c : name) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return low == "prn" || low == "lpt1" || low == "lpt2" || low == "lpt3";
}

}  // namespace plat
