// The index pass and the STD, IDENTIFY, UUT and LEGAL blocks.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "control/cntl_parse.h"
#include "executive/os_env.h"
#include "executive/globals.h"
#include "executive/os_misc.h"

// Runs the whole grammar over the file once. The labels and the stored revision are reset first,
// so nothing from an earlier control file takes part in the duplicate checks. An error returns -1
// before cntl_set_file() is reached, and the file is not closed here.
int16_t begin(std::FILE* file) {
    trace_monitor("begin()");
    cntl_setup();
    init_labels();
    g_run.info[INFO_CONTROL_REVISION].clear();
    Parse p;
    p.use = USE_INDEX;
    p.lex.file = file;
    p.lex.line = 1;
    if (p.lex.next(true) < 0) return -1;
    if (!p.lex.is_keyword(KW_CONTROL)) return parse_fail(p, "CONTROL BLOCK NAME MISSING");
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, "CONTROL BLOCK MISSING '('");
    if (adv(p) < 0) return -1;
    if (consub(p) < 0) return -1;
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "CONTROL BLOCK MISSING ')'");
    // The level is 0 here, so this empties the label table of the TEST and SEQUENCE names and the
    // level stays 0. The indexes hold their own copies of those labels.
    pop_level();
    if (adv(p) < 0) return -1;
    // Nothing may follow the ")" of the CONTROL block, so a second block after it is an error.
    if (!p.lex.is(TOK_EOF)) return parse_fail(p, "EXPECTED EOF");
    // Done last, so that the file becomes current only once it has been verified to its end.
    cntl_set_file(file);
    return 0;
}

// The blocks are optional but their order is fixed: STD, IDENTIFY, LEGAL, then the SEQUENCE
// blocks, then the TEST blocks. A block out of order is left unread; a SEQUENCE after a TEST, for
// example, ends both loops and begin() then posts "CONTROL BLOCK MISSING ')'".
int16_t consub(Parse& p) {
    trace_monitor("consub()");
    if (stdblk(p) < 0 || idblk(p) < 0 || legblk(p) < 0) return -1;
    while (p.lex.is_keyword(KW_SEQUENCE))
        if (seqblk(p) < 0) return -1;
    while (p.lex.is_keyword(KW_TEST))
        if (testblk(p) < 0) return -1;
    return 0;
}

// Within the block VERSION and its string are required and nothing else is accepted. The string is
// checked for its token class only and is not stored.
int16_t stdblk(Parse& p) {
    trace_monitor("stdblk()");
    if (!p.lex.is_keyword(KW_STD)) return 0;
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, " STD BLOCK MISSING '('");
    if (adv(p) < 0) return -1;
    if (!p.lex.is_keyword(KW_VERSION)) return parse_fail(p, "STD BLOCK MISSING KEYWORD 'version'");
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_STRING)) return parse_fail(p, "STD BLOCK MISSING DESCRIPTION STRING");
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "STD BLOCK MISSING ')'");
    return adv(p);
}

// The IDENTIFY items may come in any order and may repeat, but the UUT block must be last: an item
// after it meets the check for ")" and fails.
int16_t idblk(Parse& p) {
    trace_monitor("idblk()");
    if (!p.lex.is_keyword(KW_IDENTIFY)) return 0;
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, "IDENTIFY BLOCK MISSING '('");
    if (adv(p) < 0) return -1;
    // idopt() returns 1 for each item read and 0 at the first token that is not one, which is then
    // offered to uutblk().
    for (;;) {
        const int16_t r = idopt(p);
        if (r < 0) return -1;
        if (r == 0) break;
    }
    if (uutblk(p) < 0) return -1;
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "IDENTIFY BLOCK MISSING ')'");
    return adv(p);
}

