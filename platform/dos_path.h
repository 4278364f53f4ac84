// DOS paths on the host file system.
//
// Inside the program every path keeps its DOS form ("\kovmosk\VDX540\B1.DLF",
// "C:\mosk.seq", "dutlist"). Only here, at the moment a file is opened, does a
// DOS path become a host path: the drive letter picks a folder of MOSKDRIVES
// (no letter means drive C), "\" becomes "/", and each component is matched
// without regard to case, as DOS did. A relative path is relative to the
// process's current directory. ".." never leads above the root of a drive.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace plat {

// Host folder that holds one folder per DOS drive letter.
std::string drives_root();

// Host folder of drive `letter` (any case).
std::string drive_dir(char letter);

// The host path a DOS path names. Existing components are matched without
// regard to case; components that do not exist yet keep the case given.
std::string host_path(std::string_view dos_path);

// fopen of a DOS path. Modes are the C modes ("r", "rb", "a", "w", "r+b", ...);
// text and binary mode behave the same on this host.
std::FILE* dos_fopen(std::string_view dos_path, const char* mode);

bool dos_exists(std::string_view dos_path);
bool dos_is_dir(std::string_view dos_path);

// A name that DOS could open: not empty, and no colon but the one after a
// drive letter (the host would take any other as part of a file name).
bool dos_name_ok(std::string_view dos_path);

// Makes one folder (its parent must exist), as DOS's mkdir did. True when the
// folder is there afterwards.
bool dos_mkdir(std::string_view dos_path);
// Deletes a file. True when it was deleted.
bool dos_remove(std::string_view dos_path);

}  // namespace plat
