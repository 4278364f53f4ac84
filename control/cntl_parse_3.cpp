// STEP blocks, spectypes, limits and units.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cstring>

#include "control/cntl_parse.h"
#include "executive/os_env.h"
#include "executive/globals.h"
#include "executive/os_misc.h"

// The label is handled before raise_level(), so it belongs to the surrounding SECTION, while
// labels inside the step live one level deeper until the ")".
int16_t stepblk(Parse& p) {
    trace_monitor("stepblk()");
    if (!p.lex.is_keyword(KW_STEP)) return 0;
    if (adv(p) < 0) return -1;
    if (label2(p) < 0) return -1;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, "STEP BLOCK MISSING '('");
    raise_level();
    if (adv(p) < 0) return -1;
    if (stepsub(p) < 0) return -1;
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "STEP BLOCK MISSING ')'");
    pop_level();
    return adv(p);
}

// The optional NAME of a step, then its items.
int16_t stepsub(Parse& p) {
    trace_monitor("stepsub()");
    if (p.lex.is_keyword(KW_NAME)) {
        if (adv(p) < 0) return -1;
        if (!p.lex.is(TOK_STRING)) return parse_fail(p, "KEYWORD 'name' REQUIRES A STRING");
        // The token buffer is overwritten by the next read, so the step needs its own copy, made
        // before adv(). In the index pass the name is only checked.
        if (p.use == USE_STEP && p.step) {
            p.step->step_name = keep_copy(p.lex.text);
            if (!p.step->step_name) return -1;
        }
        if (adv(p) < 0) return -1;
    }
    // NAME is not among the items of morespe(), so a NAME after the first item ends the loop and
    // stepblk() reports a missing ")".
    for (;;) {
        const int16_t r = morespe(p);
        if (r < 0) return -1;
        if (r == 0) return 0;
    }
}

namespace {

// In the index pass the label is entered and the numbers are only checked. In step loading the
// label decides where they go: "ADV" into a new AdvSpec, the name of the running sequence into the
// step itself, and any other label nowhere, though its block must still be well formed.
int16_t spectype_block(Parse& p) {
    if (adv(p) < 0) return -1;
    SpecTarget target;
    if (p.use == USE_STEP) {
        if (!p.lex.is(TOK_EQUAL)) return parse_fail(p, "SPECTYPE BLOCK MISSING '='");
        if (adv(p) < 0) return -1;
        if (!p.lex.is(TOK_WORD)) return parse_fail(p, "SPECTYPE BLOCK MISSING LABEL");
        // Tested before the sequence name, so a sequence that is itself called ADV fills the
        // AdvSpec and not the step's own limits.
        if (p.step && std::strcmp(p.lex.text, "ADV") == 0) {
            auto* adv_spec = static_cast<AdvSpec*>(alloc_mem(sizeof(AdvSpec)));
            if (!adv_spec) return -1;
            *adv_spec = AdvSpec{};
            // Until it is registered the block belongs to this procedure and must be freed here.
            // After that a later parse error leaves it to the registered memory.
            if (cntl_add_mem(adv_spec) < 0) {
                free_mem(adv_spec);
                return -1;
            }
            p.step->adv = adv_spec;
            target = {adv_spec->tolerance, adv_spec->absolute, &adv_spec->units};
        } else if (p.step && g_run.sequence_name == p.lex.text) {
            target = {p.step->tolerance, p.step->absolute, &p.step->units};
        }
        if (adv(p) < 0) return -1;
    } else if (label1(p, KW_SPECTYPE, LABEL_ENTER, nullptr) < 0) {
        return -1;
    }
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, " SPECTYPE BLOCK MISSING '('");
    if (adv(p) < 0) return -1;
    if (speckey(p, target) < 0) return -1;
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "SPECTYPE BLOCK MISSING ')'");
    return adv(p);
}

