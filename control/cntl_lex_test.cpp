/*
 * Checks the lexer by writing short inputs to temporary files and comparing the tokens, messages,
 * line numbers and byte offsets that come back. Most lexer cases go through lex_all, which reads
 * until the end of file or an error and has show turn each token into a short string, so a whole
 * input is compared as one list. The cases for keyword search, number conversion and offsets call
 * those functions directly. Since the look-ahead outlives a file, each new file must be started
 * with the first flag set.
 */
#include "control/cntl_lex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "control/cntl_misc.h"
#include "executive/os_err.h"

namespace {

// One token as the lexer gave it: "K30:Var", "W:va", "N1:-.5", "S:abc",
// "(", ")", ",", "=", "EOF", or "ERR:<message>".
struct Lexed {
    // The last entry is EOF or an ERR entry, unless the guard in lex_all ran out.
    std::vector<std::string> tokens;
    int32_t line = 1;
};

// The number after K is the keyword index and the one after N the number kind, so the token's
// value is compared along with its text. Punctuation shows no text, as the lexer writes none for
// it.
std::string show(const CntlLex& lex) {
    switch (lex.cls) {
    case TOK_EOF: return "EOF";
    case TOK_KEYWORD: return "K" + std::to_string(lex.value) + ":" + lex.text;
    case TOK_WORD: return std::string("W:") + lex.text;
    case TOK_NUMBER: return "N" + std::to_string(lex.value) + ":" + lex.text;
    case TOK_COMMA: return ",";
    case TOK_LPAREN: return "(";
    case TOK_RPAREN: return ")";
    case TOK_EQUAL: return "=";
    case TOK_STRING: return std::string("S:") + lex.text;
    }
    return "?";
}

// Tokenises `text` up to the end of file or the first error.
Lexed lex_all(const std::string& text) {
    Lexed out;
    // tmpfile opens in binary mode, so carriage returns reach the lexer unchanged.
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // A stream open for update must be repositioned between writing and reading.
    std::rewind(f);
    CntlLex lex;
    lex.file = f;
    bool first = true;
    // The limit ends the test if the lexer should fail to reach the end of the file.
    for (int guard = 0; guard < 1000; ++guard) {
        // Cleared before each token so that an ERR entry cannot show an older message.
        clear_error();
        if (lex.next(first) < 0) {
            out.tokens.push_back("ERR:" + last_error());
            break;
        }
        // Set again, the flag would drop the character that ended the previous token, such as the
        // comma in 5,6.
        first = false;
        out.tokens.push_back(show(lex));
        if (lex.is(TOK_EOF)) break;
    }
    out.line = lex.line;
    std::fclose(f);
    return out;
}

using V = std::vector<std::string>;

// The expected numbers are positions in enum Keyword, so moving a keyword breaks these cases.
// VARIABLES stays a word because it is longer than the keyword it begins with, and va because two
// letters are too few.
TEST(NextToken, TokenClassesAndKeywords) {
    struct Case {
        const char* input;
        V want;
    } cases[] = {
        {"Var VARIABLE va VARIABLES", {"K30:Var", "K30:VARIABLE", "W:va", "W:VARIABLES", "EOF"}},
        {"VAL tex TES UNIT Function SEC SEQ STE STD st",
         {"K29:VAL", "K23:tex", "K22:TES", "K27:UNIT", "K6:Function", "K16:SEC", "K47:SEQ",
          "K20:STE", "K19:STD", "W:st", "EOF"}},
        {"CON COP INS IDE IDD _x1 a_b9", {"K2:CON", "K3:COP", "K9:INS", "K8:IDE", "K35:IDD",
                                          "W:_x1", "W:a_b9", "EOF"}},
        {"( ) , =", {"(", ")", ",", "=", "EOF"}},
        {"a|b", {"W:a", "W:b", "EOF"}},
        {"# a comment ( \" \n x # more\n", {"W:x", "EOF"}},
        {"\"\" \"a b\"\"c\"", {"S:", "S:a b", "S:c", "EOF"}},
        {"", {"EOF"}},
    };
    for (const auto& c : cases) EXPECT_EQ(lex_all(c.input).tokens, c.want) << c.input;
}

// The failing cases cover each form check in turn. -.x passes the sign check, since a dot may
// follow a sign, and fails for want of a digit after the dot. The last case shows that skipped
// line feeds are counted before the error is posted.
TEST(NextToken, NumberForms) {
    struct Case {
        const char* input;
        V want;
    } cases[] = {
        {"-.5 +12 7 .25 0.5", {"N1:-.5", "N0:+12", "N0:7", "N1:.25", "N1:0.5", "EOF"}},
        {"12E-7 1.5e+3 2e4 3.0E1", {"N2:12E-7", "N2:1.5e+3", "N2:2e4", "N2:3.0E1", "EOF"}},
        {"5,6)", {"N0:5", ",", "N0:6", ")", "EOF"}},
        {"-x", {"ERR:CONTROL ERROR-> LINE (1) -  INVALID CONSTANT"}},
        {"+ 5", {"ERR:CONTROL ERROR-> LINE (1) -  INVALID CONSTANT"}},
        {"12. ", {"ERR:CONTROL ERROR-> LINE (1) -  INVALID REAL NUMBER"}},
        {"-.x", {"ERR:CONTROL ERROR-> LINE (1) -  INVALID REAL NUMBER"}},
        {"12e ", {"ERR:CONTROL ERROR-> LINE (1) -  INVALID FLOATING POINT NUMBER"}},
        {"\n\n1.5Ex", {"ERR:CONTROL ERROR-> LINE (3) -  INVALID FLOATING POINT NUMBER"}},
    };
    for (const auto& c : cases) EXPECT_EQ(lex_all(c.input).tokens, c.want) << c.input;
}

TEST(NextToken, BadCharactersAndStrings) {
    EXPECT_EQ(lex_all("a\n@").tokens, (V{"W:a", "ERR:CONTROL ERROR-> LINE (2) -  INVALID CHARACTER"}));
    // A byte above 127 belongs to no class that starts a token.
    EXPECT_EQ(lex_all("\xe9").tokens, (V{"ERR:CONTROL ERROR-> LINE (1) -  INVALID CHARACTER"}));
    EXPECT_EQ(lex_all("\"open").tokens, (V{"ERR:CONTROL ERROR-> LINE (1) -  INVALID STRING"}));
    // A line feed inside a string is kept and not counted.
    const Lexed two = lex_all("\"one\ntwo\"\nx");
    EXPECT_EQ(two.tokens, (V{"S:one\ntwo", "W:x", "EOF"}));
    // Only the line feed after the closing quote counts, so 1 becomes 2.
    EXPECT_EQ(two.line, 2);
    // Carriage returns are white space.
    EXPECT_EQ(lex_all("a\r\nb\r\n").line, 3);
    // A string that spans lines of a file with DOS line ends holds a line
    // feed as in any other file; a carriage return of its own stays.
    EXPECT_EQ(lex_all("\"one\r\ntwo\"\r\nx").tokens, (V{"S:one\ntwo", "W:x", "EOF"}));
    // The second carriage return stands before the quote, so the character peeked at and put back
    // must still close the string.
    EXPECT_EQ(lex_all("\"a\rb\r\"").tokens, (V{"S:a\rb\r", "EOF"}));
}

TEST(NextToken, LengthLimits) {
    const std::string s249(249, 's'), s250(250, 's');
    EXPECT_EQ(lex_all("\"" + s249 + "\"").tokens, (V{"S:" + s249, "EOF"}));
    // Fails although the quote comes next, because the limit is tested as the 250th character is
    // stored.
    EXPECT_EQ(lex_all("\"" + s250 + "\"").tokens, (V{"ERR:CONTROL ERROR-> LINE (1) -  STRING TOO LONG"}));
    EXPECT_EQ(lex_all("\"" + s250 + "x").tokens, (V{"ERR:CONTROL ERROR-> LINE (1) -  STRING TOO LONG"}));
    // One letter and 249 digits make exactly 250 characters; the underscore added below is a word
    // character and makes 251.
    const std::string w250 = "w" + std::string(249, '9');
    EXPECT_EQ(lex_all(w250 + " x").tokens, (V{"W:" + w250, "W:x", "EOF"}));
    EXPECT_EQ(lex_all(w250 + "_ x").tokens, (V{"ERR:CONTROL ERROR-> LINE (1) -  STRING TOO LONG"}));
    // A number has the same limit as a word; it never runs past the buffer.
    const std::string n250(250, '7');
    EXPECT_EQ(lex_all(n250).tokens, (V{"N0:" + n250, "EOF"}));
    EXPECT_EQ(lex_all(std::string(5000, '7') + ".5e3").tokens,
              (V{"ERR:CONTROL ERROR-> LINE (1) -  STRING TOO LONG"}));
}

// The first call reads away all 300 letters and keeps the blank as look-ahead. The second call
// must go without the first flag, so that it carries on from there.
TEST(NextToken, LongWordIsDroppedWholeAfterTheError) {
    std::FILE* f = std::tmpfile();
    const std::string text = std::string(300, 'a') + " next";
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    CntlLex lex;
    lex.file = f;
    EXPECT_EQ(lex.next(true), -1);
    ASSERT_EQ(lex.next(), 0);
    EXPECT_EQ(show(lex), "W:next");
    std::fclose(f);
}

TEST(FindKeyword, PrefixRules) {
    EXPECT_EQ(find_keyword("var"), KW_VARIABLE);
    EXPECT_EQ(find_keyword("VALUE"), KW_VALUE);
    // Ten letters against the eight of ABSOLUTE: a word may shorten a keyword but not extend it.
    EXPECT_EQ(find_keyword("ABSOLUTELY"), -1);
    EXPECT_EQ(find_keyword("te"), -1);
    // The three keywords that begin with IS are told apart by their third letter.
    EXPECT_EQ(find_keyword("isa"), KW_ISADDRESS);
    EXPECT_EQ(find_keyword("ise"), KW_ISERIALNO);
    EXPECT_EQ(find_keyword("ISY"), KW_ISYSTEMNO);
    EXPECT_EQ(find_keyword("gver"), KW_GVERSION);
    EXPECT_EQ(find_keyword("ADV"), -1);
    // ICALDATE contains these letters, but a match must start at its first one.
    EXPECT_EQ(find_keyword("CAL"), -1);
    // Every keyword finds itself.
    for (int k = 0; k < KW_COUNT; ++k) EXPECT_EQ(find_keyword(cntl_keywords[k]), k) << cntl_keywords[k];
}

TEST(TokenToDouble, ConversionsAndMessages) {
    double d = 0;
    EXPECT_EQ(token_to_double(NUM_INTEGER, "-42", &d), 0);
    EXPECT_EQ(d, -42.0);
    EXPECT_EQ(token_to_double(NUM_REAL, ".5", &d), 0);
    EXPECT_EQ(d, 0.5);
    EXPECT_EQ(token_to_double(NUM_EXPONENT, "12E-3", &d), 0);
    // 0.012 has no exact binary form, so this allows for rounding; -42 and 0.5 are exact and are
    // compared with plain equality.
    EXPECT_DOUBLE_EQ(d, 0.012);
    EXPECT_EQ(token_to_double(NUM_REAL, "abc", &d), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> UNABLE TO CONVERT abc TO FLOATING POINT");
    EXPECT_EQ(token_to_double(NUM_INTEGER, "x1", &d), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> UNABLE TO CONVERT x1 TO INTEGER");
    // An integer beyond 32 bits is refused rather than wrapped.
    EXPECT_EQ(token_to_double(NUM_INTEGER, "4294967296", &d), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> UNABLE TO CONVERT 4294967296 TO INTEGER");
}

// Each offset is checked by cutting the token's length out of the source at that place. The first
// line takes 11 bytes with its carriage return and line feed, so TEST must be found at 13. The
// closing parenthesis gives 12345 a look-ahead character of its own.
TEST(TokenOffset, ExactByteOffsetsWithCarriageReturns) {
    std::FILE* f = std::tmpfile();
    const std::string text = "CONTROL (\r\n  TEST = abc (\r\n  x 12345)";
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    CntlLex lex;
    lex.file = f;
    std::vector<std::pair<std::string, int32_t>> seen;
    bool first = true;
    while (lex.next(first) == 0 && !lex.is(TOK_EOF)) {
        first = false;
        if (lex.is(TOK_WORD) || lex.is(TOK_NUMBER) || lex.is(TOK_KEYWORD)) {
            int32_t off = -1;
            // Must come before the next token is read, since the offset is derived from the
            // current file position.
            ASSERT_EQ(token_offset(lex.text, &off, f), 0);
            seen.emplace_back(lex.text, off);
        }
    }
    for (const auto& [tok, off] : seen)
        EXPECT_EQ(text.substr(static_cast<size_t>(off), tok.size()), tok) << tok;
    // The loop also ends on a lexer error, which would leave fewer than the five tokens CONTROL,
    // TEST, abc, x and 12345.
    EXPECT_EQ(seen.size(), 5u);
    std::fclose(f);
}

TEST(TokenOffset, FailingPositionAndNegativeOffset) {
    std::FILE* f = std::tmpfile();
    int32_t off = 7;
    // 0 - (3 + 1) gives -4, which is refused.
    EXPECT_EQ(token_offset("abc", &off, f), -1);  // position 0: before the file
    EXPECT_EQ(last_error(), "CONTROL ERROR-> ILLEGAL BYTE OFFSET FOR abc TOKEN");
    std::fclose(f);
    // A pipe has no position, so ftell fails.
    std::FILE* pipe = ::popen("echo abc", "r");
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(token_offset("abc", &off, pipe), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> OFFSET FAILS FOR abc TOKEN");
    ::pclose(pipe);
    // Neither failure may write the caller's offset.
    EXPECT_EQ(off, 7);
}

}  // namespace
