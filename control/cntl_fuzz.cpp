// Fuzz target: the index pass over any bytes, then every lookup on what it
// accepted. An input may hold a second file after a "\0\0" separator: the
// control file is rewritten with it after the index pass, as if it changed on
// disk while it was open.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "control/cntl_interface.h"
#include "control/cntl_misc.h"
#include "control/cntl_parse.h"
#include "executive/globals.h"
#include "executive/os_err.h"

namespace {

const std::string& scratch_path() {
    static const std::string path = [] {
        char tmpl[] = "/tmp/cntl_fuzz_XXXXXX";
        const int fd = ::mkstemp(tmpl);
        if (fd < 0) std::abort();
        ::close(fd);
        return std::string(tmpl);
    }();
    return path;
}

void write_file(std::string_view bytes) {
    std::FILE* f = std::fopen(scratch_path().c_str(), "wb");
    if (!f) std::abort();
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Words of the file, as candidate labels (at most a few dozen).
std::vector<std::string> words_of(std::string_view bytes) {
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

void walk_steps(const char* section, const std::vector<std::string>& words) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find(std::string_view("\0\0", 2));
    const std::string_view first = input.substr(0, split);
    const std::string_view second =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 2);

    g_run.dut_name = "FUZZ";
    g_run.sequence_name = "CAL";
    write_file(first);
    std::FILE* f = std::fopen(scratch_path().c_str(), "rb");
    if (!f) std::abort();
    clear_error();
    if (begin(f) < 0) {
        std::fclose(f);
        cntl_setup();
        return 0;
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
