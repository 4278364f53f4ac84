#include "sim/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

std::string reason(const std::filesystem::path& p, const char* what) {
    return p.string() + ": " + what + " (" + std::strerror(errno) + ")";
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool replace_file(const std::filesystem::path& path, std::string_view bytes, std::string& why) {
    // One temporary name per process: two programs sharing a state folder
    // never write into each other's half-made file.
    std::filesystem::path tmp = path;
    tmp += ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = reason(tmp, "cannot be created");
        return false;
    }
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
        why = reason(tmp, "cannot be written");
        ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        why = reason(tmp, "cannot be written");
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        why = reason(path, "cannot be replaced");
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename lives in the folder: flush it too, or a power cut could
    // bring back the old name.
    const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = reason(path, "cannot be read");
        return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        why = reason(path, "cannot be read");
        return std::nullopt;
    }
    return s.str();
}

bool make_folder(const std::filesystem::path& dir, std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        why = dir.string() + ": the folder cannot be made (" +
              (ec ? ec.message() : std::string("not a folder")) + ")";
        return false;
    }
    return true;
}

}  // namespace sim
