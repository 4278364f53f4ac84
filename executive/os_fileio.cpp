// File search and the three user-file slots.
#include "executive/os_fileio.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_misc.h"
#include "platform/brk.h"
#include "platform/dos_path.h"

namespace {

const char kRoot[] = "\\kovmosk\\";
constexpr size_t kShownNameMax = 40;
constexpr size_t kSuffixMax = 25;

char* g_joined = nullptr;  // the path of the last join_path call

std::array<std::FILE*, 3> g_user_files{};

bool ends_in_separator(const char* s) {
    const size_t n = std::strlen(s);
    return n > 0 && (s[n - 1] == '/' || s[n - 1] == '\\');
}

// Posts "CAN'T OPEN <name> <suffix>"; a long name is shown from its last "/"
// and cut to 40 characters.
void post_cant_open(std::string_view name, std::string_view suffix) {
    std::string shown(name);
    if (shown.size() > kShownNameMax) {
        const size_t slash = shown.rfind('/');
        if (slash != std::string::npos) shown.erase(0, slash);
        shown.resize(std::min(shown.size(), kShownNameMax));
    }
    std::string text = "CAN'T OPEN ";
    text += shown;
    text += ' ';
    text += suffix.substr(0, kSuffixMax);
    post_error(text);
}

}  // namespace

const char* join_path(const char* dir, const char* sub, const char* name) {
    if (g_joined) {
        free_mem(g_joined);
        g_joined = nullptr;
    }
    if (!dir) dir = "";
    if (!name) name = "";
    size_t size = std::strlen(dir) + std::strlen(name) + 2;
    if (sub) size += std::strlen(sub) + 1;
    char* path = static_cast<char*>(alloc_mem(size));
    if (!path) return nullptr;

    const bool unprefixed = std::strncmp(name, "./", 2) == 0 || std::strncmp(name, ".\\", 2) == 0 ||
                            name[0] == '/' || name[0] == '\\';
    std::string built;
    if (unprefixed) {
        built = name;
    } else {
        built = dir;
        if (!ends_in_separator(dir)) built += '\\';
        if (sub) {
            built += sub;
            if (!ends_in_separator(sub)) built += '\\';
        }
        built += name;
    }
    for (char& c : built)
        if (c == '/') c = '\\';
    std::memcpy(path, built.c_str(), built.size() + 1);
    g_joined = path;
    return g_joined;
}

std::FILE* open_search(std::string_view name_view, const char* sub1, const char* sub2,
                       std::string* opened_path, const char* mode) {
    plat::CriticalGuard guard;
    const std::string name(name_view);
    std::FILE* file = nullptr;
    std::string tried;

    auto try_join = [&](const char* dir, const char* sub) -> bool {
        const char* path = join_path(dir, sub, name.c_str());
        if (!path) return false;
        tried = path;
        file = plat::dos_fopen(tried, mode);
        return true;
    };

    if (g_moskfiles_set) {
        if (!try_join(g_moskfiles.c_str(), nullptr)) return nullptr;
    }
    if (!file) {
        if (name.find(':') != std::string::npos) {
            tried = name;
            file = plat::dos_fopen(tried, mode);
        } else {
            if (sub1 && !try_join(kRoot, sub1)) return nullptr;
            if (!file && !try_join(kRoot, sub2)) return nullptr;
        }
    }
    if (!file) post_cant_open(name, "");
    if (opened_path) *opened_path = tried;
    return file;
}

std::FILE* find_file(std::string_view name, const char* mode) {
    return open_search(name, nullptr, nullptr, nullptr, mode);
}

std::FILE* MOSKOPEN(const char* name, const char* mode) {
    plat::CriticalGuard guard;
    const std::string_view shown = name ? name : "";
    const bool mode_ok = mode && (mode[0] == 'a' || mode[0] == 'r' || mode[0] == 'w') &&
                         (mode[1] == '\0' || mode[1] == 'b');
    if (!mode_ok) {
        post_cant_open(shown, ": INVALID MODE SPECIFIED");
        return nullptr;
    }
    for (std::FILE*& slot : g_user_files) {
        if (slot) continue;
        slot = find_file(shown, mode);
        return slot;
    }
    post_cant_open(shown, ": TOO MANY FILES OPEN");
    return nullptr;
}

int MOSKCLOSE(std::FILE* file) {
    plat::CriticalGuard guard;
    for (std::FILE*& slot : g_user_files) {
        if (!file || slot != file) continue;
        // The stream is gone after fclose whatever it returns, so the slot is
        // freed either way; keeping it would close the stream a second time.
        slot = nullptr;
        if (std::fclose(file) != 0) {
            post_error("MOSKCLOSE: FCLOSE FAILED");
            return -1;
        }
        return 0;
    }
    post_error("MOSKCLOSE: INVALID FILE POINTER");
    return -1;
}

int MOSKCLOSEALL() {
    plat::CriticalGuard guard;
    bool failed = false;
    for (std::FILE*& slot : g_user_files) {
        if (!slot) continue;
        if (std::fclose(slot) != 0) failed = true;
        slot = nullptr;
    }
    if (failed) {
        post_error("ERROR CLOSING ONE OR MORE FILES");
        return -1;
    }
    return 0;
}
