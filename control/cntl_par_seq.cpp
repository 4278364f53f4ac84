// SEQUENCE blocks.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "control/cntl_parse.h"
#include "executive/os_env.h"

int16_t seqblk(Parse& p) {
    trace_monitor("seqblk()");
    if (!p.lex.is_keyword(KW_SEQUENCE)) return 0;
    if (adv(p) < 0) return -1;
    // A sequence shares its labels with the TEST blocks.
    if (label1(p, KW_TEST, LABEL_INDEX, &g_seq_index) < 0) return -1;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, " SEQ BLOCK MISSING '('");
    if (adv(p) < 0) return -1;
    if (seq_content(p) < 0) return -1;
    return adv(p);
}

// The entries "test-name = function-name" separated by ","; ends at the ")".
int16_t seq_content(Parse& p) {
    trace_monitor("seq_content()");
    for (;;) {
        if (!p.lex.is(TOK_WORD)) return parse_fail(p, "SEQ BLOCK EXPECTED A TESTNAME");
        if (adv(p) < 0) return -1;
        if (label1(p, 0, LABEL_ENTRY, nullptr) < 0) return -1;
        if (p.lex.is(TOK_RPAREN)) return 0;
        if (!p.lex.is(TOK_COMMA)) return parse_fail(p, "SEQ BLOCK EXPECTED ')' OR ','");
        if (adv(p) < 0) return -1;
    }
}
