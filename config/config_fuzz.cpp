// Fuzz target of the inventory reader: each input is a g_config file. The
// reader must end in its own message or a list of well-formed entries, and
// the typed reply parsers must take any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "config/config.h"
#include "executive/globals.h"
#include "executive/os_err.h"

namespace {

struct Tree {
    Tree() {
        std::string t = (std::filesystem::temp_directory_path() / "mosk-gcfg-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        root = t;
        std::filesystem::create_directories(root / "C");
        ::setenv("MOSKDRIVES", root.c_str(), 1);
        g_moskfiles = "C:\\";
        g_moskfiles_set = true;
        g_run.station_number = 1;
    }
    std::filesystem::path root;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Tree tree;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::ofstream(tree.root / "C" / "g_config", std::ios::binary | std::ios::trunc) << text;
    clear_error();
    if (read_g_config() != 0 && !error_pending()) std::abort();  // a failure always says why
    for (InstrEntry* e = inventory(); e; e = e->next) {
        if (!e->name || !e->driver || !e->id_number || !e->due_date) std::abort();
        if (e->secondary < -32768 || e->secondary > 32767) std::abort();
    }
    free_inventory();
    double d;
    long l;
    parse_reply_number(text, &d);
    parse_reply_int(text, &l);
    return 0;
}
