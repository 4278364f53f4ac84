// The fuzz corpus of the data-log reader, replayed: each file reads to its
// end, as dlf and as the report generator read it.
#include <gtest/gtest.h>

#include <filesystem>

#include "datalog/dlf/dlf_read.h"
#include "datalog/report.h"

namespace fs = std::filesystem;

TEST(DlfCorpus, EveryFileReads) {
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(fs::path(MOSK_SOURCE_DIR) / "datalog/fuzz_corpus")) {
        std::FILE* f = std::fopen(e.path().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        dlf::LineReader in(f);
        const dlf::LogFile log = dlf::read_log(in);
        EXPECT_FALSE(log.read_error) << e.path();
        in.seek(0);
        findlastseq(in, "");
        std::fclose(f);
        ++files;
    }
    EXPECT_GE(files, 2u);
}
