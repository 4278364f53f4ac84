// Fuzz target of the router configuration reader: the input is the file
// r_config (after a revision line, so that the reader parses instead of
// ending the program); an accepted file is then walked by every look-up.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/r_config.h"
#include "executive/globals.h"
#include "platform/env.h"

namespace {

std::filesystem::path set_up() {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "mosk_r_config_fuzz";
    std::filesystem::create_directories(root / "C" / "KOVMOSK" / "FILES");
    plat::env_set("MOSKDRIVES", root.string());
    g_moskfiles = "C:\\KOVMOSK\\FILES";
    g_moskfiles_set = true;
    return root / "C" / "KOVMOSK" / "FILES" / "r_config";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path file = set_up();
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "# $Revision: 1.1 $\n";
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    if (read_r_config() == 0) {
        for (const RouterPath& p : router_paths()) {
            find_path(p.second, p.first);
            for (int16_t n : p.close_list) connection_state(n);
            for (int16_t n : p.open_list) find_connection(n);
        }
        for (const RouterConnection& c : router_connections()) {
            find_port(c.port_a);
            find_port(c.port_b);
            for (int16_t n : c.exclusive) connection_state(n);
        }
    }
    free_r_config();
    return 0;
}
