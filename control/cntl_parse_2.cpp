// TEST blocks, their items and SECTION blocks.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "control/cntl_parse.h"
#include "executive/os_env.h"

// The TEST label is entered before the level is raised, so it stays at the outer level and can
// clash with other tests. Labels inside the block go one level deeper and are removed at its ")",
// so two tests may use the same names inside.
int16_t testblk(Parse& p) {
    trace_monitor("testblk()");
    if (!p.lex.is_keyword(KW_TEST)) return 0;
    if (adv(p) < 0) return -1;
    if (label1(p, KW_TEST, LABEL_INDEX, &g_test_index) < 0) return -1;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, " TEST BLOCK EXPECTED '('");
    raise_level();
    if (adv(p) < 0) return -1;
    // HEADER is tried once, before the items, so it is accepted only as the first thing in the
    // block.
    if (testopt(p) < 0) return -1;
    for (;;) {
        const int16_t r = secblk(p);
        if (r < 0) return -1;
        if (r == 0) break;
    }
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "TEST BLOCK EXPECTED ')'");
    // Errors return without this pop; begin() puts the level back with init_labels() on its next
    // run.
    pop_level();
    return adv(p);
}

int16_t testopt(Parse& p) {
    trace_monitor("testopt()");
    if (!p.lex.is_keyword(KW_HEADER)) return 0;
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_STRING)) return parse_fail(p, "KEYWORD 'header' REQUIRES A STRING");
    return adv(p);
}

namespace {

// Works like testblk() one level deeper: in the index pass the section name belongs to the TEST's
// level 1 and its items to level 2.
int16_t section_block(Parse& p) {
    if (adv(p) < 0) return -1;
    if (label1(p, KW_SECTION, LABEL_ENTER, nullptr) < 0) return -1;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, " SECTION BLOCK MISSING '('");
    raise_level();
    if (adv(p) < 0) return -1;
    for (;;) {
        const int16_t r = secsub(p);
        if (r < 0) return -1;
        if (r == 0) break;
    }
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "SECTION BLOCK MISSING ')'");
    pop_level();
    return adv(p);
}

// Runs an item procedure: 1 when it read the item, -1 on error.
int16_t item(int16_t result) { return result < 0 ? -1 : 1; }

}  // namespace

// One item of a TEST block: SECTION, VARIABLE, TEXT or TABLE.
int16_t secblk(Parse& p) {
    trace_monitor("secblk()");
    if (!p.lex.is(TOK_KEYWORD)) return 0;
    // The block procedures return 0 on success, which the loop in testblk() would take for the end
    // of the items, so item() turns it into 1. STEP is not accepted directly in a TEST.
    switch (p.lex.value) {
    case KW_SECTION: return item(section_block(p));
    case KW_VARIABLE: return item(varsub(p));
    case KW_TEXT: return item(textsub(p));
    case KW_TABLE: return item(tabsub(p));
    default: return 0;
    }
}

// One item of a SECTION block: STEP, TEXT or VARIABLE.
int16_t secsub(Parse& p) {
    trace_monitor("secsub()");
    if (!p.lex.is(TOK_KEYWORD)) return 0;
    // TABLE is missing here: in a SECTION it ends the item loop and gives "SECTION BLOCK MISSING
    // ')'".
    switch (p.lex.value) {
    case KW_STEP: return item(stepblk(p));
    case KW_TEXT: return item(textsub(p));
    case KW_VARIABLE: return item(varsub(p));
    default: return 0;
    }
}
