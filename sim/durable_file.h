// Files of the simulated station's state that must survive a crash.
//
// A file is replaced whole: the new contents go to a temporary file beside
// it, are flushed to the disk, and the temporary file is renamed over the old
// one (then the folder itself is flushed, so the rename is kept too). A crash
// at any moment leaves either the old file or the new one, never a mixture:
//
//   std::string why;
//   if (!sim::replace_file(dir / "nvram.bin", bytes, why)) report(why);
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// Replaces `path` with `bytes` durably. False with the reason in `why`.
bool replace_file(const std::filesystem::path& path, std::string_view bytes, std::string& why);

// The whole contents of `path`; nothing when it does not exist. A file that
// exists and cannot be read gives nothing and the reason in `why`.
std::optional<std::string> read_whole_file(const std::filesystem::path& path, std::string& why);

// Makes sure the folder exists; false with the reason in `why`.
bool make_folder(const std::filesystem::path& dir, std::string& why);

}  // namespace sim
