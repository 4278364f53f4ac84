#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/drive_tree.h"

namespace {

namespace fs = std::filesystem;
using mosk_test::DriveTree;

// Runs a test body in another current folder and comes back.
struct InFolder {
    fs::path old = fs::current_path();
    explicit InFolder(const fs::path& p) { fs::current_path(p); }
    ~InFolder() { fs::current_path(old); }
};

TEST(DosPath, DrivesFoldersAndCase) {
    DriveTree drives;
    drives.write("KovMosk/VDX540/Vdx540.Con", "x");
    drives.write("Logs/a.dlf", "y", 'D');
    const std::string c = (drives.root() / "C").string();
    const std::string d = (drives.root() / "D").string();
    struct Case {
        const char* dos;
        std::string host;
    } cases[] = {
        {"C:\\KOVMOSK\\VDX540\\VDX540.CON", c + "/KovMosk/VDX540/Vdx540.Con"},
        {"\\kovmosk\\vdx540\\vdx540.con", c + "/KovMosk/VDX540/Vdx540.Con"},
        {"/kovmosk/vdx540/", c + "/KovMosk/VDX540"},
        {"c:\\KOVMOSK\\VDX540\\NEW.DLF", c + "/KovMosk/VDX540/NEW.DLF"},
        {"d:\\logs\\A.DLF", d + "/Logs/a.dlf"},
        {"D:", d},
        {"C:\\..\\..\\etc\\passwd", c + "/etc/passwd"},
        {"\\kovmosk\\..\\..\\kovmosk\\.\\vdx540", c + "/KovMosk/VDX540"},
    };
    for (const Case& k : cases) EXPECT_EQ(plat::host_path(k.dos), k.host) << k.dos;
}

TEST(DosPath, RelativePathsStartInTheCurrentFolder) {
    DriveTree drives;
    drives.write("WORK/Mosk.Seq", "1-3\n");
    InFolder here(drives.host("WORK"));
    EXPECT_EQ(plat::host_path(".\\MOSK.SEQ"), "Mosk.Seq");
    EXPECT_EQ(plat::host_path("mosk.seq"), "Mosk.Seq");
    EXPECT_EQ(plat::host_path("..\\work\\mosk.seq"), "../WORK/Mosk.Seq");
    std::FILE* f = plat::dos_fopen("./MOSK.SEQ", "r");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    EXPECT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, "1-3\n");
    std::fclose(f);
}

TEST(DosPath, SeveralCaseMatchesPickOneByName) {
    DriveTree drives;
    drives.write("dutList", "second\n");
    drives.write("DUTLIST_", "");
    drives.write("DutList", "first\n");
    EXPECT_EQ(plat::host_path("\\DUTLIST"), (drives.root() / "C" / "DutList").string());
}

TEST(DosPath, OpenModesAndFolders) {
    DriveTree drives;
    fs::create_directories(drives.host("KOVMOSK"));
    EXPECT_EQ(plat::dos_fopen("\\kovmosk", "r"), nullptr);
    EXPECT_EQ(plat::dos_fopen("", "r"), nullptr);
    EXPECT_EQ(plat::dos_fopen("\\kovmosk\\missing\\x", "w"), nullptr);
    // A drive in the middle of a path is no DOS name, and nothing is made.
    EXPECT_EQ(plat::dos_fopen("C:\\KOVMOSK\\D:x", "w"), nullptr);
    EXPECT_FALSE(fs::exists(drives.host("KOVMOSK/D:x")));

    std::FILE* w = plat::dos_fopen("\\KOVMOSK\\data.bin", "wb");
    ASSERT_NE(w, nullptr);
    std::fputs("a\r\nb\n", w);
    std::fclose(w);
    std::FILE* a = plat::dos_fopen("\\kovmosk\\DATA.BIN", "a");
    ASSERT_NE(a, nullptr);
    std::fputs("c\n", a);
    std::fclose(a);
    // Nothing is translated: both modes keep every byte.
    EXPECT_EQ(drives.read("KOVMOSK/data.bin"), "a\r\nb\nc\n");
    std::FILE* r = plat::dos_fopen("\\kovmosk\\data.bin", "rb");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(std::fseek(r, 3, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(r), 'b');
    EXPECT_EQ(std::ftell(r), 4);
    std::fclose(r);
    EXPECT_TRUE(plat::dos_is_dir("c:\\KovMosk"));
    EXPECT_TRUE(plat::dos_exists("\\KOVMOSK\\DATA.BIN"));
    EXPECT_FALSE(plat::dos_exists("\\KOVMOSK\\NONE"));
}

}  // namespace
