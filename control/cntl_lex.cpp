// Control-file lexer.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "control/cntl_lex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "control/cntl_misc.h"
#include "executive/os_err.h"

// An entry's position is the token value handed out, so the order must match enum Keyword. The
// first three letters of each keyword also differ from those of all others, so a three-letter form
// such as VAR can name only one; a new entry that shared them would lose its short form to the
// earlier one.
const char* const cntl_keywords[KW_COUNT] = {
    "ABSOLUTE",  "AUTHOR",    "CONTROL",    "COPYRIGHT", "DATE",     "DESIGN",
    "FUNCTIONALITY", "HEADER", "IDENTIFY",  "INSTRUMENTATION", "LEGAL", "LEVEL",
    "MODEL",     "NAME",      "NOTE",       "OPTIONS",   "SECTION",  "SERIALNO",
    "SPECTYPE",  "STD",       "STEP",       "TABLE",     "TEST",     "TEXT",
    "TIME",      "TOLERANCE", "TRADEMARKS", "UNITS",     "UUT",      "VALUE",
    "VARIABLE",  "VERSION",   "CEDAT",      "IADDRESS",  "ICALDATE", "IDDRIVER",
    "IDUEDATE",  "IIDNO",     "IMODELOPTION", "INAME",   "IPATH",    "ISERIALNO",
    "ITYPEID",   "IUNIT",     "IVERSION",   "GVERSION",  "ISYSTEMNO", "SEQUENCE",
    "ISADDRESS",
};

namespace {

// The one character of look-ahead, shared by every file.
int g_look = EOF;

// Character classes.
enum : unsigned char { C_OTHER, C_SPACE, C_LETTER, C_DIGIT, C_SIGN, C_DOT };

// Maps each byte value to its class. Bytes not set below stay zero, which is C_OTHER; next_token
// then tells quotes, parentheses and the like apart by value.
struct Classes {
    unsigned char of[256];
    constexpr Classes() : of() {
        for (int c = 'a'; c <= 'z'; ++c) of[c] = C_LETTER;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = C_LETTER;
        of[static_cast<unsigned char>('_')] = C_LETTER;
        for (int c = '0'; c <= '9'; ++c) of[c] = C_DIGIT;
        of[static_cast<unsigned char>('+')] = C_SIGN;
        of[static_cast<unsigned char>('-')] = C_SIGN;
        of[static_cast<unsigned char>('.')] = C_DOT;
        // The bar counts as white space, so a|b reads as two words.
        for (char c : {' ', '\t', '\r', '\n', '\v', '\f', '|'}) of[static_cast<unsigned char>(c)] = C_SPACE;
    }
};
constexpr Classes kClass;

// EOF gets C_OTHER, so loops that run while a digit or word character is at hand also stop at the
// end of the file.
inline unsigned char cls_of(int c) { return c == EOF ? static_cast<unsigned char>(C_OTHER) : kClass.of[c & 0xff]; }
inline bool is_digit(int c) { return cls_of(c) == C_DIGIT; }
inline bool is_word_char(int c) {
    const unsigned char k = cls_of(c);
    return k == C_LETTER || k == C_DIGIT;
}

// Takes no stream lock, so two threads must not read the same file at once.
inline int get(std::FILE* f) { return getc_unlocked(f); }

// Keywords grouped by their first letter, in table order, with their
// lengths, for find_keyword.
struct KeywordGroups {
    // The 27th entry closes the run of Z, so a run goes from first[letter] up to, but not
    // including, first[letter + 1]; equal bounds mean that no keyword has that letter. C has first
    // 2 and D has first 5, and order[2] to order[4] hold 2, 3 and 32.
    int16_t first[27];  // start of each letter's run in `order`
    int16_t order[KW_COUNT];
    uint8_t length[KW_COUNT];
    KeywordGroups() : first(), order(), length() {
        int n = 0;
        for (int letter = 0; letter < 26; ++letter) {
            first[letter] = static_cast<int16_t>(n);
            for (int k = 0; k < KW_COUNT; ++k)
                if (cntl_keywords[k][0] == 'A' + letter) order[n++] = static_cast<int16_t>(k);
        }
        first[26] = static_cast<int16_t>(n);
        for (int k = 0; k < KW_COUNT; ++k) length[k] = static_cast<uint8_t>(std::strlen(cntl_keywords[k]));
    }
};
const KeywordGroups g_groups;

constexpr size_t kLongestKeyword = 15;  // INSTRUMENTATION

}  // namespace

