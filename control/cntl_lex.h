// The control-file lexer: tokens, the keyword table, number conversion and
// token offsets. The instrument inventory is written in the same tokens.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

// Class of a token.
enum TokenClass : int16_t {
    TOK_EOF = -1,
    TOK_KEYWORD = 0,  // value: index in the keyword table
    TOK_WORD = 1,     // value: -1
    TOK_NUMBER = 2,   // value: NUM_INTEGER, NUM_REAL or NUM_EXPONENT
    TOK_COMMA = 3,
    TOK_LPAREN = 4,
    TOK_RPAREN = 5,
    TOK_EQUAL = 6,
    TOK_STRING = 7,
};

// Subtype (token value) of a number token.
enum NumberKind : int16_t { NUM_INTEGER = 0, NUM_REAL = 1, NUM_EXPONENT = 2 };

// Keyword indexes, in the table's fixed order.
enum Keyword : int16_t {
    KW_ABSOLUTE, KW_AUTHOR, KW_CONTROL, KW_COPYRIGHT, KW_DATE, KW_DESIGN,
    KW_FUNCTIONALITY, KW_HEADER, KW_IDENTIFY, KW_INSTRUMENTATION, KW_LEGAL,
    KW_LEVEL, KW_MODEL, KW_NAME, KW_NOTE, KW_OPTIONS, KW_SECTION, KW_SERIALNO,
    KW_SPECTYPE, KW_STD, KW_STEP, KW_TABLE, KW_TEST, KW_TEXT, KW_TIME,
    KW_TOLERANCE, KW_TRADEMARKS, KW_UNITS, KW_UUT, KW_VALUE, KW_VARIABLE,
    KW_VERSION, KW_CEDAT, KW_IADDRESS, KW_ICALDATE, KW_IDDRIVER, KW_IDUEDATE,
    KW_IIDNO, KW_IMODELOPTION, KW_INAME, KW_IPATH, KW_ISERIALNO, KW_ITYPEID,
    KW_IUNIT, KW_IVERSION, KW_GVERSION, KW_ISYSTEMNO, KW_SEQUENCE, KW_ISADDRESS,
    KW_COUNT
};

// The keyword table of the control-file language (index = token value).
extern const char* const cntl_keywords[KW_COUNT];

// Longest word or number the lexer keeps; a string holds one character less.
constexpr int TOKEN_MAX = 250;
// Size of the caller's text buffer: TOKEN_MAX characters and the terminator,
// plus one spare.
constexpr int TOKEN_BUF = TOKEN_MAX + 2;

// Reads the next token of `file`. `text` must hold TOKEN_BUF characters.
// With `first` set the look-ahead is discarded and a fresh character read
// (after every seek). Returns 0, or -1 after posting the error with the line.
// The one character of look-ahead is shared by every file read with it, so
// only one file can be tokenised at a time.
int16_t next_token(int16_t* cls, int16_t* value, char* text, int32_t* line, std::FILE* file,
                   bool first);

// Keyword index of `word` (any case, any prefix of three or more letters), or -1.
int16_t find_keyword(std::string_view word);

// Converts a number token of subtype `kind`. 0, or -1 after posting.
int16_t token_to_double(int16_t kind, const char* text, double* result);

// Byte offset of the first character of the token just read (`text`), from
// the file's position after the look-ahead. 0, or -1 after posting.
int16_t token_offset(const char* text, int32_t* offset, std::FILE* file);
