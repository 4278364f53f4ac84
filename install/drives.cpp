#include "drives.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace inst {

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

// `name` inside host folder `dir`: the exact name when it exists, else the
// first entry equal to it without regard to case, else the name as given.
std::string find_entry(const std::string& dir, const std::string& name) {
    const fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(base / name, ec))) return name;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (same_name(entry, name)) return entry;
    }
    return name;
}

std::string join(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : dir + "/" + name;
}

}  // namespace

std::string drives_root() {
    if (const char* d = std::getenv("MOSKDRIVES"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/mosk/drives";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/mosk/drives";
    return "mosk/drives";
}

std::string drive_folder(char letter) {
    const std::string root = drives_root();
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    return join(root, find_entry(root, std::string(1, up)));
}

std::string host_path(std::string_view dos) {
    std::string path;
    if (dos.size() >= 2 && std::isalpha(static_cast<unsigned char>(dos[0])) && dos[1] == ':') {
        path = drive_folder(dos[0]);
        dos.remove_prefix(2);
    } else if (!dos.empty() && dos[0] == '\\') {
        path = drive_folder('C');
    }
    const bool rooted = !path.empty();
    std::string part;
    auto take = [&] {
        if (part.empty()) return;
        if (part == "." || part == "..")
            path = join(path, part);
        else
            path = join(path, find_entry(path, part));
        part.clear();
    };
    for (char c : dos) {
        if (c == '\\' || c == '/')
            take();
        else
            part += c;
    }
    take();
    if (path.empty() && !rooted) return std::string(1, '.');
    return path;
}

}  // namespace inst
