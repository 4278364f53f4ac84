#include "platform/dos_path.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace plat {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Finds `name` in host folder `dir`: the exact name if it exists, else the
// entry that matches without regard to case (the first in byte order when
// several do, so the choice does not depend on the order of the folder),
// else the name as given.
std::string match_component(const std::string& dir, const std::string& name) {
    std::error_code ec;
    const fs::path folder(dir.empty() ? "." : dir);
    if (fs::exists(fs::symlink_status(folder / name, ec))) return name;
    std::string found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (same_name(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    return found.empty() ? name : found;
}

bool has_drive(std::string_view dos) {
    return dos.size() >= 2 && std::isalpha(static_cast<unsigned char>(dos[0])) && dos[1] == ':';
}

std::string data_home() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return x;
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share";
    return ".";
}

}  // namespace

std::string drives_root() {
    if (const char* d = std::getenv("MOSKDRIVES"); d && *d) return d;
    return data_home() + "/mosk/drives";
}

std::string drive_dir(char letter) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const std::string root = drives_root();
    // The drive folder itself is matched without regard to case too.
    return root + "/" + match_component(root, std::string(1, up));
}

std::string host_path(std::string_view dos) {
    std::string base;
    bool absolute = false;
    if (has_drive(dos)) {
        base = drive_dir(dos[0]);
        dos.remove_prefix(2);
        absolute = true;  // "C:name" is taken as the drive's root
    } else if (!dos.empty() && (dos[0] == '\\' || dos[0] == '/')) {
        base = drive_dir('C');
        absolute = true;
    }
    std::vector<std::string> parts;
    std::string cur;
    for (char c : dos) {
        if (c == '\\' || c == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);

    // "." stays where it is; ".." goes up one folder but, as on DOS, never
    // above the root of the drive.
    std::vector<std::string> kept;
    size_t fixed = 0;  // leading ".." of a relative path (above the current folder)
    for (const std::string& p : parts) {
        if (p == ".") continue;
        if (p == "..") {
            if (kept.size() > fixed) kept.pop_back();
            else if (!absolute) {
                kept.push_back(p);
                ++fixed;
            }
            continue;
        }
        kept.push_back(p);
    }

    std::string path = absolute ? base : std::string();
    for (const std::string& p : kept) {
        const std::string m = p == ".." ? p : match_component(path, p);
        path = path.empty() ? m : path + "/" + m;
    }
    if (path.empty()) path = absolute ? base : ".";
    return path;
}

bool dos_name_ok(std::string_view dos_path) {
    if (dos_path.empty()) return false;
    const std::string_view rest = has_drive(dos_path) ? dos_path.substr(2) : dos_path;
    return rest.find(':') == std::string_view::npos;
}

std::FILE* dos_fopen(std::string_view dos_path, const char* mode) {
    if (!dos_name_ok(dos_path)) {
        errno = EINVAL;
        return nullptr;
    }
    const std::string host = host_path(dos_path);
    std::error_code ec;
    if (fs::is_directory(host, ec)) return nullptr;  // DOS cannot open a folder as a file
    return std::fopen(host.c_str(), mode);
}

bool dos_exists(std::string_view dos_path) {
    std::error_code ec;
    return fs::exists(host_path(dos_path), ec);
}

bool dos_is_dir(std::string_view dos_path) {
    std::error_code ec;
    return fs::is_directory(host_path(dos_path), ec);
}

bool dos_mkdir(std::string_view dos_path) {
    if (!dos_name_ok(dos_path)) return false;
    std::error_code ec;
    const std::string host = host_path(dos_path);
    fs::create_directory(host, ec);
    return fs::is_directory(host, ec);
}

bool dos_remove(std::string_view dos_path) {
    if (!dos_name_ok(dos_path)) return false;
    std::error_code ec;
    const std::string host = host_path(dos_path);
    if (fs::is_directory(host, ec)) return false;
    return fs::remove(host, ec);
}

}  // namespace plat
