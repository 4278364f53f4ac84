// install: puts the manual adjustment software from the master disk onto a
// station's drive and writes the batch file that starts it.
//
// Run from the master disk: the folder VDX540.ADJ of the current folder is
// copied, with all its subfolders, to the root of the drive the operator
// names. The dialogue is plain lines on standard input and output.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "batch_file.h"
#include "copy_tree.h"
#include "drives.h"

namespace {

const char* const kModel = "540";
const char* const kSoftware = "VDX540.ADJ";
const char* const kBatchFile = "ADJ540.BAT";
const char* const kStartScript = "ADJ540.sh";

void say(const char* text) { std::fputs(text, stdout); }

// One reply line; the program stops when the answers run out, since it
// would otherwise ask the same question for ever.
std::string reply() {
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line) && line.empty()) {
        std::fflush(stdout);
        std::fputs("\ninstall: no more answers on standard input - installation stopped\n", stderr);
        std::exit(1);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// A reply read as a decimal number, as the C library reads one: leading
// blanks, an optional sign, digits; what follows on the line is dropped.
// A reply that is not a number gives `bad`, which no question accepts.
long number_reply(long bad) {
    const std::string line = reply();
    const char* p = line.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE) return bad;
    return v;
}

// Asks with `prompt` until the reply lies in lo..hi; `refused` follows every
// other reply.
long ask_number(const char* prompt, long lo, long hi, const char* refused) {
    for (;;) {
        say(prompt);
        const long v = number_reply(lo - 1);
        if (v >= lo && v <= hi) return v;
        say(refused);
    }
}

void banner() {
    say("\n\n  *                                                                    *\n");
    say("  *                                                                    *\n");
    std::printf("%s %s %s", "  *     Korvane VDX", kModel,
                "Manual Adjustment Installation Procedure     *\n");
    say("  *                                                                    *\n");
    say("  *                                                                    *\n");
}

char ask_drive() {
    say("\n\nHard Drive:\n\n");
    for (;;) {
        say("    Enter the hard drive letter to install this software on:  ");
        const std::string line = reply();
        const char c = line.empty() ? '\n' : line[0];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return c;
        say("\n\n    ###  Letter must be between 'A' and 'Z'\n");
        say("\tor between 'a' and 'z' - Try again  ###\n");
    }
}

// The GPIB0 line of the batch file, from the computer and board questions.
// `value` receives the board description it sets.
std::string ask_gpib(std::string& value) {
    say("\n\nComputer type:\n\n");
    say("\t1) Korvane ICM300 Instrument Controller\n");
    say("\t2) IBM-PC or clone\n\n");
    const long computer = ask_number(
        "    Enter menu number of your computer type:  ", 1, 2,
        "\n\n    ###  Selection must be either ICM300 or PC/CLONE - Try again  ###\n");
    if (computer == 1) {
        value = "PC2 1 5 87";
        return "SET GPIB0=PC2 1 5 87";
    }

    say("\n\nGPIB Board type:\n\n");
    say("\t1) PCII\n");
    say("\t2) PCIIA\n\n");
    const long board = ask_number(
        "    Enter menu number of your GPIB Board type:  ", 1, 2,
        "\n\n    ###  Selection must be either PCII or PCIIA - Try again  ###\n");

    say("\n\nDMA Channel:\n\n");
    const long dma = ask_number(
        "    Enter the DMA channel your GPIB card is using (typically 1):  ", 0, 3,
        "\n\n    ###  Answer must be between 0 and 3 - Try again  ###\n");

    say("\n\nInterrupt:\n\n");
    const long irq = ask_number(
        "    Enter the Interrupt your GPIB card is using (typically 7):  ", 0, 7,
        "\n\n    ###  Answer must be between 0 and 7 - Try again  ###\n");

    say("\n\nSwitch Setting:\n\n");
    const long sw =
        board == 1
            ? ask_number("    Enter the Switch setting your GPIB card is using (typically 87):  ",
                         0, 127, "\n\n    ###  Answer must be between 0 and 127 - Try again  ###\n")
            : ask_number("    Enter the Switch setting your GPIB card is using (typically 0):  ",
                         0, 3, "\n\n    ###  Answer must be between 0 and 3 - Try again  ###\n");

    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %d %d %d", board == 1 ? "PC2" : "PC2A",
                  static_cast<int>(dma), static_cast<int>(irq), static_cast<int>(sw));
    value = buf;
    return "SET GPIB0=" + value;
}

[[noreturn]] void cannot_write(const std::string& dos_path) {
    say("    ###  Could not create calibration batch file\n\n");
    std::printf("    %s  ###\n\n", dos_path.c_str());
    std::exit(1);
}

}  // namespace

int main() {
    banner();

    const char drive = ask_drive();
    char target[32];
    std::snprintf(target, sizeof target, "%c:\\%s", drive, kSoftware);
    const std::string target_host = inst::host_path(target);
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(target_host, ec))) {
        std::printf("\n\n         ###  Directory %c:\\%s already exists  ###\n", drive, kSoftware);
        std::printf("%s %s\n\n\n", "    ###  Please remove it and then", "restart this procedure  ###");
        return 1;
    }

    std::string gpib0_value;
    const std::string gpib0_line = ask_gpib(gpib0_value);

    say("\n\n  *                                                                    *\n");
    say("  *                     Starting File Copying                          *\n");
    say("  *                                                                    *\n\n");
    std::fflush(stdout);

    // What the station did with "XCOPY VDX540.ADJ X:\VDX540.ADJ\ /S/E/V":
    // every file and subfolder, each file verified.
    const std::string drive_host = inst::drive_folder(drive);
    std::string why;
    int copied = -1;
    if (!std::filesystem::is_directory(drive_host, ec))
        why = std::string("drive ") + drive + ": does not exist (no folder " + drive_host + ")";
    else
        copied = inst::copy_tree(inst::host_path(kSoftware), target_host, why);
    if (copied != 0) {
        std::fprintf(stderr, "install: %s\n", why.c_str());
        say("    ###  Problems copying files  ###");
        return 1;
    }

    char batch[48];
    std::snprintf(batch, sizeof batch, "%c:\\%s\\%s", drive, kSoftware, kBatchFile);
    if (inst::write_batch_file(inst::host_path(batch), gpib0_line) != 0) cannot_write(batch);

    char script[48];
    std::snprintf(script, sizeof script, "%c:\\%s\\%s", drive, kSoftware, kStartScript);
    if (inst::write_start_script(inst::host_path(script), gpib0_value, drive) != 0)
        cannot_write(script);

    say("  *                                                                    *\n");
    say("  *                     Installation Complete                          *\n");
    say("  *                                                                    *\n\n");
    return 0;
}
