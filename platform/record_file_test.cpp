// The data-log file's platform: whole records or nothing, a line put before
// a record's closing line, and a file that is no longer where it was opened.
#include "platform/record_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct RecordFileTest : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("record_file_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::create_directories(root / "C/LOGS");
        ::setenv("MOSKDRIVES", root.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("MOSKDRIVES");
        fs::remove_all(root);
    }
    std::string text() const {
        std::ifstream in(root / "C/LOGS/A.DLF", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(RecordFileTest, AppendsAndReplacesTheClosingLine) {
    plat::RecordFile f;
    ASSERT_TRUE(f.open("\\logs\\A.DLF"));  // the folder matched without regard to case
    EXPECT_TRUE(f.append("R (\n)\n"));
    EXPECT_TRUE(f.replace_tail(2, "  X \"1\"\n)\n"));
    EXPECT_EQ(text(), "R (\n  X \"1\"\n)\n");
    EXPECT_EQ(f.size(), text().size());
    EXPECT_TRUE(f.sync());
    EXPECT_TRUE(f.close());
    // Opened again (in any case), it is appended to.
    ASSERT_TRUE(f.open("\\logs\\a.dlf"));
    EXPECT_EQ(f.size(), 14u);
    EXPECT_TRUE(f.append("S (\n)\n"));
    EXPECT_EQ(text(), "R (\n  X \"1\"\n)\nS (\n)\n");
    EXPECT_FALSE(f.replace_tail(100, "x"));
    EXPECT_FALSE(plat::RecordFile().open("\\NOFOLDER\\A.DLF"));
    EXPECT_FALSE(plat::RecordFile().open("\\LOGS\\A:B"));
}

// A program killed inside a write can leave part of a line (the kernel cuts
// a write between pages for a fatal signal): the next record starts a line
// of its own, so the file's next run is not glued to the torn one.
TEST_F(RecordFileTest, AFileThatEndsInsideALineGetsALineEndFirst) {
    std::ofstream(root / "C/LOGS/A.DLF", std::ios::binary) << "R (\n  X \"1";
    plat::RecordFile f;
    ASSERT_TRUE(f.open("\\LOGS\\A.DLF"));
    EXPECT_FALSE(f.replace_tail(1, "2\"\n)\n"));  // the torn line is no record's closing line
    EXPECT_TRUE(f.append("S (\n)\n"));
    EXPECT_TRUE(f.append("T (\n)\n"));
    EXPECT_EQ(text(), "R (\n  X \"1\nS (\n)\nT (\n)\n");
    EXPECT_EQ(f.size(), text().size());
    // A file that ends in a line end, of either kind, is appended to as it is.
    f.close();
    std::ofstream(root / "C/LOGS/A.DLF", std::ios::binary) << "R (\r\n)\r";
    ASSERT_TRUE(f.open("\\LOGS\\A.DLF"));
    EXPECT_TRUE(f.append("S (\n)\n"));
    EXPECT_EQ(text(), "R (\r\n)\rS (\n)\n");
}

TEST_F(RecordFileTest, AWriteThatDoesNotFitLeavesTheFileAsItWas) {
    plat::RecordFile f;
    ASSERT_TRUE(f.open("\\LOGS\\A.DLF"));
    ASSERT_TRUE(f.append("R (\n)\n"));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool appended = f.append("A RECORD THAT DOES NOT FIT\n");
    const bool replaced = f.replace_tail(2, "  A LINE THAT DOES NOT FIT\n)\n");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_FALSE(appended);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(f.error(), EFBIG);
    EXPECT_EQ(text(), "R (\n)\n");
    EXPECT_TRUE(f.append("S (\n)\n"));
    EXPECT_EQ(text(), "R (\n)\nS (\n)\n");
}

TEST_F(RecordFileTest, StillAtItsPath) {
    plat::RecordFile f;
    ASSERT_TRUE(f.open("\\LOGS\\A.DLF"));
    EXPECT_TRUE(f.still_at_path());
    fs::rename(root / "C/LOGS/A.DLF", root / "C/LOGS/B.DLF");
    EXPECT_FALSE(f.still_at_path());
    std::ofstream(root / "C/LOGS/A.DLF") << "another file\n";
    EXPECT_FALSE(f.still_at_path());
    fs::remove(root / "C/LOGS/A.DLF");
    fs::rename(root / "C/LOGS/B.DLF", root / "C/LOGS/A.DLF");
    EXPECT_TRUE(f.still_at_path());
}

}  // namespace
