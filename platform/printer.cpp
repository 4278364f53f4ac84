#include "platform/printer.h"

#include <cctype>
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
std::FILE* g_stream = nullptr;
bool g_pipe = false;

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
        g_pipe = false;
    } else if (d.kind == Device::Command) {
        // The command is the station's own setting, as MOSKPRINTER is. A
        // print command that is not there is no printer. What the command
        // (or the shell) writes must not land on the station's screen.
        const std::string word = command_word(d.target);
        if (!word.empty() && !command_found(word)) return nullptr;
        const std::string quiet = "exec >/dev/null 2>&1; " + d.target;
        g_stream = ::popen(quiet.c_str(), "w");
        g_pipe = g_stream != nullptr;
    }
    return g_stream;
}

}  // namespace

uint8_t printer_status_byte() {
    if (device().kind == Device::None) return PRN_NOT_BUSY;  // not selected
    if (!stream()) return PRN_SELECTED | PRN_IO_ERROR;
    return PRN_NOT_BUSY | PRN_SELECTED;
}

bool printer_write(std::string_view text) {
    std::FILE* f = device().kind == Device::None ? nullptr : stream();
    if (!f) return false;
    return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

bool printer_flush() {
    if (!g_stream) return device().kind != Device::None;
    return std::fflush(g_stream) == 0;
}

void printer_close() {
    if (g_stream) {
        if (g_pipe)
            ::pclose(g_stream);
        else
            std::fclose(g_stream);
    }
    g_stream = nullptr;
    g_pipe = false;
    g_device.reset();
}

}  // namespace plat
