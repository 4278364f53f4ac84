// Drives the help system the way the fuzz target does. An input is up to
// three parts separated by "\0\0": the system index file, one help file
// (FUZZ.hlp, the topic "Fuzz" and the introduction), and the keys the
// operator presses in the viewer (at most 64; then RETURN and EXIT until it
// closes). Runs on the in-memory screen in a scratch drive tree. Shared by
// the fuzz target and the corpus replay test.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/console.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "help/help.h"
#include "platform/brk.h"
#include "platform/keyboard.h"
#include "platform/picture.h"

namespace help_fuzzing {

namespace detail {

struct KeysOut {};

inline std::string& root() {
    static std::string r;
    if (r.empty()) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "help_fuzz_XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        r = tmpl;
        std::filesystem::create_directories(r + "/C");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(root(), ec);
        });
    }
    return r;
}

inline void write(const std::string& name, std::string_view bytes) {
    std::FILE* f = std::fopen((root() + "/C/" + name).c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::string_view part(std::string_view& rest) {
    const size_t sep = rest.find(std::string_view("\0\0", 2));
    std::string_view p = rest.substr(0, sep);
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 2);
    return p;
}

}  // namespace detail

// 0 when the index was taken, -1 when it was refused (the reason posted).
inline int help_exercise(std::string_view input) {
    static plat::ScriptedKeys* keys = nullptr;
    ::setenv("MOSKDRIVES", detail::root().c_str(), 1);
    if (!keys || !console_is_open()) {
        keys = &console_use_memory();
        console_open();
    }
    plat::set_key_end_handler([] { throw detail::KeysOut{}; });
    g_moskfiles = "C:\\";
    g_moskfiles_set = true;
    g_run.dut_name.clear();
    std::string_view rest = input;
    const std::string_view index = detail::part(rest);
    const std::string_view topic = detail::part(rest);
    const std::string_view typed = rest.substr(0, 64);
    detail::write("system.idx", index);
    detail::write("FUZZ.hlp", topic);
    detail::write("FUZZ.idx", "\"Fuzz\" FUZZ\n\"Introduction to Help\" FUZZ\n");

    reset_help();
    clear_error();
    plat::pic::memory_reset();
    const int result = load_topic_index("system") == 0 ? 0 : -1;
    const std::string posted = last_error();
    if (load_topic_index("FUZZ") == 0 && set_help_topic("Fuzz") == 0) {
        keys->clear();
        for (char c : typed) keys->add(static_cast<unsigned char>(c));
        for (int i = 0; i < 100; ++i) keys->add({plat::keys::RETURN, 'E'});
        try {
            help_loop();
        } catch (const detail::KeysOut&) {
        } catch (const plat::Break&) {
            plat::break_clear();
        }
        plat::critical_reset();
    }
    reset_help();
    if (result != 0) post_error(posted);
    return result;
}

}  // namespace help_fuzzing