// A list of `min` to `max` numbers separated by ",".
int16_t number_list(Parse& p, int min, int max, double* out) {
    // `i` counts the numbers already stored. With limits 3 and 4, "1, 2, 3" ends at the missing
    // comma with success, while "1, 2" fails with "EXPECTED A ','". A comma below the maximum must
    // be followed by a number.
    for (int i = 0;; ++i) {
        if (!p.lex.is(TOK_NUMBER)) return parse_fail(p, "EXPECTED A CONSTANT");
        // Converted before adv() replaces the token. `out` must have room for `max` values; places
        // for numbers not given are left as they were.
        if (out && token_to_double(p.lex.value, p.lex.text, &out[i]) < 0) return -1;
        if (adv(p) < 0) return -1;
        // After the last permitted number the list ends without looking for a comma, so a fifth
        // value leaves its "," current and the caller rejects it.
        if (i + 1 >= max) return 0;
        if (!p.lex.is(TOK_COMMA)) {
            if (i + 1 < min) return parse_fail(p, "EXPECTED A ','");
            return 0;
        }
        if (adv(p) < 0) return -1;
    }
}

}  // namespace

// One item of a STEP block: SPECTYPE, VARIABLE or TEXT.
int16_t morespe(Parse& p) {
    trace_monitor("morespe()");
    if (!p.lex.is(TOK_KEYWORD)) return 0;
    int16_t r;
    switch (p.lex.value) {
    case KW_SPECTYPE: r = spectype_block(p); break;
    case KW_VARIABLE: r = varsub(p); break;
    case KW_TEXT: r = textsub(p); break;
    default: return 0;
    }
    // The item procedures return 0 on success, which stepsub() would read as the end of the block.
    return r < 0 ? -1 : 1;
}

// [UNITS string] limits, or limits [UNITS string].
int16_t speckey(Parse& p, const SpecTarget& t) {
    // UNITS may stand before or after the limits but not in both places: after the first form a
    // second UNITS is left unread and fails the ")" check in spectype_block().
    trace_monitor("speckey()");
    if (p.lex.is_keyword(KW_UNITS)) {
        if (optunit(p, t) < 0) return -1;
        return tolorab(p, t);
    }
    if (tolorab(p, t) < 0) return -1;
    return optunit(p, t);
}

// At least one of the two limits is required. They may come in either order, each at most once,
// since the second is tried only for the other keyword.
int16_t tolorab(Parse& p, const SpecTarget& t) {
    trace_monitor("tolorab()");
    if (p.lex.is_keyword(KW_TOLERANCE)) {
        if (tolcon(p, t) < 0) return -1;
        return optabs(p, t);
    }
    if (p.lex.is_keyword(KW_ABSOLUTE)) {
        if (abscon(p, t) < 0) return -1;
        return opttol(p, t);
    }
    return parse_fail(p, "EXPECTED KEYWORD 'tolerance' OR 'absolute'");
}

// Returns 0 without reading when ABSOLUTE is absent, so a tolerance alone is complete.
int16_t optabs(Parse& p, const SpecTarget& t) {
    trace_monitor("optabs()");
    return p.lex.is_keyword(KW_ABSOLUTE) ? abscon(p, t) : 0;
}

int16_t opttol(Parse& p, const SpecTarget& t) {
    trace_monitor("opttol()");
    return p.lex.is_keyword(KW_TOLERANCE) ? tolcon(p, t) : 0;
}

// ABSOLUTE and two to four numbers.
int16_t abscon(Parse& p, const SpecTarget& t) {
    trace_monitor("abscon()");
    // Steps over the keyword, since number_list() expects the first number to be current.
    if (adv(p) < 0) return -1;
    return number_list(p, 2, 4, t.absolute);
}

// TOLERANCE and three or four numbers.
int16_t tolcon(Parse& p, const SpecTarget& t) {
    trace_monitor("tolcon()");
    if (adv(p) < 0) return -1;
    return number_list(p, 3, 4, t.tolerance);
}

int16_t optunit(Parse& p, const SpecTarget& t) {
    trace_monitor("optunit()");
    if (!p.lex.is_keyword(KW_UNITS)) return 0;
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_STRING)) return parse_fail(p, "KEYWORD 'unit' REQUIRES A STRING");
    // A null `units` means that the string is only checked, as in the index pass. Otherwise the
    // text is copied before the next token overwrites it.
    if (t.units) {
        *t.units = keep_copy(p.lex.text);
        if (!*t.units) return -1;
    }
    return adv(p);
}
