#include "executive/os_fileio.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "executive/globals.h"
#include "executive/os_err.h"
#include "tests/drive_tree.h"

namespace {

using mosk_test::DriveTree;

// Sets MOSKFILES for one test and clears the user-file slots afterwards.
struct FileSearch : ::testing::Test {
    DriveTree drives;
    void SetUp() override {
        g_moskfiles_set = false;
        g_moskfiles.clear();
        clear_error();
    }
    void TearDown() override {
        MOSKCLOSEALL();
        g_moskfiles_set = false;
        g_moskfiles.clear();
    }
    void moskfiles(const std::string& v) {
        g_moskfiles = v;
        g_moskfiles_set = true;
    }
    // Opens, reads the first line and closes.
    static std::string first_line(std::FILE* f) {
        char buf[200] = {};
        if (!f) return "<none>";
        if (!std::fgets(buf, sizeof buf, f)) buf[0] = 0;
        std::fclose(f);
        std::string s = buf;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
};

TEST(JoinPath, JoinsWithSingleBackslashes) {
    struct Case {
        const char* dir;
        const char* sub;
        const char* name;
        const char* want;
    } cases[] = {
        {"\\kovmosk\\", "VDX540", "VDX540.CON", "\\kovmosk\\VDX540\\VDX540.CON"},
        {"\\kovmosk\\", "control\\", "VDX540.CON", "\\kovmosk\\control\\VDX540.CON"},
        {"\\kovmosk\\", nullptr, "dutlist", "\\kovmosk\\dutlist"},
        {"C:\\KOVMOSK\\FILES", nullptr, "g_config", "C:\\KOVMOSK\\FILES\\g_config"},
        {"c:/mosk/", "help/", "system.idx", "c:\\mosk\\help\\system.idx"},
        {"\\kovmosk\\", "VDX540", "./mosk.seq", ".\\mosk.seq"},
        {"\\kovmosk\\", nullptr, ".\\mosk.seq", ".\\mosk.seq"},
        {"C:\\FILES", nullptr, "/kovmosk/rpt/report", "\\kovmosk\\rpt\\report"},
        {"C:\\FILES", "sub", "\\kovmosk\\VDX540\\B1.DLF", "\\kovmosk\\VDX540\\B1.DLF"},
    };
    for (const Case& c : cases) {
        const char* got = join_path(c.dir, c.sub, c.name);
        ASSERT_NE(got, nullptr);
        EXPECT_STREQ(got, c.want) << c.dir << " + " << (c.sub ? c.sub : "(none)") << " + " << c.name;
    }
}

TEST_F(FileSearch, MoskfilesFirstThenKovmoskSubdirectories) {
    drives.write("FILES/dutlist", "from moskfiles\n");
    drives.write("KOVMOSK/dutlist", "from root\n");
    drives.write("KOVMOSK/VDX540/VDX540.CON", "from dut folder\n");
    drives.write("KOVMOSK/CONTROL/VDX540.CON", "from control folder\n");
    drives.write("KOVMOSK/CONTROL/OTHER.CON", "other from control\n");

    std::string path;
    EXPECT_EQ(first_line(find_file("dutlist", "r")), "from root");

    moskfiles("C:\\files");
    EXPECT_EQ(first_line(open_search("DUTLIST", nullptr, nullptr, &path, "r")), "from moskfiles");
    EXPECT_EQ(path, "C:\\files\\DUTLIST");

    EXPECT_EQ(first_line(open_search("VDX540.CON", "VDX540", "control\\", &path, "rb")),
              "from dut folder");
    EXPECT_EQ(path, "\\kovmosk\\VDX540\\VDX540.CON");
    EXPECT_EQ(first_line(open_search("OTHER.CON", "OTHER", "control\\", &path, "rb")),
              "other from control");
    EXPECT_EQ(path, "\\kovmosk\\control\\OTHER.CON");
    EXPECT_FALSE(error_pending());
}

TEST_F(FileSearch, EmptyMoskfilesIsTheRootOfTheDrive) {
    drives.write("dutlist", "from the drive root\n");
    drives.write("KOVMOSK/dutlist", "from kovmosk\n");
    std::string path;
    moskfiles("");
    EXPECT_EQ(first_line(open_search("dutlist", nullptr, nullptr, &path, "r")),
              "from the drive root");
    EXPECT_EQ(path, "\\dutlist");
}

TEST_F(FileSearch, NameWithDriveIsOpenedAsItStands) {
    drives.write("LOGS/x.txt", "on d\n", 'D');
    moskfiles("C:\\files");
    std::string path;
    EXPECT_EQ(first_line(open_search("d:\\logs\\X.TXT", "sub", nullptr, &path, "r")), "on d");
    EXPECT_EQ(path, "d:\\logs\\X.TXT");

    // Written with a drive, the file lands on that drive and nowhere else.
    std::filesystem::create_directories(drives.host("files"));
    std::FILE* f = open_search("d:new.txt", nullptr, nullptr, &path, "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(path, "d:new.txt");
    EXPECT_TRUE(std::filesystem::exists(drives.host("new.txt", 'D')));
    EXPECT_TRUE(std::filesystem::is_empty(drives.host("files")));
}

TEST_F(FileSearch, NothingFoundPostsCantOpenWithTheLastPathTried) {
    std::string path;
    EXPECT_EQ(open_search("VDX540.CON", "VDX540", "control\\", &path, "rb"), nullptr);
    EXPECT_TRUE(error_pending());
    EXPECT_EQ(last_error(), "CAN'T OPEN VDX540.CON ");
    EXPECT_EQ(path, "\\kovmosk\\control\\VDX540.CON");

    const std::string long_name = "/a/very/long/directory/name/that/goes/on/and/on/sysn_cfg";
    EXPECT_EQ(find_file(long_name, "r"), nullptr);
    EXPECT_EQ(last_error(), "CAN'T OPEN /sysn_cfg ");
    const std::string long_flat(50, 'N');
    EXPECT_EQ(find_file(long_flat, "r"), nullptr);
    EXPECT_EQ(last_error(), "CAN'T OPEN " + std::string(40, 'N') + " ");
}

TEST_F(FileSearch, WriteModesCreateFilesInExistingFolders) {
    std::filesystem::create_directories(drives.host("KOVMOSK/VDX540"));
    std::FILE* f = open_search("\\kovmosk\\vdx540\\B1.DLF", nullptr, nullptr, nullptr, "a");
    ASSERT_NE(f, nullptr);
    std::fputs("SQHDR (\n", f);
    std::fclose(f);
    EXPECT_EQ(drives.read("KOVMOSK/VDX540/B1.DLF"), "SQHDR (\n");
}

TEST_F(FileSearch, UserFileModesAndSlots) {
    drives.write("KOVMOSK/a", "a\n");
    for (const char* bad : {"r+", "rt", "x", "", "wa"}) {
        clear_error();
        EXPECT_EQ(MOSKOPEN("a", bad), nullptr) << bad;
        EXPECT_EQ(last_error(), "CAN'T OPEN a : INVALID MODE SPECIFIED") << bad;
    }
    EXPECT_EQ(MOSKOPEN("a", nullptr), nullptr);

    std::FILE* f1 = MOSKOPEN("a", "r");
    std::FILE* f2 = MOSKOPEN("a", "rb");
    std::FILE* f3 = MOSKOPEN("\\kovmosk\\new", "w");
    ASSERT_TRUE(f1 && f2 && f3);
    EXPECT_EQ(MOSKOPEN("a", "r"), nullptr);
    EXPECT_EQ(last_error(), "CAN'T OPEN a : TOO MANY FILES OPEN");

    EXPECT_EQ(MOSKCLOSE(f2), 0);
    EXPECT_EQ(MOSKCLOSE(f2), -1);
    EXPECT_EQ(last_error(), "MOSKCLOSE: INVALID FILE POINTER");
    std::FILE* again = MOSKOPEN("a", "r");
    EXPECT_NE(again, nullptr);

    EXPECT_EQ(MOSKCLOSEALL(), 0);
    // Every slot is free again.
    std::FILE* g[3] = {MOSKOPEN("a", "r"), MOSKOPEN("a", "r"), MOSKOPEN("a", "r")};
    EXPECT_TRUE(g[0] && g[1] && g[2]);
    EXPECT_EQ(MOSKOPEN("missing", "r"), nullptr);
    EXPECT_EQ(last_error(), "CAN'T OPEN missing : TOO MANY FILES OPEN");
}

TEST_F(FileSearch, FailedCloseFreesTheSlot) {
    // Drive E is the host's /dev, so E:\full is a file whose writes fail.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::filesystem::create_directory_symlink("/dev", drives.root() / "E");
    std::FILE* f = MOSKOPEN("E:\\full", "w");
    ASSERT_NE(f, nullptr);
    std::fputs("data that cannot be written", f);
    EXPECT_EQ(MOSKCLOSE(f), -1);
    EXPECT_EQ(last_error(), "MOSKCLOSE: FCLOSE FAILED");
    // The stream is gone; closing everything must not touch it again.
    EXPECT_EQ(MOSKCLOSEALL(), 0);

    std::FILE* g = MOSKOPEN("E:\\full", "w");
    ASSERT_NE(g, nullptr);
    std::fputs("more", g);
    EXPECT_EQ(MOSKCLOSEALL(), -1);
    EXPECT_EQ(last_error(), "ERROR CLOSING ONE OR MORE FILES");
}

}  // namespace
