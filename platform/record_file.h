// A file that grows by whole records and survives the program being killed:
// the data-log file.
//
//   plat::RecordFile f;
//   if (!f.open("\\kovmosk\\VDX540\\B012345.DLF")) ...   // f.error() says why
//   f.append("   SEDAT (\n      ESSBL \"S1\"\n   )\n");    // all of it, or none
//   f.replace_tail(5, "      TTSBL \"T\"\n   )\n");        // a line before the last one
//   f.sync();                                            // on the disk itself
//
// Each append is one write at the end of the file. When the write cannot be
// completed (a full disk, a file-size limit) the file is cut back to where it
// was, so it never holds part of a record; a write that fails does not kill
// the program (SIGXFSZ is ignored). Text goes to the file as it is: line feeds
// stay line feeds.
//
// A kill can still cut a write short (the kernel stops a write between pages
// for a fatal signal), leaving part of a last line. A file opened that does
// not end in a line end gets one before its next record, so that record
// begins a line of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

class RecordFile {
public:
    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens the file of a DOS path for appending; it is made when missing
    // (its folder must exist). A file already open is closed first.
    bool open(std::string_view dos_path);
    bool is_open() const { return fd_ >= 0; }
    const std::string& dos_path() const { return dos_path_; }
    // Bytes in the file.
    uint64_t size() const { return size_; }

    // Appends the text in one write; false (and the file as it was) when it
    // could not be written whole.
    bool append(std::string_view text);
    // Replaces the last `tail` bytes of the file by `text`; false (and the file
    // as it was) when that could not be done whole.
    bool replace_tail(size_t tail, std::string_view text);
    // Forces what was written to the disk.
    bool sync();
    // Whether the file still stands under the path it was opened by (not
    // deleted, renamed or replaced by another file).
    bool still_at_path() const;
    bool close();

    // errno of the last failure, and its text.
    int error() const { return errno_; }
    std::string error_text() const;

private:
    bool fail(int err);
    bool write_at(uint64_t offset, std::string_view text);

    int fd_ = -1;
    uint64_t size_ = 0;
    std::string dos_path_;
    std::string host_path_;
    int errno_ = 0;
    bool line_end_due_ = false;  // the file ends inside a line
};

}  // namespace plat
