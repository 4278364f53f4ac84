// Reading data-log files back: lines with any line end, tagged lines, the
// quick scan for a tag, and runs that are whole, torn or cut short.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "datalog/dlf/dlf_read.h"

namespace {

struct MemFile {
    explicit MemFile(const std::string& text) : f(std::tmpfile()) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
    }
    ~MemFile() { std::fclose(f); }
    std::FILE* f;
};

std::vector<std::string> lines_of(const std::string& text) {
    MemFile m(text);
    dlf::LineReader in(m.f);
    std::vector<std::string> out;
    std::string_view line;
    while (in.next(line)) out.emplace_back(line);
    return out;
}

dlf::LogFile log_of(const std::string& text) {
    MemFile m(text);
    dlf::LineReader in(m.f);
    return dlf::read_log(in);
}

const char kRun[] =
    "SQHDR (\n   SINNM \"VDX540\"\n   SSSDT \"01/03/125 101500\"\n)\n"
    "   TSHDR (\n      TTSNM \"T1\"\n   )\n"
    "      TTSBL \"T1\"\n"  // a test-block line after the header's close, as old files may have
    "   SPDAT (\n      PRSLT \"P\"\n      PSTPD \"S1\"\n   )\n"
    "   TSFTR (\n      TTSES \"1:PASS\"\n   )\n"
    "   CEDAT (\n      CEQNM \"Dm\"\n   )\n"
    "SQFTR (\n   SSQES \"1:PASS\"\n   SSEDT \"01/03/125 101600\"\n)\n";

TEST(DlfRead, TaggedLines) {
    struct Case {
        const char* line;
        const char* tag;
        const char* value;
        bool has_value, opens, closes;
    } cases[] = {
        {"SQHDR (", "SQHDR", "", false, true, false},
        {"   )", "", "", false, false, true},
        {"\t  PSTPD \"A (B) \"", "PSTPD", "A (B) ", true, false, false},
        {"PCMST \"say \"hi\"\"", "PCMST", "say ", true, false, false},
        {"PCMST \"open", "PCMST", "open", true, false, false},
        {"TAG ( \"x\"", "TAG", "", false, true, false},
        {"", "", "", false, false, false},
    };
    for (const Case& c : cases) {
        const dlf::DlfLine l = dlf::parse_dlf_line(c.line);
        EXPECT_EQ(l.tag, c.tag) << c.line;
        EXPECT_EQ(l.value, c.value) << c.line;
        EXPECT_EQ(l.has_value, c.has_value) << c.line;
        EXPECT_EQ(l.opens, c.opens) << c.line;
        EXPECT_EQ(l.closes, c.closes) << c.line;
    }
}

TEST(DlfRead, EveryLineEnd) {
    const std::vector<std::string> want = {"a", "", "b", "c"};
    EXPECT_EQ(lines_of("a\n\nb\nc\n"), want);
    EXPECT_EQ(lines_of("a\r\n\r\nb\r\nc"), want);
    EXPECT_EQ(lines_of("a\r\rb\rc\r"), want);
    // A carriage return and its line feed on both sides of a block boundary,
    // and lines longer than a block.
    const std::string longline(300000, 'x');
    std::string text;
    for (size_t n = 0; n < 3; ++n) text += std::string(262143 - n, 'y') + "\r\n" + longline + "\r\n";
    const auto lines = lines_of(text);
    ASSERT_EQ(lines.size(), 6u);
    for (size_t n = 0; n < 3; ++n) {
        EXPECT_EQ(lines[2 * n].size(), 262143 - n);
        EXPECT_EQ(lines[2 * n + 1], longline);
    }
}

