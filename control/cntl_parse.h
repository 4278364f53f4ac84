// The recursive-descent grammar of the control file, shared by the index
// pass, the lookups and step loading.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "control/cntl_interface.h"
#include "control/cntl_misc.h"

// What a parse is for.
enum ParseUse : int16_t {
    USE_INDEX = 0,   // the whole file: verify, enter labels, build the indexes
    USE_LOOKUP = 1,  // one VARIABLE, TEXT or TABLE block by label
    USE_STEP = 2,    // one STEP block into a StepRecord
};

struct Parse {
    CntlLex lex;
    ParseUse use = USE_INDEX;
    std::string_view want;  // wanted label of a lookup
    bool matched = false;   // a lookup found its block
    // What a lookup fills.
    VariableRecord* var = nullptr;
    TextList* texts = nullptr;
    int16_t text_count = 0;
    double* number = nullptr;
    int32_t number_offset = -1;
    // What step loading fills.
    StepRecord* step = nullptr;
};

// Posts the message with the current line; returns -1.
inline int16_t parse_fail(Parse& p, const char* message) {
    line_error(p.lex.line, message);
    return -1;
}
// Reads the next token; -1 at a lexer error.
inline int16_t adv(Parse& p) { return p.lex.next(); }

// Label kind of VARIABLE blocks (other blocks use their keyword index).
constexpr int16_t KIND_VARIABLE = 0;

// How label1 treats the label after "=".
enum LabelUse : int16_t {
    LABEL_ENTER = 0,    // enter it in the label table
    LABEL_INDEX = 1,    // enter it and append it to an index with its offset
    LABEL_COMPARE = 2,  // compare it with the wanted label
    LABEL_ENTRY = 3,    // a function name of a sequence entry: nothing
};

// The index pass over an open control file; on success the file becomes the
// current control file. 0 or -1.
int16_t begin(std::FILE* file);

// Rule procedures. Each starts at the current token; one whose keyword is not
// there returns 0 without reading (the item procedures return 1 when they
// read an item). -1 after posting the error.
int16_t consub(Parse& p);
int16_t stdblk(Parse& p);
int16_t idblk(Parse& p);
int16_t idopt(Parse& p);
int16_t uutblk(Parse& p);
int16_t uutkey(Parse& p);
int16_t legblk(Parse& p);
int16_t legkey(Parse& p);
int16_t seqblk(Parse& p);
int16_t seq_content(Parse& p);
int16_t testblk(Parse& p);
int16_t testopt(Parse& p);
int16_t secblk(Parse& p);
int16_t secsub(Parse& p);
int16_t stepblk(Parse& p);
int16_t stepsub(Parse& p);
int16_t morespe(Parse& p);
int16_t varsub(Parse& p);
int16_t valkey(Parse& p);
int16_t textsub(Parse& p);
int16_t tabsub(Parse& p);
int16_t optnum(Parse& p);
int16_t label1(Parse& p, int16_t kind, LabelUse use, ControlIndex* index);
int16_t label2(Parse& p);

// Where the numbers and units of a spectype go (all null: only parsed).
struct SpecTarget {
    double* tolerance = nullptr;
    double* absolute = nullptr;
    const char** units = nullptr;
};
int16_t speckey(Parse& p, const SpecTarget& t);
int16_t tolorab(Parse& p, const SpecTarget& t);
int16_t optabs(Parse& p, const SpecTarget& t);
int16_t opttol(Parse& p, const SpecTarget& t);
int16_t abscon(Parse& p, const SpecTarget& t);
int16_t tolcon(Parse& p, const SpecTarget& t);
int16_t optunit(Parse& p, const SpecTarget& t);

// Step loading: the current token is a STEP keyword; reads the block into
// p.step and leaves the token after its ")" current.
int16_t load_step(Parse& p);

// A copy of `text` registered for cntl_free, or null.
const char* keep_copy(const char* text);

// Positions the parse at the first item of the scope (see reset_fp).
int16_t reset_fp(Parse& p, int16_t scope);
// Makes `file` the current control file (closing a different previous one).
void cntl_set_file(std::FILE* file);
