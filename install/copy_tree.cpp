#include "copy_tree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace inst {

namespace {

// The copy's verify pass: both files read back and compared byte by byte.
bool same_content(const fs::path& a, const fs::path& b) {
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (;;) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        const std::streamsize n = fa.gcount();
        if (n != fb.gcount() || !std::equal(ba.begin(), ba.begin() + n, bb.begin())) return false;
        if (n == 0) return true;
    }
}

int copy_folder(const fs::path& from, const fs::path& to, std::string& why) {
    std::error_code ec;
    if (!fs::create_directory(to, ec) && (ec || !fs::is_directory(to))) {
        why = "cannot create " + to.string() + (ec ? ": " + ec.message() : "");
        return -1;
    }
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) {
        why = "cannot read " + from.string() + ": " + ec.message();
        return -1;
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::path& src : entries) {
        const fs::path dst = to / src.filename();
        const fs::file_status st = fs::status(src, ec);
        if (fs::is_directory(st)) {
            if (copy_folder(src, dst, why) != 0) return -1;
        } else if (fs::is_regular_file(st)) {
            if (!fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec)) {
                why = "cannot copy " + src.string() + " to " + dst.string() + ": " + ec.message();
                return -1;
            }
            if (!same_content(src, dst)) {
                why = "verify failed: " + dst.string() + " differs from " + src.string();
                return -1;
            }
        } else {
            why = "not a file or folder: " + src.string();
            return -1;
        }
    }
    return 0;
}

}  // namespace

int copy_tree(const std::string& from, const std::string& to, std::string& why) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        why = "no folder " + from;
        return -1;
    }
    // A target inside the source would copy itself without end.
    const fs::path src = fs::weakly_canonical(from, ec);
    const fs::path dst = ec ? fs::path() : fs::weakly_canonical(to, ec);
    if (ec) {
        why = "cannot resolve " + from + " or " + to + ": " + ec.message();
        return -1;
    }
    auto [s, d] = std::mismatch(src.begin(), src.end(), dst.begin(), dst.end());
    (void)d;
    if (s == src.end()) {
        why = to + " lies inside " + from;
        return -1;
    }
    return copy_folder(from, to, why);
}

}  // namespace inst
