// The start-up files that install writes into the installed folder: the DOS
// batch file of the station, and its counterpart for this host.
#pragma once

#include <string>
#include <vector>

namespace inst {

// The lines of ADJ540.BAT, without line ends, for the given GPIB0 line.
std::vector<std::string> batch_lines(const std::string& gpib0_line);

// Writes the batch file to host path `path` with DOS line ends.
// Returns 0, or -1 when it cannot be created or written completely.
int write_batch_file(const std::string& path, const std::string& gpib0_line);

// Writes the shell script that starts the installed test on this host with
// the settings of the batch file, `gpib0_value` being the GPIB0 board
// description and `drive` the drive letter as typed, and makes it executable.
// Returns 0 or -1 like write_batch_file.
int write_start_script(const std::string& path, const std::string& gpib0_value, char drive);

}  // namespace inst
