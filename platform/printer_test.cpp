#include "platform/printer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct PrinterTest : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("printer_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::create_directories(root / "C");
        ::setenv("MOSKDRIVES", root.c_str(), 1);
        plat::printer_close();
    }
    void TearDown() override {
        plat::printer_close();
        ::unsetenv("MOSKPRINTDEV");
        ::unsetenv("MOSKDRIVES");
        fs::remove_all(root);
    }
};
}  // namespace

TEST_F(PrinterTest, DefaultSpoolFileIsMadeOnTheDriveTree) {
    ::unsetenv("MOSKPRINTDEV");
    EXPECT_EQ(plat::printer_status_byte(), 0x90);
    EXPECT_TRUE(plat::printer_write("line 1\n"));
    EXPECT_TRUE(plat::printer_write("line 2\n"));
    EXPECT_TRUE(plat::printer_flush());
    EXPECT_EQ(slurp(root / "C/KOVMOSK/SPOOL/LPT1.PRN"), "line 1\nline 2\n");
}

TEST_F(PrinterTest, SwitchedOffOrUnwritable) {
    ::setenv("MOSKPRINTDEV", "OFF", 1);
    EXPECT_EQ(plat::printer_status_byte() & plat::PRN_SELECTED, 0);
    EXPECT_FALSE(plat::printer_write("x"));
    plat::printer_close();
    // A spool file in a folder that does not exist: an I/O error.
    ::setenv("MOSKPRINTDEV", "C:\\NOWHERE\\LPT1.PRN", 1);
    EXPECT_EQ(plat::printer_status_byte(), plat::PRN_SELECTED | plat::PRN_IO_ERROR);
    EXPECT_FALSE(plat::printer_write("x"));
}

TEST_F(PrinterTest, PrintCommandReceivesTheText) {
    fs::path out = root / "piped.txt";
    ::setenv("MOSKPRINTDEV", ("|cat > '" + out.string() + "'").c_str(), 1);
    EXPECT_EQ(plat::printer_status_byte(), 0x90);
    EXPECT_TRUE(plat::printer_write("page\n"));
    plat::printer_close();
    EXPECT_EQ(slurp(out), "page\n");
}

// A print command that is not there is no printer; what a print command (or
// the shell) writes stays off the station's screen.
TEST_F(PrinterTest, MissingPrintCommandAndItsOutput) {
    ::setenv("MOSKPRINTDEV", "|no_such_print_command_x -P station", 1);
    EXPECT_EQ(plat::printer_status_byte(), plat::PRN_SELECTED | plat::PRN_IO_ERROR);
    EXPECT_FALSE(plat::printer_write("x"));
    plat::printer_close();

    // The program's own output and error stream while the command runs.
    const fs::path screen = root / "screen.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = ::dup(1), saved_err = ::dup(2);
    {
        std::FILE* f = std::fopen(screen.c_str(), "w");
        ASSERT_NE(f, nullptr);
        ::dup2(::fileno(f), 1);
        ::dup2(::fileno(f), 2);
        std::fclose(f);
    }
    const fs::path out = root / "piped.txt";
    ::setenv("MOSKPRINTDEV",
             ("|echo request id is lp-1; echo warning >&2; cat > '" + out.string() + "'").c_str(), 1);
    const uint8_t status = plat::printer_status_byte();
    const bool written = plat::printer_write("page\n");
    plat::printer_close();
    ::setenv("MOSKPRINTDEV", "|no_such_print_command_x", 1);
    const uint8_t missing = plat::printer_status_byte();
    plat::printer_close();
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    ::close(saved_out);
    ::close(saved_err);
    EXPECT_EQ(status, 0x90);
    EXPECT_TRUE(written);
    EXPECT_EQ(slurp(out), "page\n");
    EXPECT_EQ(missing, plat::PRN_SELECTED | plat::PRN_IO_ERROR);
    EXPECT_EQ(slurp(screen), "");
}

// Each print job is one run of the print command: it gets the end of its
// input when the job ends, and the next text starts it again.
TEST_F(PrinterTest, EachJobIsOneRunOfThePrintCommand) {
    const fs::path out = root / "jobs.txt";
    ::setenv("MOSKPRINTDEV", ("|cat >> '" + out.string() + "'; echo END >> '" + out.string() + "'").c_str(), 1);
    EXPECT_TRUE(plat::printer_write("report\n"));
    EXPECT_TRUE(plat::printer_end_job());
    EXPECT_EQ(slurp(out), "report\nEND\n");
    EXPECT_TRUE(plat::printer_write("ship document\n"));
    EXPECT_TRUE(plat::printer_end_job());
    EXPECT_EQ(slurp(out), "report\nEND\nship document\nEND\n");
    EXPECT_TRUE(plat::printer_end_job());  // nothing under way
    // A command that fails its job says so.
    ::setenv("MOSKPRINTDEV", "|cat > /dev/null; exit 3", 1);
    plat::printer_close();
    EXPECT_TRUE(plat::printer_write("x\n"));
    EXPECT_FALSE(plat::printer_end_job());
}

// The status tells the truth: a print command that ended before its job, and
// a spool file that was removed, are off line once; the next job tries again.
TEST_F(PrinterTest, StatusSeesACommandThatEndedAndARemovedSpoolFile) {
    ::setenv("MOSKPRINTDEV", "|exit 0", 1);
    EXPECT_EQ(plat::printer_status_byte(), 0x90);  // started
    // The command's shell ends on its own time: on a busy machine that can be
    // seconds, so the wait is long and ends as soon as the status changes.
    uint8_t status = 0x90;
    for (int i = 0; i < 15000 && status == 0x90; ++i) {
        ::usleep(2000);
        status = plat::printer_status_byte();
    }
    EXPECT_EQ(status, plat::PRN_SELECTED | plat::PRN_IO_ERROR);
    plat::printer_close();

    ::unsetenv("MOSKPRINTDEV");
    EXPECT_TRUE(plat::printer_write("line\n"));
    EXPECT_TRUE(plat::printer_flush());
    fs::remove(root / "C/KOVMOSK/SPOOL/LPT1.PRN");
    EXPECT_EQ(plat::printer_status_byte(), plat::PRN_SELECTED | plat::PRN_IO_ERROR);
    EXPECT_EQ(plat::printer_status_byte(), 0x90);  // a new spool file
    EXPECT_TRUE(plat::printer_write("again\n"));
    plat::printer_close();
    EXPECT_EQ(slurp(root / "C/KOVMOSK/SPOOL/LPT1.PRN"), "again\n");
}

TEST(PrinterDevice, NamesOfThePrinter) {
    for (const char* name : {"lpt1", "LPT1", "lpt2", "lpt3:", "PRN", "prn:"})
        EXPECT_TRUE(plat::is_printer_device(name)) << name;
    for (const char* name : {"lpt4", "lpt1.txt", "c:\\report.txt", "com1", ""})
        EXPECT_FALSE(plat::is_printer_device(name)) << name;
}
