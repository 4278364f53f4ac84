#include "platform/printer.h"

#include <cstdio>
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
        // The command is the station's own setting, as MOSKPRINTER is.
        g_stream = ::popen(d.target.c_str(), "w");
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
