// VARIABLE, TEXT and TABLE blocks.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "control/cntl_parse.h"
#include "executive/os_env.h"
#include "executive/os_misc.h"

namespace {

// Most strings a TEXT lookup hands out.
constexpr int kMaxTexts = 100;

// True only in a lookup whose label has matched, so the index pass and step loading run the same
// block procedures without storing anything.
bool storing(const Parse& p) { return p.use == USE_LOOKUP && p.matched; }

// The label after "=": compared in a lookup, entered otherwise. In a lookup
// `*skip` tells that the block is not the wanted one.
int16_t block_label(Parse& p, int16_t kind, bool* skip) {
    *skip = false;
    // A label that differs is not an error in a lookup: the caller gets 0 with `*skip` set and can
    // go on to the next block.
    if (p.use == USE_LOOKUP) {
        if (label1(p, kind, LABEL_COMPARE, nullptr) < 0) return -1;
        *skip = !p.matched;
        return 0;
    }
    return label1(p, kind, LABEL_ENTER, nullptr);
}

}  // namespace

// Shared by the index pass, step loading and lookups. For a block that is not the wanted one it
// returns 0 right after the label, with the block's contents unread.
int16_t varsub(Parse& p) {
    trace_monitor("varsub()");
    if (!p.lex.is_keyword(KW_VARIABLE)) return 0;
    if (adv(p) < 0) return -1;
    bool skip;
    if (block_label(p, KIND_VARIABLE, &skip) < 0) return -1;
    if (skip) return 0;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, "VARIABLE BLOCK MISSING '('");
    if (adv(p) < 0) return -1;
    if (valkey(p) < 0) return -1;
    if (storing(p)) return 0;  // a lookup ends after the value
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "VARIABLE BLOCK MISSING ')'");
    return adv(p);
}

// VALUE number [UNITS string], or UNITS string VALUE number.
int16_t valkey(Parse& p) {
    trace_monitor("valkey()");
    // Both helpers use the current token, so they must be called before the adv() that moves past
    // it. Outside a matched lookup they do nothing and return 0.
    auto value = [&]() -> int16_t {
        if (storing(p) && p.var) return token_to_double(p.lex.value, p.lex.text, &p.var->value);
        return 0;
    };
    auto units = [&]() -> int16_t {
        if (storing(p) && p.var) {
            p.var->units = keep_copy(p.lex.text);
            if (!p.var->units) return -1;
        }
        return 0;
    };
    if (p.lex.is_keyword(KW_VALUE)) {
        if (adv(p) < 0) return -1;
        if (!p.lex.is(TOK_NUMBER)) return parse_fail(p, "KEYWORD 'value' REQUIRES A CONSTANT");
        // The order in the condition matters: value() converts the number first, and adv() then
        // replaces it.
        if (value() < 0 || adv(p) < 0) return -1;
        // UNITS is optional in this form; when it is absent p.var->units keeps what it held
        // before.
        if (p.lex.is_keyword(KW_UNITS)) {
            if (adv(p) < 0) return -1;
            if (!p.lex.is(TOK_STRING)) return parse_fail(p, "EXPECTED A STRING");
            if (units() < 0 || adv(p) < 0) return -1;
        }
        return 0;
    }
    if (p.lex.is_keyword(KW_UNITS)) {
        if (adv(p) < 0) return -1;
        if (!p.lex.is(TOK_STRING)) return parse_fail(p, "KEYWORD 'unit' REQUIRES A STRING");
        if (units() < 0 || adv(p) < 0) return -1;
        // Once UNITS comes first, VALUE is no longer optional, since a variable without a number
        // is not accepted.
        if (!p.lex.is_keyword(KW_VALUE)) return parse_fail(p, "EXPECTED KEYWORD 'value' AFTER 'unit'");
        if (adv(p) < 0) return -1;
        if (!p.lex.is(TOK_NUMBER)) return parse_fail(p, "KEYWORD 'value' REQUIRES A NUMBER");
        if (value() < 0) return -1;
        return adv(p);
    }
    return parse_fail(p, "EXPECTED KEYWORD 'value'");
}

// A TEXT block needs at least one string, and the strings follow each other without commas. A
// matched lookup returns them as a null-terminated list and stops at the token after the last
// string.
int16_t textsub(Parse& p) {
    trace_monitor("textsub()");
    if (!p.lex.is_keyword(KW_TEXT)) return 0;
    if (adv(p) < 0) return -1;
    bool skip;
    if (block_label(p, KW_TEXT, &skip) < 0) return -1;
    if (skip) return 0;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, "EXPECTED A '('");
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_STRING)) return parse_fail(p, "EXPECTED A STRING");
    // The number of strings is known only at the end of the run, so the copies are gathered here
    // before a list of the right size is allocated.
    const char* kept[kMaxTexts];
    int16_t count = 0;
    while (p.lex.is(TOK_STRING)) {
        // Strings beyond the first 100 are still read but not kept.
        if (storing(p) && count < kMaxTexts) {
            kept[count] = keep_copy(p.lex.text);
            // The earlier copies are already registered for cntl_free, so there is nothing to
            // release here.
            if (!kept[count]) return -1;
            ++count;
        }
        if (adv(p) < 0) return -1;
    }
    if (storing(p)) {
        // One more pointer than strings, for the closing null: three strings take four pointers.
        auto* list = static_cast<const char**>(alloc_mem(sizeof(const char*) * (count + 1u)));
        if (!list) return -1;
        // The list is owned here until it is registered, so a failure to register has to free it.
        if (cntl_add_mem(list) < 0) {
            free_mem(list);
            return -1;
        }
        for (int16_t i = 0; i < count; ++i) list[i] = kept[i];
        list[count] = nullptr;
        if (p.texts) *p.texts = list;
        // The count leaves out the closing null.
        p.text_count = count;
        return 0;
    }
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "EXPECTED A ')'");
    return adv(p);
}

// The index pass checks every number of the table, while a matched lookup takes only the first one
// and its offset in the file.
int16_t tabsub(Parse& p) {
    trace_monitor("tabsub()");
    if (!p.lex.is_keyword(KW_TABLE)) return 0;
    if (adv(p) < 0) return -1;
    bool skip;
    if (block_label(p, KW_TABLE, &skip) < 0) return -1;
    if (skip) return 0;
    if (!p.lex.is(TOK_LPAREN)) return parse_fail(p, "TABLE BLOCK EXPECTED '('");
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_NUMBER)) return parse_fail(p, "EXPECTED A CONSTANT");
    if (storing(p)) {
        if (p.number && token_to_double(p.lex.value, p.lex.text, p.number) < 0) return -1;
        // Called while the number is still the current token; reading on would change both the
        // text and the file position.
        return token_offset(p.lex.text, &p.number_offset, p.lex.file);
    }
    if (adv(p) < 0) return -1;
    if (optnum(p) < 0) return -1;
    if (!p.lex.is(TOK_RPAREN)) return parse_fail(p, "TABLE BLOCK EXPECTED ')'");
    return adv(p);
}

// The "," number tail of a table.
int16_t optnum(Parse& p) {
    trace_monitor("optnum()");
    // The first number was read by tabsub(), so each round takes one "," and one number: for "1,
    // 2, 3" the loop runs twice. A trailing comma fails, and a number without a comma ends the
    // loop and fails the ")" check.
    while (p.lex.is(TOK_COMMA)) {
        if (adv(p) < 0) return -1;
        if (!p.lex.is(TOK_NUMBER)) return parse_fail(p, "EXPECTED A CONSTANT");
        if (adv(p) < 0) return -1;
    }
    return 0;
}
