#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "platform/dos_path.h"

namespace plat {

namespace {

// A write past the process's file-size limit raises SIGXFSZ, whose default
// ends the program; ignored, the write fails with EFBIG like a full disk.
void ignore_file_size_signal() {
    static const bool done = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)done;
}

// Makes a new directory entry durable: the folder that holds it is synced.
void sync_folder_of(const std::string& host) {
    const std::string folder = std::filesystem::path(host).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

RecordFile::~RecordFile() { close(); }

bool RecordFile::fail(int err) {
    errno_ = err;
    return false;
}

bool RecordFile::open(std::string_view dos) {
    close();
    ignore_file_size_signal();
    if (!dos_name_ok(dos)) return fail(EINVAL);
    const std::string host = host_path(dos);
    struct stat st {};
    const bool existed = ::stat(host.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) return fail(EISDIR);
    const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return fail(errno);
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (!existed) sync_folder_of(host);
    line_end_due_ = false;
    if (st.st_size > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, st.st_size - 1) == 1) line_end_due_ = last != '\n' && last != '\r';
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    dos_path_ = std::string(dos);
    host_path_ = host;
    errno_ = 0;
    return true;
}

bool RecordFile::write_at(uint64_t offset, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (n == 0) return fail(ENOSPC);
        done += static_cast<size_t>(n);
    }
    return true;
}

bool RecordFile::append(std::string_view text) {
    if (fd_ < 0) return fail(EBADF);
    std::string with_line_end;
    if (line_end_due_) {
        with_line_end = "\n";
        with_line_end += text;
        text = with_line_end;
    }
    if (write_at(size_, text)) {
        size_ += text.size();
        line_end_due_ = false;
        return true;
    }
    // Part of the text may have gone in: the file is cut back to its records.
    const int err = errno_;
    while (::ftruncate(fd_, static_cast<off_t>(size_)) != 0 && errno == EINTR) {
    }
    return fail(err);
}

bool RecordFile::replace_tail(size_t tail, std::string_view text) {
    if (fd_ < 0) return fail(EBADF);
    if (tail > size_ || line_end_due_) return fail(EINVAL);
    const uint64_t at = size_ - tail;
    std::string old(tail, '\0');
    if (tail > 0) {
        const ssize_t n = ::pread(fd_, old.data(), tail, static_cast<off_t>(at));
        if (n != static_cast<ssize_t>(tail)) return fail(n < 0 ? errno : EIO);
    }
    if (write_at(at, text)) {
        if (text.size() < tail) {
            while (::ftruncate(fd_, static_cast<off_t>(at + text.size())) != 0 && errno == EINTR) {
            }
        }
        size_ = at + text.size();
        return true;
    }
    // Back to what it was: the old tail needs no new space.
    const int err = errno_;
    while (::ftruncate(fd_, static_cast<off_t>(size_)) != 0 && errno == EINTR) {
    }
    write_at(at, old);
    return fail(err);
}

bool RecordFile::sync() {
    if (fd_ < 0) return fail(EBADF);
    if (::fsync(fd_) != 0) return fail(errno);
    return true;
}

bool RecordFile::still_at_path() const {
    if (fd_ < 0) return false;
    struct stat open_st {}, path_st {};
    if (::fstat(fd_, &open_st) != 0) return false;
    if (::stat(host_path(dos_path_).c_str(), &path_st) != 0) return false;
    return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino &&
           open_st.st_nlink > 0;
}

bool RecordFile::close() {
    if (fd_ < 0) return true;
    const int rc = ::close(fd_);
    fd_ = -1;
    size_ = 0;
    line_end_due_ = false;
    if (rc != 0) return fail(errno);
    return true;
}

std::string RecordFile::error_text() const { return std::strerror(errno_); }

}  // namespace plat
