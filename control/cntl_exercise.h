// Drives the control-file language the way the fuzz target does: the index
// pass over any bytes, then every lookup on what it accepted. An input may
// hold a second file after a "\0\0" separator: the control file is
// rewritten with it after the index pass, as if it changed on disk while it
// was open. Shared by the fuzz target and the corpus replay test.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "control/cntl_interface.h"
#include "control/cntl_misc.h"
#include "control/cntl_parse.h"
#include "executive/globals.h"
#include "executive/os_err.h"

namespace cntl_fuzzing {

namespace detail {

// The scratch copy of the control file, removed at exit.
inline char g_scratch[4096];

inline const char* scratch_path() {
    if (!g_scratch[0]) {
        const std::string tmpl = (std::filesystem::temp_directory_path() / "cntl_fuzz_XXXXXX").string();
        if (tmpl.size() >= sizeof g_scratch) std::abort();
        std::memcpy(g_scratch, tmpl.c_str(), tmpl.size() + 1);
        const int fd = ::mkstemp(g_scratch);
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit([] { std::remove(g_scratch); });
    }
    return g_scratch;
}

inline void write_file(std::string_view bytes) {
    std::FILE* f = std::fopen(scratch_path(), "wb");
    if (!f) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Words of the file, as candidate labels (at most a few dozen).
inline std::vector<std::string> words_of(std::string_view bytes) {
    std::set<std::string> seen;
    std::string cur;
    for (char c : bytes) {
        const bool word_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (word_char && cur.size() < 40) {
            cur += c;
        } else {
            if (!cur.empty()) seen.insert(cur);
            cur.clear();
        }
        if (seen.size() >= 24) break;
    }
    if (!cur.empty()) seen.insert(cur);
    return {seen.begin(), seen.end()};
}

inline void walk_steps(const char* section, const std::vector<std::string>& words) {
    StepRecord step;
    int guard = 0;
    for (StepRecord* s = CntlFirstUtil(section, &step); s && guard < 200; s = CntlNextStep(&step), ++guard) {
        VariableRecord v;
        for (const auto& w : words) {
            CntlVar(w, &v, SCOPE_SECTION);
            CntlVar(w, &v, SCOPE_STEP);
            TextList list;
            CntlMText(w, &list, SCOPE_STEP);
        }
    }
}

}  // namespace detail

// Runs the index pass over `input` (up to a "\0\0" separator) and, when it
// accepts the file, every lookup on it; the bytes after the separator replace
// the file first. Returns the index pass's result.
inline int cntl_exercise(std::string_view input) {
    using namespace detail;
    const size_t split = input.find(std::string_view("\0\0", 2));
    const std::string_view first = input.substr(0, split);
    const std::string_view second =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 2);

    g_run.dut_name = "FUZZ";
    g_run.sequence_name = "CAL";
    write_file(first);
    std::FILE* f = std::fopen(scratch_path(), "rb");
    if (!f) std::abort();
    clear_error();
    if (begin(f) < 0) {
        std::fclose(f);
        cntl_setup();
        return -1;
    }
    if (split != std::string_view::npos) write_file(second);

    const std::vector<std::string> words = words_of(first);
    TextList names = nullptr, tests = nullptr, funcs = nullptr;
    const int16_t sequences = get_proc(&names);
    for (int i = 0; i < sequences && names[i]; ++i) get_test(names[i], &tests, &funcs);

    std::vector<std::string> test_labels;
    for (IndexNode* n = g_test_index.head; n; n = n->next) test_labels.push_back(n->label);
    for (const auto& t : test_labels) {
        if (CntlUtil(t) < 0) continue;
        VariableRecord v;
        double d;
        for (const auto& w : words) {
            CntlVar(w, &v, SCOPE_TEST);
            TextList list;
            CntlMText(w, &list, SCOPE_TEST);
            const char* text;
            CntlText(w, &text, SCOPE_TEST);
            int guard = 0;
            for (double* p = CntlTabFirst(w, &d); p && guard < 1000; p = CntlTabNext(&d), ++guard) {
            }
            walk_steps(w.c_str(), words);
        }
    }
    init_cntlfile();
    cntl_setup();
    cntl_free();
    return 0;
}

}  // namespace cntl_fuzzing