int16_t idopt(Parse& p) {
    trace_monitor("idopt()");
    if (!p.lex.is(TOK_KEYWORD)) return 0;
    // The message is picked while the keyword is still current, because reading the next token
    // overwrites it.
    const char* message;
    switch (p.lex.value) {
    case KW_NAME: message = "ID BLOCK KEYWORD 'name' EXPECTS A STRING"; break;
    case KW_AUTHOR: message = "ID BLOCK KEYWORD 'author' EXPECTS A STRING"; break;
    case KW_FUNCTIONALITY: message = "ID BLOCK KEYWORD 'function' EXPECTS A STRING"; break;
    case KW_VERSION: message = "ID BLOCK KEYWORD 'version' EXPECTS A STRING"; break;
    case KW_DATE: message = "ID BLOCK KEYWORD 'date' EXPECTS A STRING"; break;
    case KW_TIME: message = "ID BLOCK KEYWORD 'time' EXPECTS A STRING"; break;
    // Another keyword, such as UUT, is not an error here; it stays current for the caller.
    default: return 0;
    }
    // Remembered before the next read, which replaces p.lex.value.
    const bool version = p.lex.value == KW_VERSION;
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_STRING)) return parse_fail(p, message);
    if (version) {
        // The revision must be taken from the string before the next token overwrites p.lex.text.
        // A version string without a revision number fails the whole pass, and a repeated VERSION
        // replaces the earlier revision.
        const auto revision = get_revision(p.lex.text);
        if (!revision) return parse_fail(p, "REVISION NUMBER NOT FOUND");
        g_run.info[INFO_CONTROL_REVISION] = *revision;
    }
    if (adv(p) < 0) return -1;
    return 1;
}

// Reached only from within the IDENTIFY block. An empty "( )" is accepted, since the first
// uutkey() call then returns 0.
int16_t uutblk(Parse& p) {
    trace_monitor("uutblk()");
    if (!p.lex.is_keyword(KW_UUT)) return 0;
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, "UUT BLOCK MISSING '('");
    if (adv(p) < 0) return -1;
    for (;;) {
        const int16_t r = uutkey(p);
        if (r < 0) return -1;
        if (r == 0) break;
    }
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "UUT BLOCK MISSING ')'");
    return adv(p);
}

int16_t uutkey(Parse& p) {
    trace_monitor("uutkey()");
    if (!p.lex.is(TOK_KEYWORD)) return 0;
    const char* message;
    switch (p.lex.value) {
    case KW_MODEL: message = "UUT BLOCK KEYWORD 'model' EXPECTS A STRING"; break;
    // This VERSION is only checked for a string; unlike the one in idopt() it does not touch
    // INFO_CONTROL_REVISION.
    case KW_VERSION: message = "UUT BLOCK KEYWORD 'version' EXPECTS A STRING"; break;
    case KW_DESIGN: message = "UUT BLOCK KEYWORD 'design' EXPECTS A STRING"; break;
    case KW_OPTIONS: message = "UUT BLOCK KEYWORD 'options' EXPECTS A STRING"; break;
    case KW_LEVEL: message = "UUT BLOCK KEYWORD 'level' EXPECTS A STRING"; break;
    case KW_SERIALNO: message = "UUT BLOCK KEYWORD 'serialno' EXPECTS A STRING"; break;
    case KW_INSTRUMENTATION: message = "UUT BLOCK KEYWORD 'instrument' EXPECTS A STRING"; break;
    default: return 0;
    }
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_STRING)) return parse_fail(p, message);
    if (adv(p) < 0) return -1;
    return 1;
}

// The items may repeat and come in any order. An unknown keyword ends the loop and is reported as
// a missing ")".
int16_t legblk(Parse& p) {
    trace_monitor("legblk()");
    if (!p.lex.is_keyword(KW_LEGAL)) return 0;
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, "LEGAL BLOCK EXPECTED '('");
    if (adv(p) < 0) return -1;
    for (;;) {
        const int16_t r = legkey(p);
        if (r < 0) return -1;
        if (r == 0) break;
    }
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "LEGAL BLOCK EXPECTED ')'");
    return adv(p);
}

// Returns 1 after a keyword and its string, and 0 with the token untouched otherwise, which is how
// legblk() knows when to stop. The strings are verified but not kept.
int16_t legkey(Parse& p) {
    trace_monitor("legkey()");
    if (!p.lex.is(TOK_KEYWORD)) return 0;
    const char* message;
    switch (p.lex.value) {
    case KW_COPYRIGHT: message = "LEGAL BLOCK KEYWORD 'copyright' EXPECTS A STRING"; break;
    case KW_TRADEMARKS: message = "LEGAL BLOCK KEYWORD 'trademark' EXPECTS A STRING"; break;
    case KW_NOTE: message = "LEGAL BLOCK KEYWORD 'note' EXPECTS A STRING"; break;
    default: return 0;
    }
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_STRING)) return parse_fail(p, message);
    if (adv(p) < 0) return -1;
    return 1;
}
