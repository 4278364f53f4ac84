// Drives and DOS paths of the installer on this host.
//
// A drive letter names a folder of MOSKDRIVES (default: mosk/drives in the
// user's data folder). A DOS path keeps its DOS form everywhere the operator
// sees it; only here does it become a host path: "\" becomes "/" and every
// component that exists is matched without regard to case, as DOS did.
// A path with neither a drive nor a leading "\" is relative to the current
// folder; a leading "\" without a drive means drive C.
#pragma once

#include <string>
#include <string_view>

namespace inst {

// Host folder that holds one folder per drive letter.
std::string drives_root();

// Host folder of drive `letter` (either case). It need not exist.
std::string drive_folder(char letter);

// The host path a DOS path names. Components that do not exist yet keep the
// case given.
std::string host_path(std::string_view dos_path);

}  // namespace inst
