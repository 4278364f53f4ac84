#include "control/cntl_parse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "executive/globals.h"
#include "executive/os_err.h"

namespace {

std::FILE* file_of(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

// Runs the index pass over `text`; "" on success, else the posted message.
std::string index_pass(const std::string& text) {
    std::FILE* f = file_of(text);
    clear_error();
    post_error("");
    const int16_t r = begin(f);
    if (r == 0) {
        EXPECT_EQ(cntl_file(), f);
        return "";
    }
    std::fclose(f);
    return last_error().empty() ? "<no message>" : last_error();
}

std::string line_msg(int line, const std::string& m) {
    return "CONTROL ERROR-> LINE (" + std::to_string(line) + ") -  " + m;
}

struct ParseEnv : ::testing::Test {
    void TearDown() override {
        init_cntlfile();
        cntl_setup();
        cntl_free();
    }
};

const char kGood[] =
    "# The example of the station's documentation.\n"
    "CONTROL (\n"
    "  STD ( VERSION \"std 1\" )\n"
    "  IDENTIFY ( NAME \"VDX540\" AUTHOR \"me\" FUNCTIONALITY \"cal\" DATE \"1/1/93\"\n"
    "             TIME \"12:00\" VERSION \"$Revision: 6.17 $\"\n"
    "             UUT ( MODEL \"540\" VERSION \"a\" DESIGN \"b\" OPTIONS \"c\" LEVEL \"d\"\n"
    "                   SERIALNO \"e\" INSTRUMENTATION \"f\" ) )\n"
    "  LEGAL ( COPYRIGHT \"c\" TRADEMARKS \"t\" NOTE \"n\" )\n"
    "  SEQUENCE = CAL ( dcgain = dc_gains, warm = cold_start )\n"
    "  SEQUENCE = pv ( warm = cold_start )\n"
    "  TEST = warm ( HEADER \"warm up\" VARIABLE = minutes ( VALUE 20 ) )\n"
    "  TEST = dcgain (\n"
    "    TABLE = volts ( 0.1, 0.2, 0.5 )\n"
    "    TEXT = intro ( \"a\" \"b\" )\n"
    "    VAR = v1 ( UNITS \"V\" VALUE -1.5e-3 )\n"
    "    SECTION = CH1 (\n"
    "      STEP = 1 ( NAME \"first\"\n"
    "                 SPECTYPE = CAL ( UNITS \"V\" TOLERANCE 0.01, 0.01, 0.1 )\n"
    "                 SPECTYPE = ADV ( ABSOLUTE 0.098, 0.102 ) VARIABLE = minutes ( VALUE 1 ) )\n"
    "      STEP = 2 ( SPECTYPE = CAL ( ABS 1, 2, 3, 4 TOL 1, 2, 3, 4 UNITS \"A\" ) )\n"
    "      TEXT = remark ( \"x\" )\n"
    "    )\n"
    "    SECTION = CH2 ( STEP = 1 ( ) )\n"
    "  )\n"
    ")\n";

TEST_F(ParseEnv, IndexPassBuildsIndexesAndRevision) {
    const std::string text = kGood;
    ASSERT_EQ(index_pass(text), "");
    EXPECT_EQ(g_run.info[INFO_CONTROL_REVISION], "6.17");
    std::vector<std::string> tests, seqs;
    for (IndexNode* n = g_test_index.head; n; n = n->next) {
        tests.push_back(n->label);
        EXPECT_EQ(text.substr(static_cast<size_t>(n->offset), std::strlen(n->label)), n->label);
    }
    for (IndexNode* n = g_seq_index.head; n; n = n->next) {
        seqs.push_back(n->label);
        EXPECT_EQ(text.substr(static_cast<size_t>(n->offset), std::strlen(n->label)), n->label);
    }
    EXPECT_EQ(tests, (std::vector<std::string>{"warm", "dcgain"}));
    EXPECT_EQ(seqs, (std::vector<std::string>{"CAL", "pv"}));
    // The pass leaves the label table empty at level 0.
    EXPECT_EQ(label_table().count, 0);
    EXPECT_EQ(label_table().level, 0);
}

TEST_F(ParseEnv, MinimalFilesAndOptionalBlocks) {
    const char* good[] = {
        "CONTROL ( )",
        "con()",
        "CONTROL ( LEGAL ( ) TEST = t ( ) )",
        "CONTROL ( IDENTIFY ( UUT ( ) ) )",
        "CONTROL ( TEST = t ( VARIABLE = v ( VALUE 1 UNITS \"s\" ) TABLE = x ( 1 ) ) )",
        // Abbreviated keywords and "|" as a blank.
        "CON|( TES = t ( SEC = s ( STE = 3 ( SPE = q ( TOL 1,2,3 ) ) ) ) )",
        // The same label in different blocks or of different kinds.
        "CONTROL ( TEST = a ( SECTION = s ( ) VARIABLE = s ( VALUE 1 ) )"
        " TEST = b ( SECTION = s ( STEP = 1 ( VAR = s ( VAL 1 ) ) ) ) )",
    };
    for (const char* t : good) EXPECT_EQ(index_pass(t), "") << t;
}

TEST_F(ParseEnv, FirstErrorStopsWithItsMessage) {
    struct Case {
        const char* text;
        std::string want;
    } cases[] = {
        {"TEST = a ( )", line_msg(1, "CONTROL BLOCK NAME MISSING")},
        {"CONTROL TEST", line_msg(1, "CONTROL BLOCK MISSING '('")},
        {"CONTROL ( ) x", line_msg(1, "EXPECTED EOF")},
        {"CONTROL ( LEGAL ( ) IDENTIFY ( ) )", line_msg(1, "CONTROL BLOCK MISSING ')'")},
        {"CONTROL (\n\n STD VERSION", line_msg(3, " STD BLOCK MISSING '('")},
        {"CONTROL ( STD ( NAME \"x\" ) )", line_msg(1, "STD BLOCK MISSING KEYWORD 'version'")},
        {"CONTROL ( STD ( VERSION x ) )", line_msg(1, "STD BLOCK MISSING DESCRIPTION STRING")},
        {"CONTROL ( STD ( VERSION \"x\" \"y\" ) )", line_msg(1, "STD BLOCK MISSING ')'")},
        {"CONTROL ( IDENTIFY NAME )", line_msg(1, "IDENTIFY BLOCK MISSING '('")},
        {"CONTROL ( IDENTIFY ( x ) )", line_msg(1, "IDENTIFY BLOCK MISSING ')'")},
        {"CONTROL ( IDENTIFY ( NAME 1 ) )", line_msg(1, "ID BLOCK KEYWORD 'name' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( AUTHOR ) )", line_msg(1, "ID BLOCK KEYWORD 'author' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( FUNC x ) )", line_msg(1, "ID BLOCK KEYWORD 'function' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( VERSION ) )", line_msg(1, "ID BLOCK KEYWORD 'version' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( DATE ) )", line_msg(1, "ID BLOCK KEYWORD 'date' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( TIME ) )", line_msg(1, "ID BLOCK KEYWORD 'time' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( VERSION \"1.2\" ) )", line_msg(1, "REVISION NUMBER NOT FOUND")},
        {"CONTROL ( IDENTIFY ( UUT ) )", line_msg(1, "UUT BLOCK MISSING '('")},
        {"CONTROL ( IDENTIFY ( UUT ( NAME \"x\" ) ) )", line_msg(1, "UUT BLOCK MISSING ')'")},
        {"CONTROL ( IDENTIFY ( UUT ( MODEL ) ) )", line_msg(1, "UUT BLOCK KEYWORD 'model' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( UUT ( VERSION ) ) )", line_msg(1, "UUT BLOCK KEYWORD 'version' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( UUT ( DESIGN ) ) )", line_msg(1, "UUT BLOCK KEYWORD 'design' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( UUT ( OPTIONS ) ) )", line_msg(1, "UUT BLOCK KEYWORD 'options' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( UUT ( LEVEL ) ) )", line_msg(1, "UUT BLOCK KEYWORD 'level' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( UUT ( SERIALNO ) ) )", line_msg(1, "UUT BLOCK KEYWORD 'serialno' EXPECTS A STRING")},
        {"CONTROL ( IDENTIFY ( UUT ( INSTR ) ) )", line_msg(1, "UUT BLOCK KEYWORD 'instrument' EXPECTS A STRING")},
        {"CONTROL ( LEGAL x )", line_msg(1, "LEGAL BLOCK EXPECTED '('")},
        {"CONTROL ( LEGAL ( x ) )", line_msg(1, "LEGAL BLOCK EXPECTED ')'")},
        {"CONTROL ( LEGAL ( COPYRIGHT ) )", line_msg(1, "LEGAL BLOCK KEYWORD 'copyright' EXPECTS A STRING")},
        {"CONTROL ( LEGAL ( TRADEMARKS ) )", line_msg(1, "LEGAL BLOCK KEYWORD 'trademark' EXPECTS A STRING")},
        {"CONTROL ( LEGAL ( NOTE ) )", line_msg(1, "LEGAL BLOCK KEYWORD 'note' EXPECTS A STRING")},
        {"CONTROL ( SEQUENCE = s a = b )", line_msg(1, " SEQ BLOCK MISSING '('")},
        {"CONTROL ( SEQUENCE = s ( ) )", line_msg(1, "SEQ BLOCK EXPECTED A TESTNAME")},
        {"CONTROL ( SEQUENCE = s ( a = b c = d ) )", line_msg(1, "SEQ BLOCK EXPECTED ')' OR ','")},
        {"CONTROL ( SEQUENCE = s ( a b ) )", line_msg(1, "EXPECTED A '='")},
        {"CONTROL ( SEQUENCE = s ( a = 1 ) )", line_msg(1, "EXPECTED A LABEL")},
        {"CONTROL ( SEQUENCE s ( a = b ) )", line_msg(1, "EXPECTED A '='")},
        {"CONTROL ( SEQUENCE = \"s\" ( a = b ) )", line_msg(1, "EXPECTED A LABEL")},
        {"CONTROL ( TEST = t )", line_msg(1, " TEST BLOCK EXPECTED '('")},
        {"CONTROL ( TEST = t ( HEADER 1 ) )", line_msg(1, "KEYWORD 'header' REQUIRES A STRING")},
        {"CONTROL ( TEST = t ( STEP = 1 ( ) ) )", line_msg(1, "TEST BLOCK EXPECTED ')'")},
        {"CONTROL ( TEST = t ( SECTION = s ) )", line_msg(1, " SECTION BLOCK MISSING '('")},
        {"CONTROL ( TEST = t ( SECTION = s ( TABLE = x ( 1 ) ) ) )", line_msg(1, "SECTION BLOCK MISSING ')'")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ) ) )", line_msg(1, "STEP BLOCK MISSING '('")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ( TABLE ) ) ) )", line_msg(1, "STEP BLOCK MISSING ')'")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ( NAME 2 ) ) ) )", line_msg(1, "KEYWORD 'name' REQUIRES A STRING")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1.5 ( ) ) ) )", line_msg(1, "EXPECTED AN INTEGER LABEL")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP 1 ( ) ) ) )", line_msg(1, "EXPECTED A '='")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ( SPECTYPE = c TOL ) ) ) )", line_msg(1, " SPECTYPE BLOCK MISSING '('")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ( SPECTYPE = c ( TOL 1,2,3 TOL 1,2,3 ) ) ) ) )",
         line_msg(1, "SPECTYPE BLOCK MISSING ')'")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ( SPECTYPE = c ( UNITS 1 ) ) ) ) )",
         line_msg(1, "KEYWORD 'unit' REQUIRES A STRING")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ( SPECTYPE = c ( UNITS \"V\" ) ) ) ) )",
         line_msg(1, "EXPECTED KEYWORD 'tolerance' OR 'absolute'")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ( SPECTYPE = c ( TOL 1, 2 ) ) ) ) )", line_msg(1, "EXPECTED A ','")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ( SPECTYPE = c ( ABS 1 ) ) ) ) )", line_msg(1, "EXPECTED A ','")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ( SPECTYPE = c ( ABS 1, x ) ) ) ) )", line_msg(1, "EXPECTED A CONSTANT")},
        {"CONTROL ( TEST = t ( SEC = s ( STEP = 1 ( SPECTYPE = c ( ABS 1,2,3,4,5 ) ) ) ) )",
         line_msg(1, "SPECTYPE BLOCK MISSING ')'")},
        {"CONTROL ( TEST = t ( VARIABLE = v VALUE 1 ) )", line_msg(1, "VARIABLE BLOCK MISSING '('")},
        {"CONTROL ( TEST = t ( VARIABLE = v ( VALUE 1 UNITS \"x\" UNITS \"y\" ) ) )",
         line_msg(1, "VARIABLE BLOCK MISSING ')'")},
        {"CONTROL ( TEST = t ( VARIABLE = v ( ) ) )", line_msg(1, "EXPECTED KEYWORD 'value'")},
        {"CONTROL ( TEST = t ( VARIABLE = v ( VALUE x ) ) )", line_msg(1, "KEYWORD 'value' REQUIRES A CONSTANT")},
        {"CONTROL ( TEST = t ( VARIABLE = v ( UNITS 5 ) ) )", line_msg(1, "KEYWORD 'unit' REQUIRES A STRING")},
        {"CONTROL ( TEST = t ( VARIABLE = v ( UNITS \"V\" ) ) )",
         line_msg(1, "EXPECTED KEYWORD 'value' AFTER 'unit'")},
        {"CONTROL ( TEST = t ( VARIABLE = v ( UNITS \"V\" VALUE \"1\" ) ) )",
         line_msg(1, "KEYWORD 'value' REQUIRES A NUMBER")},
        {"CONTROL ( TEST = t ( VARIABLE = v ( VALUE 1 UNITS 2 ) ) )", line_msg(1, "EXPECTED A STRING")},
        {"CONTROL ( TEST = t ( TEXT = x \"a\" ) )", line_msg(1, "EXPECTED A '('")},
        {"CONTROL ( TEST = t ( TEXT = x ( ) ) )", line_msg(1, "EXPECTED A STRING")},
        {"CONTROL ( TEST = t ( TEXT = x ( \"a\" 1 ) ) )", line_msg(1, "EXPECTED A ')'")},
        {"CONTROL ( TEST = t ( TABLE = x 1 ) )", line_msg(1, "TABLE BLOCK EXPECTED '('")},
        {"CONTROL ( TEST = t ( TABLE = x ( ) ) )", line_msg(1, "EXPECTED A CONSTANT")},
        {"CONTROL ( TEST = t ( TABLE = x ( 1, ) ) )", line_msg(1, "EXPECTED A CONSTANT")},
        {"CONTROL ( TEST = t ( TABLE = x ( 1 2 ) ) )", line_msg(1, "TABLE BLOCK EXPECTED ')'")},
        // Label clashes: same text, kind and level.
        {"CONTROL ( SEQUENCE = a ( x = y ) TEST = a ( ) )", line_msg(1, "DUPLICATE LABEL")},
        {"CONTROL ( TEST = a ( ) TEST = a ( ) )", "CONTROL ERROR-> DUPLICATE TEST LABELS"},
        {"CONTROL ( SEQUENCE = a ( x = y ) SEQUENCE = a ( x = y ) )", "CONTROL ERROR-> DUPLICATE TEST LABELS"},
        {"CONTROL ( TEST = a ( SEC = s ( ) SEC = s ( ) ) )", line_msg(1, "DUPLICATE LABEL")},
        {"CONTROL ( TEST = a ( SEC = s (\n STEP = 1 ( ) STEP = 1 ( ) ) ) )", line_msg(2, "DUPLICATE LABEL")},
        {"CONTROL ( TEST = a ( VAR = v ( VAL 1 ) VAR = v ( VAL 2 ) ) )", line_msg(1, "DUPLICATE LABEL")},
        {"CONTROL ( TEST = a ( TEXT = v ( \"\" ) TEXT = v ( \"\" ) ) )", line_msg(1, "DUPLICATE LABEL")},
        {"CONTROL ( TEST = a ( TABLE = v ( 1 ) TABLE = v ( 1 ) ) )", line_msg(1, "DUPLICATE LABEL")},
        {"CONTROL ( TEST = a ( SEC = s ( STEP = 1 ( SPEC = c ( ABS 1,2 ) SPEC = c ( ABS 1,2 ) ) ) ) )",
         line_msg(1, "DUPLICATE LABEL")},
        // A block ordering error: STD after IDENTIFY.
        {"CONTROL ( IDENTIFY ( ) STD ( VERSION \"x\" ) )", line_msg(1, "CONTROL BLOCK MISSING ')'")},
        // A sequence after a test.
        {"CONTROL ( TEST = t ( ) SEQUENCE = s ( t = f ) )", line_msg(1, "CONTROL BLOCK MISSING ')'")},
        // Lexer errors end the pass.
        {"CONTROL ( TEST = t ( TEXT = x ( \"a ) ) )", line_msg(1, "INVALID STRING")},
        {"CONTROL (\n TEST = t ( VAR = v ( VALUE 1.x ) ) )", line_msg(2, "INVALID REAL NUMBER")},
        {"CONTROL ( TEST = t ( ", line_msg(1, "TEST BLOCK EXPECTED ')'")},
        {"", line_msg(1, "CONTROL BLOCK NAME MISSING")},
    };
    for (const auto& c : cases) EXPECT_EQ(index_pass(c.text), c.want) << c.text;
}

