#include "batch_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace inst {

namespace {

const char* const kModel = "540";

std::string with_model(const char* format) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, kModel);
    return buf;
}

// Writes `text` to a new file at `path`; 0, or -1 if any part of it failed.
int write_file(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    const bool wrote = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    const bool closed = std::fclose(f) == 0;
    return wrote && closed ? 0 : -1;
}

}  // namespace

std::vector<std::string> batch_lines(const std::string& gpib0_line) {
    return {
        "@ECHO OFF",
        "REM",
        "REM     This file was created by the install procedure at the time the",
        "REM     software was copied from the master source disks to the hard drive.",
        "REM",
        "REM     It is a program to start up the Manual Adjustment Procedure for a",
        with_model("REM     Korvane VDX %s Oscilloscope."),
        "REM",
        "REM",
        "REM     This program is to be executed in this directory. To run this program",
        "REM     and do the adjustment, enter this command at an MS-DOS prompt:",
        with_model("REM             ADJ%s"),
        "REM",
        "REM     The following GPIB card configuration was specified when the",
        "REM     adjustment software was installed using the program \"install\".",
        gpib0_line,
        "SET GPIB1=",
        "REM",
        "REM     The following variables are defined specifically for this manual",
        "REM     adjustment process and should not be modified.",
        "SET MOSKLOG=OFF",
        with_model("SET MOSKFILES=\\VDX%s.ADJ"),
        "SET TMODE=M",
        "REM",
        "REM     The following line starts the adjustment program.",
        with_model("\\VDX%s.ADJ\\TEST.EXE"),
        "REM",
        "REM     The following lines unset the environment variables used in the",
        "REM     adjustment procedure.",
        "SET MOSKLOG=",
        "SET MOSKFILES=",
        "SET TMODE=",
    };
}

int write_batch_file(const std::string& path, const std::string& gpib0_line) {
    std::string text;
    for (const std::string& line : batch_lines(gpib0_line)) text += line + "\r\n";
    return write_file(path, text);
}

int write_start_script(const std::string& path, const std::string& gpib0_value, char drive) {
    // Every value put into the script is a fixed text, a number or a letter,
    // so single quotes are all the quoting they need.
    std::string text;
    text += "#!/bin/sh\n";
    text += "# Starts the Manual Adjustment Procedure for a Korvane VDX" + std::string(kModel) + "\n";
    text += "# on this host, with the settings of ADJ" + std::string(kModel) +
            ".BAT beside it. Written by install.\n";
    text += "#\n";
    text += "# The drive tree is the one this folder lies in (<drives>/<drive>/VDX" +
            std::string(kModel) + ".ADJ),\n";
    text += "# and the program runs in this folder, wherever the script is started from.\n";
    // Started through a symbolic link, the script's folder is that of the
    // file the links lead to. CDPATH is cleared for the cd: one that finds
    // the folder through it prints the folder too, which would end up in
    // `here`.
    text += "self=$0\n";
    text += "while [ -L \"$self\" ]; do\n";
    text += "  link=$(readlink \"$self\") || exit 1\n";
    text += "  case $link in\n";
    text += "    /*) self=$link ;;\n";
    text += "    *) self=$(dirname \"$self\")/$link ;;\n";
    text += "  esac\n";
    text += "done\n";
    text += "here=$(CDPATH= cd \"$(dirname \"$self\")\" && pwd -P) || exit 1\n";
    text += "MOSKDRIVES=$(dirname \"$(dirname \"$here\")\")\n";
    text += "export MOSKDRIVES\n";
    text += "cd \"$here\" || exit 1\n";
    text += "GPIB0='" + gpib0_value + "'\n";
    text += "export GPIB0\n";
    text += "unset GPIB1\n";
    text += "MOSKLOG=OFF\n";
    text += "MOSKFILES='" + std::string(1, drive) + ":" + with_model("\\VDX%s.ADJ") + "'\n";
    text += "TMODE=M\n";
    text += "export MOSKLOG MOSKFILES TMODE\n";
    text += "\"$here/test\"\n";
    text += "status=$?\n";
    text += "unset MOSKLOG MOSKFILES TMODE\n";
    text += "exit $status\n";
    if (write_file(path, text) != 0) return -1;
    std::error_code ec;
    namespace fs = std::filesystem;
    fs::permissions(path,
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
    return ec ? -1 : 0;
}

}  // namespace inst