TEST(DlfRead, ScanForATagSkipsValuesAndKeepsOffsets) {
    std::string text = "   PCMST \"SQHDR\"\nXSQHDR (\n";
    for (int i = 0; i < 40000; ++i) text += "   SPDAT (\n      PSTPD \"SQHDR in a value\"\n   )\n";
    const size_t header = text.size();
    text += "  SQHDR (\r\n   SSSDT \"01/03/125 101500\"\r\n)\r\n";
    MemFile m(text);
    dlf::LineReader in(m.f);
    std::string_view line;
    ASSERT_TRUE(in.next_with_tag("SQHDR", line));
    EXPECT_EQ(line, "  SQHDR (");
    EXPECT_EQ(in.line_start(), header);
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(line, "   SSSDT \"01/03/125 101500\"");
    EXPECT_FALSE(in.next_with_tag("SQHDR", line));
    // Back to the header, with its line number.
    ASSERT_TRUE(in.seek(header, 120003));
    ASSERT_TRUE(in.next(line));
    EXPECT_EQ(in.line_number(), 120003u);
}

TEST(DlfRead, AWholeRun) {
    const dlf::LogFile log = log_of(kRun);
    ASSERT_EQ(log.runs.size(), 1u);
    const dlf::Run& run = log.runs[0];
    EXPECT_TRUE(run.complete) << run.problem;
    ASSERT_EQ(run.tests.size(), 1u);
    EXPECT_EQ(run.tests[0].header.text("TTSBL"), "T1");
    ASSERT_EQ(run.tests[0].items.size(), 1u);
    EXPECT_EQ(run.tests[0].items[0].text("PSTPD"), "S1");
    EXPECT_EQ(run.equipment.size(), 1u);
    EXPECT_EQ(run.footer->text("SSEDT"), "01/03/125 101600");
    EXPECT_TRUE(log.notes.empty());
    EXPECT_EQ(run.name(1), "run 1 (started 01/03/125 101500)");
}

// A run that was cut short (the program killed, the power lost), then a new
// run appended after it, then a last run that ends in the middle of a record.
TEST(DlfRead, RunsCutShort) {
    const std::string whole(kRun);
    const std::string killed = whole.substr(0, whole.find("   TSFTR"));
    const std::string torn = whole.substr(0, whole.find("      PSTPD"));
    const dlf::LogFile log = log_of(killed + whole + torn);
    ASSERT_EQ(log.runs.size(), 3u);
    EXPECT_FALSE(log.runs[0].complete);
    EXPECT_NE(log.runs[0].problem.find("a new run begins at line"), std::string::npos)
        << log.runs[0].problem;
    EXPECT_TRUE(log.runs[1].complete) << log.runs[1].problem;
    EXPECT_FALSE(log.runs[2].complete);
    EXPECT_NE(log.runs[2].problem.find("SPDAT record at line"), std::string::npos)
        << log.runs[2].problem;
    ASSERT_EQ(log.runs[2].tests.size(), 1u);
    EXPECT_EQ(log.runs[2].tests[0].items[0].text("PRSLT"), "P");
    // Garbage between runs is noted, not fatal.
    const dlf::LogFile junk = log_of(std::string("\x01\x02 junk\n") + kRun + ")\n");
    ASSERT_EQ(junk.runs.size(), 1u);
    EXPECT_TRUE(junk.runs[0].complete);
    EXPECT_EQ(junk.notes.size(), 2u);
}

TEST(DlfRead, DatesAndStatusCodes) {
    const auto d = dlf::parse_log_date("12/31/124 235959");
    ASSERT_TRUE(d);
    EXPECT_EQ(dlf::iso_date(*d), "2024-12-31T23:59:59");
    EXPECT_TRUE(*d < *dlf::parse_log_date("01/01/125 000000"));
    EXPECT_TRUE(*dlf::parse_log_date("1/2/91 000000") < *d);
    for (const char* bad : {"", "13/01/125 000000", "01/03/125", "01/03/125 1015", "x"})
        EXPECT_FALSE(dlf::parse_log_date(bad)) << bad;
    EXPECT_EQ(dlf::status_code("1:PASS"), 1);
    EXPECT_EQ(dlf::status_code("0:TEST ERROR->(x) PASS"), 0);
    EXPECT_FALSE(dlf::status_code("PASS"));
}

}  // namespace
