// dlf on data-log files, its output read back by independent parsers
// (Python's json, csv and html modules, tests/dlf_check.py).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Runs a command line; its exit status, and what it wrote on both streams.
int run(const std::string& command, std::string* output = nullptr) {
    const std::string line = command + " 2>&1";
    std::FILE* p = ::popen(line.c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    const int status = ::pclose(p);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string q(const fs::path& p) {
    std::string s = "'";
    for (char c : p.string()) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return s + "'";
}

const char kSecondRun[] =
    "SQHDR (\n   SINNM \"VDX540\"\n   SSRLN \"B012345\"\n   SSQTM \"FULL\"\n"
    "   SSSDT \"01/04/125 080000\"\n)\n"
    "   TSHDR (\n      TTSNM \"DC_GAINS\"\n      TTSDT \"01/04/125 080010\"\n   )\n"
    "   SPDAT (\n      PSPTY \"D\"\n      PRSLT \"P\"\n      PSTPN \"1\"\n      PMSVL \"1.001\"\n"
    "      PLWSV \"0.990\"\n      PHISV \"1.010\"\n      PSTPD \"CH1 GAIN\"\n   )\n"
    "   TSFTR (\n      TTSES \"1:PASS\"\n      TTSVN \"1.4\"\n      TTEDT \"01/04/125 080100\"\n   )\n"
    "SQFTR (\n   SSQES \"1:PASS\"\n   SSEDT \"01/04/125 080101\"\n)\n";

TEST(DlfTool, OutputReadsBackWithIndependentParsers) {
    const fs::path bin = fs::path(MOSK_BINARY_DIR) / "bin" / "dlf";
    const fs::path dir = fs::temp_directory_path() / ("dlf_tool_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string golden = slurp(fs::path(MOSK_SOURCE_DIR) / "tests/golden/B012345.DLF");
    const std::string from = "PSTPD \"CH1 GAIN\"";
    golden.replace(golden.find(from), from.size(), "PSTPD \"CH1 GAIN, FULL SCALE\"");
    const std::string text = golden + kSecondRun;
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string cut = std::string(kSecondRun) + text.substr(0, text.find("      PMSVL"));
    spit(dir / "B012345.DLF", text);
    spit(dir / "unit \"7\", copy.DLF", crlf);
    spit(dir / "cut.DLF", cut);
    const std::string inputs =
        q(dir / "B012345.DLF") + " " + q(dir / "unit \"7\", copy.DLF") + " " + q(dir / "cut.DLF");

    std::string said;
    ASSERT_EQ(run(q(bin) + " -o " + q(dir / "out.json") + " " + inputs, &said), 0) << said;
    // The cut run is named on standard error.
    EXPECT_NE(said.find("cut.DLF: run 2 (started 01/03/125 101500) could not be read to its end"),
              std::string::npos)
        << said;
    ASSERT_EQ(run(q(bin) + " --csv -o " + q(dir / "out.csv") + " " + inputs), 0);
    ASSERT_EQ(run(q(bin) + " --html -o " + q(dir / "out.html") + " " + inputs), 0);
    std::string checked;
    EXPECT_EQ(run("python3 " + q(fs::path(MOSK_SOURCE_DIR) / "tests/dlf_check.py") + " " + q(dir),
                  &checked),
              0)
        << checked;
    EXPECT_EQ(checked, "ok\n");

    // A file that is not there, and a wrong option.
    EXPECT_EQ(run(q(bin) + " " + q(dir / "none.DLF"), &said), 1);
    EXPECT_NE(said.find("none.DLF: No such file or directory"), std::string::npos) << said;
    EXPECT_EQ(run(q(bin) + " --xml " + inputs, &said), 1);
    EXPECT_NE(said.find("usage: dlf"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
