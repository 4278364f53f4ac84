// Labels of blocks and steps, and step loading.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "control/cntl_parse.h"
#include "executive/os_env.h"
#include "executive/os_misc.h"

int16_t label1(Parse& p, int16_t kind, LabelUse use, ControlIndex* index) {
    trace_monitor("label1()");
    if (!p.lex.is(TOK_EQUAL)) return parse_fail(p, "EXPECTED A '='");
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_WORD)) return parse_fail(p, "EXPECTED A LABEL");
    switch (use) {
    case LABEL_INDEX: {
        int32_t offset;
        if (token_offset(p.lex.text, &offset, p.lex.file) < 0) return -1;
        if (add_index(index, p.lex.text, offset) < 0) return -1;
        if (add_label(p.lex.text, kind, p.lex.line) < 0) return -1;
        break;
    }
    case LABEL_ENTER:
        if (add_label(p.lex.text, kind, p.lex.line) < 0) return -1;
        break;
    case LABEL_COMPARE:
        p.matched = p.want == p.lex.text;
        break;
    case LABEL_ENTRY:
        break;
    }
    return adv(p);
}

int16_t label2(Parse& p) {
    trace_monitor("label2()");
    if (!p.lex.is(TOK_EQUAL)) return parse_fail(p, "EXPECTED A '='");
    if (adv(p) < 0) return -1;
    if (!p.lex.is(TOK_NUMBER) || p.lex.value != NUM_INTEGER)
        return parse_fail(p, "EXPECTED AN INTEGER LABEL");
    if (p.use == USE_STEP) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(p.lex.text, &end, 10);
        if (end == p.lex.text || *end || errno == ERANGE || n < INT16_MIN || n > INT16_MAX)
            return parse_fail(p, "EXPECTED AN INTEGER LABEL");
        if (p.step) p.step->step_number = static_cast<int16_t>(n);
    } else if (add_label(p.lex.text, KW_STEP, p.lex.line) < 0) {
        return -1;
    }
    return adv(p);
}

int16_t load_step(Parse& p) {
    // Labels of the step's own blocks are checked at the step's level only.
    init_labels();
    p.use = USE_STEP;
    return stepblk(p);
}

const char* keep_copy(const char* text) {
    char* copy = get_name(text);
    if (!copy) return nullptr;
    if (cntl_add_mem(copy) < 0) {
        free_mem(copy);
        return nullptr;
    }
    return copy;
}
