// Copying a folder with all its subfolders, each file read back and compared
// with its original.
#pragma once

#include <string>

namespace inst {

// Copies host folder `from` into host folder `to`, which is created and must
// not be inside `from`. Empty subfolders go along; file permissions are kept.
// Returns 0, or -1 with a description of the first fault in `why`. What was
// copied before the fault stays.
int copy_tree(const std::string& from, const std::string& to, std::string& why);

}  // namespace inst