// A long (generated) control file names the line of its error as it stands,
// past the 32767 lines a 16-bit count would hold; a duplicate label, which
// takes its line from the label, too.
TEST_F(ParseEnv, ErrorLinesOfALongFile) {
    const std::string lines(40000, '\n');
    EXPECT_EQ(index_pass(lines + "CONTROL ( ) x"), line_msg(40001, "EXPECTED EOF"));
    EXPECT_EQ(index_pass("CONTROL ( TEST = a ( SEC = s ( ) " + lines + "SEC = s ( ) ) )"),
              line_msg(40001, "DUPLICATE LABEL"));
    EXPECT_EQ(index_pass(std::string(70000, '\n') + "CONTROL ( ) x"),
              line_msg(70001, "EXPECTED EOF"));
}

TEST_F(ParseEnv, LabelsInScopeMustFitTheTable) {
    // 299 tests and one more label inside a test still fit; a 300th test
    // with a variable does not.
    std::string text = "CONTROL (\n";
    for (int i = 0; i < 299; ++i) text += "TEST = t" + std::to_string(i) + " ( )\n";
    EXPECT_EQ(index_pass(text + "TEST = last ( ) )"), "");
    EXPECT_EQ(index_pass(text + "TEST = last ( VAR = v ( VAL 1 ) ) )"),
              "CONTROL ERROR-> SYMBOL TABLE IS FULL");
}

}  // namespace
