// A temporary DOS drive tree for tests: MOSKDRIVES points at a fresh folder
// holding drive C (and D); the environment is put back afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace mosk_test {

// Keeps an environment variable's value and restores it on destruction.
class EnvGuard {
public:
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    void set(const std::string& v) { ::setenv(name_.c_str(), v.c_str(), 1); }
    void unset() { ::unsetenv(name_.c_str()); }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

class DriveTree {
public:
    DriveTree() : drives_("MOSKDRIVES") {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mosk-drives-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        root_ = tmpl;
        std::filesystem::create_directories(root_ / "C");
        std::filesystem::create_directories(root_ / "D");
        drives_.set(root_.string());
    }
    ~DriveTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    DriveTree(const DriveTree&) = delete;
    DriveTree& operator=(const DriveTree&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Host path of `rel` under drive `drive` ("KOVMOSK/FILES/dutlist").
    std::filesystem::path host(const std::string& rel, char drive = 'C') const {
        return root_ / std::string(1, drive) / rel;
    }

    // Writes a file (parents made) under drive `drive`.
    void write(const std::string& rel, const std::string& text, char drive = 'C') const {
        const auto p = host(rel, drive);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

#ifdef MOSK_SOURCE_DIR
    // Copies the station files as they ship to C:\KOVMOSK\FILES; returns that host folder.
    std::filesystem::path lay_station() const {
        const auto files = host("KOVMOSK/FILES");
        std::filesystem::create_directories(files);
        std::filesystem::copy(std::filesystem::path(MOSK_SOURCE_DIR) / "station", files,
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        return files;
    }

    // Copies the station's help (index files, topic files, pictures) to
    // C:\KOVMOSK\FILES: every screen makes its help topic current, and a
    // station without its help shows a system error at each.
    void lay_help() const {
        const auto files = host("KOVMOSK/FILES");
        std::filesystem::create_directories(files);
        for (const auto& e :
             std::filesystem::directory_iterator(std::filesystem::path(MOSK_SOURCE_DIR) / "station")) {
            const std::string ext = e.path().extension().string();
            if (ext == ".idx" || ext == ".hlp" || ext == ".PCX")
                std::filesystem::copy_file(e.path(), files / e.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing);
        }
    }
#endif

    std::string read(const std::string& rel, char drive = 'C') const {
        std::ifstream in(host(rel, drive), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    EnvGuard drives_;
    std::filesystem::path root_;
};

}  // namespace mosk_test
