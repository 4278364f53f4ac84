// The installer, driven as the operator drives it: answers on standard input,
// the dialogue read back from standard output, the installed drive inspected.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tmux_session.h"

namespace fs = std::filesystem;

namespace {

const std::string kInstall = std::string(MOSK_BINARY_DIR) + "/bin/install";

std::string read_file(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

// Every file and folder under `root`, by relative path; folders map to "/".
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> t;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        t[rel] = e.is_directory() ? "/" : read_file(e.path());
    }
    return t;
}

bool executable(const fs::path& p) {
    return (fs::status(p).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// A scratch folder with a drive tree (drives C and D) and a master disk whose
// VDX540.ADJ holds a little of everything a copy can get wrong.
class Station : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/mosk_install_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = fs::canonical(tmpl);
        drives = dir / "drives";
        fs::create_directories(drives / "C");
        fs::create_directories(drives / "D");
        master = dir / "master";
        const fs::path sw = master / "VDX540.ADJ";
        write_file(sw / "dutlist", "VDX540 \"VDX540 oscilloscope\"\r\n");
        write_file(sw / "help" / "pictures" / "front.pcx", std::string("\x0a\x05\x01\x08\0\r\n\x1a", 8));
        fs::create_directories(sw / "empty");
        write_file(sw / "test", "#!/bin/sh\nexit 0\n");
        fs::permissions(sw / "test", fs::perms::owner_all);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs `program` in folder `cwd` with `input` on standard input and the
    // drive tree of this station; `env` adds or overrides variables.
    Outcome run(const std::string& program, const fs::path& cwd, const std::string& input,
            const std::string& env = "") {
        write_file(dir / "in", input);
        const std::string cmd =
            "cd " + quote(cwd.string()) + " && env -u GPIB0 -u GPIB1 -u TMODE -u MOSKLOG -u MOSKFILES" +
            " HOME=" + quote(dir.string()) + " XDG_DATA_HOME=" + quote(dir.string()) +
            " MOSKDRIVES=" + quote(drives.string()) + " " + env + " timeout 10 " + quote(program) +
            " <" + quote((dir / "in").string()) + " >" + quote((dir / "out").string()) + " 2>" +
            quote((dir / "err").string());
        const int raw = std::system(cmd.c_str());
        Outcome r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = read_file(dir / "out");
        r.err = read_file(dir / "err");
        return r;
    }
    Outcome install(const std::string& input) { return run(kInstall, master, input); }

    fs::path dir, drives, master;
};

// The installer's texts, put together as the operator sees them.
const std::string kStars = "  *                                                                    *\n";
const std::string kBanner = "\n\n" + kStars + kStars +
                            "  *     Korvane VDX 540 Manual Adjustment Installation Procedure     *\n" +
                            kStars + kStars;
const std::string kDriveHead = "\n\nHard Drive:\n\n";
const std::string kDriveAsk = "    Enter the hard drive letter to install this software on:  ";
const std::string kDriveBad =
    "\n\n    ###  Letter must be between 'A' and 'Z'\n\tor between 'a' and 'z' - Try again  ###\n";
const std::string kComputer =
    "\n\nComputer type:\n\n\t1) Korvane ICM300 Instrument Controller\n\t2) IBM-PC or clone\n\n";
const std::string kComputerAsk = "    Enter menu number of your computer type:  ";
const std::string kComputerBad =
    "\n\n    ###  Selection must be either ICM300 or PC/CLONE - Try again  ###\n";
const std::string kBoard = "\n\nGPIB Board type:\n\n\t1) PCII\n\t2) PCIIA\n\n";
const std::string kBoardAsk = "    Enter menu number of your GPIB Board type:  ";
const std::string kBoardBad = "\n\n    ###  Selection must be either PCII or PCIIA - Try again  ###\n";
const std::string kDma =
    "\n\nDMA Channel:\n\n";
const std::string kDmaAsk = "    Enter the DMA channel your GPIB card is using (typically 1):  ";
const std::string kIrq = "\n\nInterrupt:\n\n";
const std::string kIrqAsk = "    Enter the Interrupt your GPIB card is using (typically 7):  ";
const std::string kSwitch = "\n\nSwitch Setting:\n\n";
const std::string kSwitchAskPcii = "    Enter the Switch setting your GPIB card is using (typically 87):  ";
const std::string kSwitchAskPciia = "    Enter the Switch setting your GPIB card is using (typically 0):  ";
const std::string kRange3 = "\n\n    ###  Answer must be between 0 and 3 - Try again  ###\n";
const std::string kRange7 = "\n\n    ###  Answer must be between 0 and 7 - Try again  ###\n";
const std::string kRange127 = "\n\n    ###  Answer must be between 0 and 127 - Try again  ###\n";
const std::string kCopying = "\n\n" + kStars +
                             "  *                     Starting File Copying                          *\n" +
                             kStars + "\n";
const std::string kComplete = kStars +
                              "  *                     Installation Complete                          *\n" +
                              kStars + "\n";
const std::string kCopyFailed = "    ###  Problems copying files  ###";

std::string exists_stop(char drive) {
    return std::string("\n\n         ###  Directory ") + drive +
           ":\\VDX540.ADJ already exists  ###\n"
           "    ###  Please remove it and then restart this procedure  ###\n\n\n";
}

// ADJ540.BAT as a DOS station has it, for the given GPIB0 line.
std::string batch_file(const std::string& gpib0) {
    const char* lines[] = {
        "@ECHO OFF",
        "REM",
        "REM     This file was created by the install procedure at the time the",
        "REM     software was copied from the master source disks to the hard drive.",
        "REM",
        "REM     It is a program to start up the Manual Adjustment Procedure for a",
        "REM     Korvane VDX 540 Oscilloscope.",
        "REM",
        "REM",
        "REM     This program is to be executed in this directory. To run this program",
        "REM     and do the adjustment, enter this command at an MS-DOS prompt:",
        "REM             ADJ540",
        "REM",
        "REM     The following GPIB card configuration was specified when the",
        "REM     adjustment software was installed using the program \"install\".",
        nullptr,
        "SET GPIB1=",
        "REM",
        "REM     The following variables are defined specifically for this manual",
        "REM     adjustment process and should not be modified.",
        "SET MOSKLOG=OFF",
        "SET MOSKFILES=\\VDX540.ADJ",
        "SET TMODE=M",
        "REM",
        "REM     The following line starts the adjustment program.",
        "\\VDX540.ADJ\\TEST.EXE",
        "REM",
        "REM     The following lines unset the environment variables used in the",
        "REM     adjustment procedure.",
        "SET MOSKLOG=",
        "SET MOSKFILES=",
        "SET TMODE=",
    };
    std::string text;
    for (const char* l : lines) text += (l ? std::string(l) : gpib0) + "\r\n";
    return text;
}

TEST_F(Station, InstallsOntoTheDriveWithTheWholeDialogue) {
    const Outcome r = install("C\n1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kBanner + kDriveHead + kDriveAsk + kComputer + kComputerAsk + kCopying + kComplete);

    const fs::path target = drives / "C" / "VDX540.ADJ";
    std::map<std::string, std::string> want = tree(master / "VDX540.ADJ");
    want["ADJ540.BAT"] = batch_file("SET GPIB0=PC2 1 5 87");
    std::map<std::string, std::string> got = tree(target);
    ASSERT_TRUE(got.count("ADJ540.sh"));
    got.erase("ADJ540.sh");
    EXPECT_EQ(got, want);
    EXPECT_TRUE(executable(target / "test"));
    EXPECT_TRUE(executable(target / "ADJ540.sh"));
}

TEST_F(Station, RefusedAnswersAreExplainedAndAskedAgain) {
    // Every question refuses what it must; a number question also refuses a
    // reply that is no number, and an empty reply.
    const Outcome r = install(
        "1\n\n c\nd\n"          // drive: a digit, nothing, a blank first
        "3\nx\n0\n\n2\n"        // computer type
        "0\nPCIIA\n2\n"         // board type
        "-1\n4\n99999999999999999999\n1\n"  // DMA channel
        "8\n-7\n7\n"            // interrupt
        "4\n128\n0\n");         // switch setting of a PCIIA
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string drive_bad = kDriveBad + kDriveAsk;
    const std::string computer_bad = kComputerBad + kComputerAsk;
    const std::string board_bad = kBoardBad + kBoardAsk;
    EXPECT_EQ(r.out, kBanner + kDriveHead + kDriveAsk + drive_bad + drive_bad + drive_bad +
                         kComputer + kComputerAsk + computer_bad + computer_bad + computer_bad +
                         computer_bad + kBoard + kBoardAsk + board_bad + board_bad + kDma +
                         kDmaAsk + kRange3 + kDmaAsk + kRange3 + kDmaAsk + kRange3 + kDmaAsk +
                         kIrq + kIrqAsk + kRange7 + kIrqAsk + kRange7 + kIrqAsk + kSwitch +
                         kSwitchAskPciia + kRange3 + kSwitchAskPciia + kRange3 + kSwitchAskPciia +
                         kCopying + kComplete);
    EXPECT_EQ(read_file(drives / "D" / "VDX540.ADJ" / "ADJ540.BAT"),
              batch_file("SET GPIB0=PC2A 1 7 0"));
}

TEST_F(Station, GpibLineFollowsComputerAndBoard) {
    struct Case {
        const char* answers;  // after the drive letter
        const char* gpib0;
        std::string dialogue;  // from the computer type question on
    };
    const Case cases[] = {
        {"1\n", "SET GPIB0=PC2 1 5 87", kComputer + kComputerAsk},
        {"2\n1\n1\n5\n87\n", "SET GPIB0=PC2 1 5 87",
         kComputer + kComputerAsk + kBoard + kBoardAsk + kDma + kDmaAsk + kIrq + kIrqAsk +
             kSwitch + kSwitchAskPcii},
        {"2\n1\n0\n3\n4\n", "SET GPIB0=PC2 0 3 4",
         kComputer + kComputerAsk + kBoard + kBoardAsk + kDma + kDmaAsk + kIrq + kIrqAsk +
             kSwitch + kSwitchAskPcii},
        {"2\n1\n3\n0\n128\n127\n", "SET GPIB0=PC2 3 0 127",
         kComputer + kComputerAsk + kBoard + kBoardAsk + kDma + kDmaAsk + kIrq + kIrqAsk +
             kSwitch + kSwitchAskPcii + kRange127 + kSwitchAskPcii},
        {"2\n2\n1\n7\n0\n", "SET GPIB0=PC2A 1 7 0",
         kComputer + kComputerAsk + kBoard + kBoardAsk + kDma + kDmaAsk + kIrq + kIrqAsk +
             kSwitch + kSwitchAskPciia},
        {"2\n2\n2\n5\n3\n", "SET GPIB0=PC2A 2 5 3",
         kComputer + kComputerAsk + kBoard + kBoardAsk + kDma + kDmaAsk + kIrq + kIrqAsk +
             kSwitch + kSwitchAskPciia},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        fs::remove_all(drives / "C" / "VDX540.ADJ");
        const Outcome r = install(std::string("C\n") + c.answers);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, kBanner + kDriveHead + kDriveAsk + c.dialogue + kCopying + kComplete);
        EXPECT_EQ(read_file(drives / "C" / "VDX540.ADJ" / "ADJ540.BAT"), batch_file(c.gpib0));
    }
}

TEST_F(Station, LowerCaseDriveIsUsedAsTypedAndASecondInstallationStops) {
    Outcome r = install("c\n1\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::exists(drives / "C" / "VDX540.ADJ" / "ADJ540.BAT"));
    EXPECT_NE(read_file(drives / "C" / "VDX540.ADJ" / "ADJ540.sh").find("MOSKFILES='c:\\VDX540.ADJ'"),
              std::string::npos);

    // A second installation onto the same drive stops before it asks or
    // copies anything; the drive letter in the message is as typed.
    const fs::path target = drives / "C" / "VDX540.ADJ";
    fs::remove(target / "dutlist");
    const auto before = tree(target);
    for (const char* answer : {"c\n1\n", "C\n1\n"}) {
        r = install(answer);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, kBanner + kDriveHead + kDriveAsk + exists_stop(answer[0]));
        EXPECT_EQ(tree(target), before);
    }
}

TEST_F(Station, ExistingFolderIsFoundWhateverItsCase) {
    fs::create_directories(drives / "D" / "vdx540.Adj");
    const Outcome r = install("D\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + kDriveHead + kDriveAsk + exists_stop('D'));
    EXPECT_FALSE(fs::exists(drives / "D" / "VDX540.ADJ"));
}

TEST_F(Station, FailedCopyAndUnwritableBatchFileEndWithStatusOne) {
    const std::string up_to_copy = kBanner + kDriveHead + kDriveAsk + kComputer + kComputerAsk + kCopying;

    // No such drive: the copy cannot be made.
    Outcome r = install("Q\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, up_to_copy + kCopyFailed);
    EXPECT_NE(r.err.find("drive Q:"), std::string::npos) << r.err;

    // Nothing to copy in the current folder.
    r = run(kInstall, dir, "C\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, up_to_copy + kCopyFailed);
    EXPECT_FALSE(fs::exists(drives / "C" / "VDX540.ADJ"));

    // A drive tree inside the folder to copy would be copied into itself.
    const fs::path inner = master / "VDX540.ADJ" / "drives";
    fs::create_directories(inner / "C");
    r = run(kInstall, master, "C\n1\n", "MOSKDRIVES=" + quote(inner.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, up_to_copy + kCopyFailed);
    EXPECT_FALSE(fs::exists(inner / "C" / "VDX540.ADJ" / "drives" / "C" / "VDX540.ADJ"));
    fs::remove_all(inner);

    // The master disk holds a folder where the batch file goes.
    fs::create_directories(master / "VDX540.ADJ" / "adj540.bat");
    r = install("d\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, up_to_copy +
                         "    ###  Could not create calibration batch file\n\n"
                         "    d:\\VDX540.ADJ\\ADJ540.BAT  ###\n\n");
}

TEST_F(Station, RunningOutOfAnswersStopsWithoutCopying) {
    for (const char* input : {"", "C\n", "C\n2\n2\n1\n"}) {
        SCOPED_TRACE(input);
        const Outcome r = install(input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out.find(kCopying), std::string::npos);
        EXPECT_FALSE(fs::exists(drives / "C" / "VDX540.ADJ"));
    }
}

// What the installed test sees when the start script runs it: a probe put in
// its place writes its folder, its arguments and the settings down.
std::string probe(const fs::path& out) {
    return R"(#!/bin/sh
{
  pwd -P
  echo "args=$#"
  for v in GPIB0 GPIB1 MOSKLOG MOSKFILES TMODE MOSKDRIVES; do
    if eval "[ -n \"\${$v+set}\" ]"; then eval "printf '%s=%s\n' $v \"\$$v\""; else echo "$v unset"; fi
  done
} >)" + quote(out.string()) + "\nexit 3\n";
}

TEST_F(Station, StartScriptRunsTheInstalledTestInItsFolderWithTheSettings) {
    ASSERT_EQ(install("d\n2\n2\n1\n7\n0\n").status, 0);
    const fs::path target = drives / "D" / "VDX540.ADJ";
    write_file(target / "test", probe(dir / "seen"));
    fs::permissions(target / "test", fs::perms::owner_all);

    // Started from elsewhere with stale settings in the environment, by
    // a relative path with CDPATH exported (a cd that finds its folder
    // through CDPATH prints it, which must not end up in the folder name),
    // and through symbolic links: an absolute one in another folder, and a
    // relative one that leads to it.
    fs::create_directories(dir / "bin");
    fs::create_symlink(target / "ADJ540.sh", dir / "bin" / "adj");
    fs::create_symlink("bin/adj", dir / "adj-again");
    struct Start {
        std::string program;
        fs::path cwd;
        std::string env;
    };
    const Start starts[] = {
        {(target / "ADJ540.sh").string(), dir,
         "GPIB1='PC2 1 5 87' TMODE=SF MOSKLOG=DEBUG MOSKDRIVES=/nowhere"},
        {"D/VDX540.ADJ/ADJ540.sh", drives, "CDPATH=. MOSKDRIVES=/nowhere"},
        {(dir / "bin" / "adj").string(), drives, ""},
        {"./adj-again", dir, "MOSKDRIVES=/nowhere"},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.program + " with " + s.env);
        fs::remove(dir / "seen");
        const Outcome r = run(s.program, s.cwd, "", s.env);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_EQ(read_file(dir / "seen"), target.string() + "\n" +
                                                "args=0\n"
                                                "GPIB0=PC2A 1 7 0\n"
                                                "GPIB1 unset\n"
                                                "MOSKLOG=OFF\n"
                                                "MOSKFILES=d:\\VDX540.ADJ\n"
                                                "TMODE=M\n"
                                                "MOSKDRIVES=" + drives.string() + "\n");
    }
}

#ifdef MOSK_MASTER_DISK
// The master disk the build lays out carries the station data and test, and
// installs as it is.
TEST_F(Station, BuiltMasterDiskHoldsStationDataAndTestAndInstalls) {
    const fs::path disk = MOSK_MASTER_DISK;
    const fs::path sw = disk / "VDX540.ADJ";
    ASSERT_TRUE(fs::is_directory(sw)) << "no master disk in " << disk << ": build the master_disk target";
    const fs::path station = fs::path(MOSK_SOURCE_DIR) / "station";
    std::map<std::string, std::string> want;
    if (fs::is_directory(station)) want = tree(station);
    want.erase("extra.cmake");
    want.erase("CMakeLists.txt");
    want["test"] = read_file(fs::path(MOSK_BINARY_DIR) / "bin" / "test");
    EXPECT_EQ(tree(sw), want);
    EXPECT_TRUE(executable(sw / "test"));
    ASSERT_TRUE(executable(disk / "install"));

    const Outcome r = run((disk / "install").string(), disk, "C\n1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const fs::path target = drives / "C" / "VDX540.ADJ";
    want["ADJ540.BAT"] = batch_file("SET GPIB0=PC2 1 5 87");
    auto got = tree(target);
    got.erase("ADJ540.sh");
    EXPECT_EQ(got, want);

    write_file(target / "test", probe(dir / "seen"));
    EXPECT_EQ(run((target / "ADJ540.sh").string(), drives, "").status, 3);
    EXPECT_EQ(read_file(dir / "seen").substr(0, target.string().size() + 1), target.string() + "\n");
}

// The running process whose program is `exe`, or 0.
pid_t process_of(const fs::path& exe) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const fs::path p = fs::read_symlink(e.path() / "exe", ec);
        if (!ec && p == exe) return static_cast<pid_t>(std::stol(name));
    }
    return 0;
}

// NAME=value entries of a process's environment.
std::map<std::string, std::string> environment_of(pid_t pid) {
    std::map<std::string, std::string> env;
    std::istringstream in(read_file("/proc/" + std::to_string(pid) + "/environ"));
    for (std::string entry; std::getline(in, entry, '\0');) {
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return env;
}

// The master disk installed onto drive D of a fresh drive tree, and the start
// script run in an 80 x 25 terminal without USER: the real test starts in the
// installed folder in manual-adjustment mode and works from the installed
// station files up to the sequence menu. The drive tree holds nothing else,
// so every station file it reads comes from the installed folder.
TEST_F(Station, InstalledStationStartsTestInManualAdjustmentMode) {
    if (!mosk_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const fs::path disk = MOSK_MASTER_DISK;
    ASSERT_TRUE(fs::is_regular_file(disk / "VDX540.ADJ" / "VDX540.CON"))
        << "no master disk in " << disk << ": build the master_disk target";
    fs::remove_all(drives / "C");
    ASSERT_EQ(run((disk / "install").string(), disk, "d\n1\n").status, 0);
    const fs::path target = drives / "D" / "VDX540.ADJ";

    // The sequences the installed control file names, in order.
    std::vector<std::string> sequences;
    const std::string con = read_file(target / "VDX540.CON");
    const std::regex seq_def(R"(SEQUENCE\s*=\s*(\w+))");
    for (std::sregex_iterator it(con.begin(), con.end(), seq_def), end; it != end; ++it)
        sequences.push_back((*it)[1]);
    ASSERT_FALSE(sequences.empty()) << con;

    const fs::path status = dir / "status";
    const std::string script =
        "cd " + quote(dir.string()) + " && env -u USER -u TMODE -u MOSKFILES -u MOSKLOG" +
        " HOME=" + quote(dir.string()) + " XDG_DATA_HOME=" + quote(dir.string()) +
        " MOSKSIM=" + quote((dir / "sim").string()) + " MOSKDRIVES=/nowhere " +
        quote((target / "ADJ540.sh").string()) + "; echo $? > " + quote(status.string() + ".tmp") +
        "; mv " + quote(status.string() + ".tmp") + " " + quote(status.string()) +
        "; exec sleep 600";
    mosk_test::TmuxSession term("install");
    ASSERT_TRUE(term.start(script));

    ASSERT_TRUE(term.wait_text("Enter your name or that of your organization.")) << term.screen();
    const pid_t pid = process_of(fs::canonical(target / "test"));
    ASSERT_NE(pid, 0) << "the installed test is not running";
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd"), target);
    std::map<std::string, std::string> env = environment_of(pid);
    EXPECT_EQ(env["TMODE"], "M");
    EXPECT_EQ(env["MOSKFILES"], "d:\\VDX540.ADJ");
    EXPECT_EQ(env["MOSKLOG"], "OFF");
    EXPECT_EQ(env["MOSKDRIVES"], drives.string());
    EXPECT_EQ(env["GPIB0"], "PC2 1 5 87");
    EXPECT_EQ(env.count("USER"), 0u);

    term.text("tech");
    term.key("Enter");
    ASSERT_TRUE(term.wait_text("USER NAME: TECH")) << term.screen();

    // RETURN goes on from each box on the way (a piece of the station not
    // built yet says so in one) until `screen_wanted` shows.
    auto reach = [&](const std::string& screen_wanted) {
        for (int box = 0; box < 8; ++box) {
            if (!term.wait_for([&](const std::string& s) {
                    return s.find(screen_wanted) != std::string::npos ||
                           s.find("PRESS RETURN KEY TO CONTINUE") != std::string::npos;
                }))
                return false;
            const std::string s = term.screen();
            if (s.find(screen_wanted) != std::string::npos) return true;
            term.key("Enter");
            term.wait_for([&](const std::string& now) { return now != s; }, 5);
        }
        return false;
    };
    ASSERT_TRUE(reach("Verify date/time")) << term.screen();
    EXPECT_NE(term.screen().find("PC Date:"), std::string::npos) << term.screen();
    term.key("Enter");
    ASSERT_TRUE(reach("PLEASE SELECT SEQUENCE TO EXECUTE")) << term.screen();
    const std::string menu = term.screen();
    EXPECT_NE(menu.find("DUT NAME : VDX540"), std::string::npos) << menu;
    size_t at = 0;
    for (size_t i = 0; i < sequences.size(); ++i) {
        const std::string entry = std::to_string(i + 1) + "." + sequences[i] + " ";
        at = menu.find(entry, at);
        EXPECT_NE(at, std::string::npos) << entry << "\n" << menu;
    }

    // LEAVE ends test, and the script hands on its exit status.
    term.key("F2");
    ASSERT_TRUE(term.wait_text("LEAVE <GOOD BYE>")) << term.screen();
    term.text("4");
    term.key("Enter");
    ASSERT_TRUE(term.wait_for([&](const std::string& s) {
        if (s.find("PRESS RETURN KEY TO CONTINUE") != std::string::npos) term.key("Enter");
        return fs::exists(status);
    })) << term.screen();
    EXPECT_EQ(read_file(status), "0\n");
}
#endif

}  // namespace
