// Line errors, block skipping, the label table and the two indexes.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "control/cntl_misc.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/os_err.h"
#include "executive/os_misc.h"

ControlIndex g_test_index;
ControlIndex g_seq_index;

// A null message posts nothing. Text beyond the buffer is cut off by snprintf.
void line_error(int32_t line, const char* message) {
    if (!message) return;
    char buf[128];
    std::snprintf(buf, sizeof buf, "CONTROL ERROR-> LINE (%d) -  %s", line, message);
    post_error(buf);
}

// Expects the opening parenthesis to have been read already and stops on the one that closes it.
// In a ( b ) c ) the inner pair takes depth to 1 and back to 0, and the last parenthesis returns
// 0.
int16_t skip_block(CntlLex& lex) {
    int depth = 0;
    for (;;) {
        if (lex.next() < 0) return -1;
        if (lex.is(TOK_RPAREN)) {
            if (depth <= 0) return 0;
            --depth;
        } else if (lex.is(TOK_LPAREN)) {
            ++depth;
        } else if (lex.is(TOK_EOF)) {
            post_error("CONTROL ERROR-> MISSING RIGHT PARENTHESIS");
            return -1;
        }
    }
}

// Looks at the current token before reading on, so the lexer must already stand inside the block,
// and a repeated call without a step forward finds the same keyword again. Keywords in nested
// parentheses are passed over. On -1 the closing parenthesis or end of file stays current; a
// missing keyword posts no message, while a lexer error does.
int16_t find_in_block(CntlLex& lex, int16_t keyword) {
    int depth = 0;
    for (;;) {
        if (lex.is(TOK_KEYWORD) && lex.value == keyword && depth <= 0) return 0;
        if (lex.is(TOK_RPAREN)) {
            if (depth <= 0) return -1;
            --depth;
        } else if (lex.is(TOK_LPAREN)) {
            ++depth;
        } else if (lex.is(TOK_EOF)) {
            return -1;
        }
        if (lex.next() < 0) return -1;
    }
}

// ---------------------------------------------------------------------------
// The label table.

namespace {
LabelTable g_labels = [] {
    LabelTable t{};
    t.free = t.area;
    // Zero is a valid entry index, so -1 marks an empty chain.
    for (auto& h : t.heads) h = -1;
    return t;
}();
}  // namespace

const LabelTable& label_table() { return g_labels; }

// The weight falls with the position, so order matters: AB gives 65*57 + 66*56 = 7401 and BA gives
// 7402. The signed cast gives the same hash whether char is signed or not. The sum can be
// negative, and abs brings the remainder into 0 to LABEL_ENTRIES - 1.
int16_t label_hash(const char* text) {
    int32_t sum = 0;
    for (int32_t pos = 0; text[pos]; ++pos)
        sum += static_cast<int32_t>(static_cast<signed char>(text[pos])) * (57 - pos);
    return static_cast<int16_t>(std::abs(sum % LABEL_ENTRIES));
}

void init_labels() {
    std::memset(g_labels.area, 0, sizeof g_labels.area);
    g_labels.free = g_labels.area;
    g_labels.count = 0;
    for (auto& h : g_labels.heads) h = -1;
    g_labels.level = 0;
}

// Chains run from newest to oldest, so a label of an inner level hides the same text further out.
int16_t find_label(const char* text) {
    for (int16_t i = g_labels.heads[label_hash(text)]; i >= 0; i = g_labels.entries[i].next)
        if (std::strcmp(g_labels.entries[i].text, text) == 0) return i;
    return -1;
}

// All checks come before the first write, so a refused label leaves the table as it was. The same
// text may be added again at a deeper level.
int16_t add_label(const char* text, int16_t kind, int32_t line) {
    if (g_labels.level < 0) {
        post_error("CONTROL ERROR-> STRING AT AN INVALID LEVEL");
        return -1;
    }
    const int16_t found = find_label(text);
    if (found >= 0 && g_labels.entries[found].level == g_labels.level &&
        g_labels.entries[found].kind == kind) {
        line_error(line, "DUPLICATE LABEL");
        return -1;
    }
    const size_t len = std::strlen(text);
    const size_t left = static_cast<size_t>(g_labels.area + LABEL_AREA - g_labels.free);
    if (left < len + 1) {
        post_error("CONTROL ERROR-> STRING TABLE IS FULL");
        return -1;
    }
    if (g_labels.count >= LABEL_ENTRIES) {
        post_error("CONTROL ERROR-> SYMBOL TABLE IS FULL");
        return -1;
    }
    std::memcpy(g_labels.free, text, len + 1);
    const int16_t hash = label_hash(text);
    LabelEntry& e = g_labels.entries[g_labels.count];
    e.text = g_labels.free;
    e.level = g_labels.level;
    e.kind = kind;
    // Linking at the head keeps the newest entry first, which pop_level relies on.
    e.next = g_labels.heads[hash];
    g_labels.heads[hash] = g_labels.count;
    g_labels.free += len + 1;
    ++g_labels.count;
    return 0;
}

// Removes the current level's labels in reverse order of adding, so each one is the head of its
// chain and the last text in the area. At level 0 the labels go but the level stays 0.
void pop_level() {
    while (g_labels.count > 0 && g_labels.entries[g_labels.count - 1].level == g_labels.level) {
        LabelEntry& e = g_labels.entries[g_labels.count - 1];
        const size_t len = std::strlen(e.text);
        // The hash needs the text, so this must precede the clearing.
        g_labels.heads[label_hash(e.text)] = e.next;
        std::memset(e.text, 0, len + 1);
        g_labels.free = e.text;
        e = LabelEntry{};
        --g_labels.count;
    }
    if (g_labels.level > 0) --g_labels.level;
}

// Labels added from here on belong to the new level until pop_level removes them.
void raise_level() { ++g_labels.level; }

int16_t label_level() { return g_labels.level; }

// ---------------------------------------------------------------------------
// The TEST and SEQUENCE indexes.

int16_t add_index(ControlIndex* list, const char* label, int32_t offset) {
    for (IndexNode* n = list->head; n; n = n->next) {
        if (std::strcmp(n->label, label) == 0) {
            post_error("CONTROL ERROR-> DUPLICATE TEST LABELS");
            return -1;
        }
    }
    auto* node = static_cast<IndexNode*>(alloc_mem(sizeof(IndexNode)));
    if (!node) return -1;
    const size_t len = std::strlen(label);
    // The list keeps its own copy, so the caller may reuse its buffer.
    node->label = static_cast<char*>(alloc_mem(len + 1));
    if (!node->label) {
        // The node is not linked yet, so the list stays unchanged.
        free_mem(node);
        return -1;
    }
    std::memcpy(node->label, label, len + 1);
    node->offset = offset;
    node->next = nullptr;
    // Appending keeps the order in which the labels were added.
    if (list->tail) list->tail->next = node;
    else list->head = node;
    list->tail = node;
    return 0;
}

void free_index(ControlIndex* list) {
    for (IndexNode* n = list->head; n;) {
        // Read before the node is freed.
        IndexNode* next = n->next;
        free_mem(n->label);
        free_mem(n);
        n = next;
    }
    // Leaves an empty list that can be filled or freed again.
    list->head = list->tail = nullptr;
}