int16_t find_keyword(std::string_view word) {
    // The upper limit also keeps the copy below within up.
    if (word.size() < 3 || word.size() > kLongestKeyword) return -1;
    char up[kLongestKeyword];
    for (size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        up[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // A word may begin with an underscore, which would index outside first.
    if (up[0] < 'A' || up[0] > 'Z') return -1;
    const int letter = up[0] - 'A';
    for (int i = g_groups.first[letter]; i < g_groups.first[letter + 1]; ++i) {
        const int16_t k = g_groups.order[i];
        // A keyword shorter than the word cannot start with it, and skipping it keeps kw[j] inside
        // the keyword.
        if (g_groups.length[k] < word.size()) continue;
        const char* kw = cntl_keywords[k];
        // The grouping has already matched the first letter.
        size_t j = 1;
        while (j < word.size() && kw[j] == up[j]) ++j;
        if (j == word.size()) return k;
    }
    return -1;
}

// The class of the first character after blanks and comments picks the branch, and the character
// behind the token stays in g_look for the next call. Text is written for words, numbers and
// strings only; after punctuation or a plain end of file the buffer still holds the previous
// token's text.
int16_t next_token(int16_t* cls, int16_t* value, char* text, int32_t* line, std::FILE* file,
                   bool first) {
    if (first) g_look = get(file);
    int c = g_look;
    for (;;) {
        if (c == EOF) {
            g_look = EOF;
            *cls = TOK_EOF;
            *value = 0;
            return 0;
        }
        if (cls_of(c) == C_SPACE) {
            // A line feed is counted when it is skipped, not when it is read ahead, so an error in
            // the last token of a line still names that line.
            if (c == '\n') ++*line;
            c = get(file);
            continue;
        }
        if (c == '#') {
            // Stops on the line feed without passing it, so that the branch above counts it.
            do c = get(file);
            while (c != '\n' && c != EOF);
            continue;
        }
        break;
    }

    const unsigned char k = cls_of(c);
    if (k == C_LETTER) {
        int n = 0;
        while (is_word_char(c)) {
            // Tested before storing: 250 characters pass and the 251st fails. The rest of the word
            // is read away so that its tail does not come back as a new word.
            if (n == TOKEN_MAX) {
                while (is_word_char(c)) c = get(file);
                g_look = c;
                text[0] = '\0';
                line_error(*line, "STRING TOO LONG");
                return -1;
            }
            text[n++] = static_cast<char>(c);
            c = get(file);
        }
        text[n] = '\0';
        g_look = c;
        const int16_t kw = find_keyword(std::string_view(text, static_cast<size_t>(n)));
        *cls = kw >= 0 ? TOK_KEYWORD : TOK_WORD;
        *value = kw;
        return 0;
    }

    if (k == C_DIGIT || k == C_SIGN || k == C_DOT) {
        int n = 0;
        bool too_long = false;
        // Drops what exceeds the limit but lets the scan go on, so an overlong number is read to
        // its end before the error is given.
        auto store = [&](int ch) {
            if (n < TOKEN_MAX) text[n++] = static_cast<char>(ch);
            else too_long = true;
        };
        // c is captured by reference, so the character that broke the number becomes the
        // look-ahead and begins the next token: after the error for -x comes the word x.
        auto fail = [&](const char* message) -> int16_t {
            text[n] = '\0';
            g_look = c;
            line_error(*line, message);
            return -1;
        };
        int16_t kind = NUM_INTEGER;
        // A leading dot is left for the fraction branch, which then finds c unchanged.
        if (k != C_DOT) {
            store(c);
            c = get(file);
            if (k == C_SIGN && !is_digit(c) && c != '.') return fail("INVALID CONSTANT");
        }
        while (is_digit(c)) {
            store(c);
            c = get(file);
        }
        if (c == '.') {
            kind = NUM_REAL;
            store(c);
            c = get(file);
            // A dot needs a digit after it, though none before it: .5 passes and 12. fails.
            if (!is_digit(c)) return fail("INVALID REAL NUMBER");
            while (is_digit(c)) {
                store(c);
                c = get(file);
            }
        }
        if (c == 'e' || c == 'E') {
            kind = NUM_EXPONENT;
            store(c);
            c = get(file);
            if (!is_digit(c) && c != '+' && c != '-') return fail("INVALID FLOATING POINT NUMBER");
            store(c);
            c = get(file);
            while (is_digit(c)) {
                store(c);
                c = get(file);
            }
        }
        // Tested last, so a malformed number reports its form even when it is also too long.
        if (too_long) return fail("STRING TOO LONG");
        text[n] = '\0';
        g_look = c;
        *cls = TOK_NUMBER;
        *value = kind;
        return 0;
    }

    if (c == '"') {
        int n = 0;
        for (;;) {
            c = get(file);
            if (c == EOF) {
                text[n] = '\0';
                g_look = EOF;
                *cls = TOK_EOF;
                *value = 0;
                line_error(*line, "INVALID STRING");
                return -1;
            }
            if (c == '"') break;
            if (c == '\r') {
                // A DOS line end inside a string is read as the line feed
                // alone, as in a file with plain line feeds.
                const int after = get(file);
                // This is only a peek. The character goes back so that the next pass reads it, be
                // it a line feed, the closing quote or plain text.
                if (after != EOF) std::ungetc(after, file);
                if (after == '\n') continue;
            }
            text[n++] = static_cast<char>(c);
            // Tested after storing, so the 250th character fails even if the closing quote
            // follows, and 249 is the longest string. The terminator goes to index 250, inside
            // TOKEN_BUF.
            if (n == TOKEN_MAX) {
                text[n] = '\0';
                g_look = get(file);
                *cls = TOK_STRING;
                *value = 0;
                line_error(*line, "STRING TOO LONG");
                return -1;
            }
        }
        text[n] = '\0';
        g_look = get(file);
        *cls = TOK_STRING;
        *value = 0;
        return 0;
    }

    int16_t single = -1;
    switch (c) {
    case '(': single = TOK_LPAREN; break;
    case ')': single = TOK_RPAREN; break;
    case ',': single = TOK_COMMA; break;
    case '=': single = TOK_EQUAL; break;
    default: break;
    }
    // Read on before the character is judged, so an invalid one is not met again by the next call.
    g_look = get(file);
    if (single < 0) {
        line_error(*line, "INVALID CHARACTER");
        return -1;
    }
    *cls = single;
    *value = 0;
    return 0;
}

// The kind chosen by next_token selects the conversion. The result is written only on success.
int16_t token_to_double(int16_t kind, const char* text, double* result) {
    char* end = nullptr;
    if (kind == NUM_REAL || kind == NUM_EXPONENT) {
        errno = 0;
        const double d = std::strtod(text, &end);
        if (end == text) {
            post_error(std::string("CONTROL ERROR-> UNABLE TO CONVERT ") + text + " TO FLOATING POINT");
            return -1;
        }
        *result = d;
        return 0;
    }
    // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        post_error(std::string("CONTROL ERROR-> UNABLE TO CONVERT ") + text + " TO INTEGER");
        return -1;
    }
    *result = static_cast<double>(v);
    return 0;
}

int16_t token_offset(const char* text, int32_t* offset, std::FILE* file) {
    const long pos = std::ftell(file);
    if (pos < 0) {
        post_error(std::string("CONTROL ERROR-> OFFSET FAILS FOR ") + text + " TOKEN");
        return -1;
    }
    // The position is one past the look-ahead, hence the extra 1: after CONTROL and a blank it is
    // 8, and 8 - (7 + 1) gives 0. This needs a text that equals its bytes in the file, and a call
    // before the next token is read.
    const long off = pos - static_cast<long>(std::strlen(text) + 1);
    if (off < 0 || off > INT32_MAX) {
        post_error(std::string("CONTROL ERROR-> ILLEGAL BYTE OFFSET FOR ") + text + " TOKEN");
        return -1;
    }
    *offset = static_cast<int32_t>(off);
    return 0;
}
