// Line errors, block skipping, the label table and the TEST and SEQUENCE
// indexes of the control-file language.
#pragma once

#include <cstdint>
#include <cstdio>

#include "control/cntl_lex.h"

// The current token and the lexer's arguments, kept together.
struct CntlLex {
    int16_t cls = TOK_EOF;
    int16_t value = 0;
    char text[TOKEN_BUF] = {};
    int32_t line = 1;  // a generated control file runs past 32767 lines
    std::FILE* file = nullptr;

    int16_t next(bool first = false) { return next_token(&cls, &value, text, &line, file, first); }
    bool is(int16_t c) const { return cls == c; }
    bool is_keyword(int16_t kw) const { return cls == TOK_KEYWORD && value == kw; }
};

// Posts "CONTROL ERROR-> LINE (<line>) -  <message>"; nothing when `message` is null.
void line_error(int32_t line, const char* message);

// Reads on from the current token (normally the "(" of a block) up to the
// ")" that closes the block, which becomes the current token. 0, or -1 at a
// lexer error or after posting "MISSING RIGHT PARENTHESIS" at the end of file.
int16_t skip_block(CntlLex& lex);

// Walks from the current token (examined first) to the first keyword `keyword`
// outside nested blocks: 0 with it as the current token; -1 without a message
// when the block's ")" or the end of the file comes first, or at a lexer error.
int16_t find_in_block(CntlLex& lex, int16_t keyword);

// The label table. Labels are kept as a stack in a string area; each entry
// records the level at which it was entered and the kind of block it names.
constexpr int LABEL_ENTRIES = 300;
constexpr int LABEL_AREA = 3000;

struct LabelEntry {
    char* text;
    int16_t level;
    int16_t next;  // next entry in the same hash chain, -1 ends it
    int16_t kind;  // keyword index of the block (0 for VARIABLE)
};

struct LabelTable {
    char area[LABEL_AREA];
    char* free;
    LabelEntry entries[LABEL_ENTRIES];
    int16_t count;
    int16_t heads[LABEL_ENTRIES];
    int16_t level;
};

const LabelTable& label_table();
int16_t label_hash(const char* text);
void init_labels();
// 0, or -1 after posting (duplicate at this level and kind, table full).
int16_t add_label(const char* text, int16_t kind, int32_t line);
// Index of the most recent entry with exactly this text, or -1.
int16_t find_label(const char* text);
// Removes the current level's labels and lowers the level (not below 0).
void pop_level();
// Raises the level at the "(" of a TEST, SECTION or STEP block.
void raise_level();
int16_t label_level();

// A list of TEST or SEQUENCE labels with the byte offsets of their label
// tokens, in file order.
struct IndexNode {
    char* label;
    int32_t offset;
    IndexNode* next;
};

struct ControlIndex {
    IndexNode* head = nullptr;
    IndexNode* tail = nullptr;
};

// Appends a copy of `label`; a label already in the list posts
// "CONTROL ERROR-> DUPLICATE TEST LABELS". 0 or -1.
int16_t add_index(ControlIndex* list, const char* label, int32_t offset);
void free_index(ControlIndex* list);

// The two indexes built by the index pass.
extern ControlIndex g_test_index;
extern ControlIndex g_seq_index;
