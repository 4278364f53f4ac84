// The control-file access interface.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "control/cntl_interface.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "control/cntl_parse.h"
#include "executive/os_env.h"
#include "datalog/datalog.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "executive/os_misc.h"
#include "platform/brk.h"
#include "platform/dos_path.h"

namespace {

std::FILE* g_file = nullptr;       // the current control file
IndexNode* g_test = nullptr;       // the current test
int32_t g_section = -1;            // SECTION keyword of the current section
int32_t g_step = -1;               // STEP keyword of the current step
int32_t g_next = -1;               // STEP keyword of the step that follows it
int32_t g_table = -1;              // the last table number read
bool g_from_file = true;           // device types come from the dutlist file

struct MemNode {
    void* block;
    MemNode* next;
};
MemNode* g_memory = nullptr;       // blocks handed out since the last cntl_free

// What the file on disk was when it was indexed.
struct Stamp {
    bool valid = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime = {};
};
Stamp g_stamp;

Stamp stamp_of(const std::string& dos_path) {
    struct stat st;
    Stamp s;
    if (::stat(plat::host_path(dos_path).c_str(), &st) != 0) return s;
    s.valid = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    return s;
}

TextList g_sequences = nullptr;    // last list of get_proc
TextList g_test_names = nullptr;   // last lists of get_test
TextList g_functions = nullptr;

void post(const std::string& text) { post_error(text); }

std::string control_name() { return g_run.dut_name + ".CON"; }

void post_not_opened() { post("CONTROL ERROR-> CONTROL FILE '" + control_name() + "' NOT OPENED"); }

bool same_upper(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return *a == *b;
}

// Seeks to `offset` and starts counting lines afresh.
int16_t start_at(Parse& p, int32_t offset) {
    p.lex.file = g_file;
    p.lex.line = 1;
    if (seek_to(g_file, offset) < 0) return -1;
    return 0;
}

// Reads "KEYWORD = label (" and the first item after a seek to a SECTION or
// STEP keyword. False when the file no longer holds that block there.
bool reread_block_head(Parse& p, int16_t keyword, int16_t label_class) {
    if (p.lex.next(true) < 0 || !p.lex.is_keyword(keyword)) return false;
    if (adv(p) < 0 || !p.lex.is(TOK_EQUAL)) return false;
    if (adv(p) < 0 || !p.lex.is(label_class)) return false;
    if (adv(p) < 0 || !p.lex.is(TOK_LPAREN)) return false;
    return adv(p) == 0;
}

// Offset of the current token, or -1 after posting.
int32_t offset_here(Parse& p) {
    int32_t offset;
    if (token_offset(p.lex.text, &offset, p.lex.file) < 0) return -1;
    return offset;
}

// Loads the step at the current STEP keyword into `step` and records the
// step that directly follows it.
StepRecord* load_and_link(Parse& p, StepRecord* step) {
    p.step = step;
    if (load_step(p) < 0) return nullptr;
    if (p.lex.is_keyword(KW_STEP)) {
        const int32_t next = offset_here(p);
        if (next < 0) return nullptr;
        g_next = next;
    }
    return step;
}

StepRecord* firststep(std::string_view label, StepRecord* step, bool log) {
    trace_monitor("firststep()");
    g_section = g_step = g_next = -1;
    if (step) *step = StepRecord{};
    Parse p;
    p.use = USE_LOOKUP;
    if (reset_fp(p, SCOPE_TEST) < 0) return nullptr;
    // The section becomes current only once its label has matched.
    int32_t section = -1;
    for (;;) {
        if (find_in_block(p.lex, KW_SECTION) < 0) {
            post("CONTROL ERROR-> CAN NOT FIND SECTION BLOCK");
            return nullptr;
        }
        section = offset_here(p);
        if (section < 0) return nullptr;
        if (adv(p) < 0) return nullptr;
        p.want = label;
        if (label1(p, KW_SECTION, LABEL_COMPARE, nullptr) < 0) return nullptr;
        if (p.matched) break;
        if (skip_block(p.lex) < 0 || adv(p) < 0) return nullptr;
    }
    if (!p.lex.is(TOK_LPAREN)) {
        parse_fail(p, " SECTION BLOCK MISSING '('");
        return nullptr;
    }
    g_section = section;
    if (adv(p) < 0) return nullptr;
    if (find_in_block(p.lex, KW_STEP) < 0) {
        post("CONTROL ERROR-> CAN NOT FIND STEP BLOCK");
        return nullptr;
    }
    g_step = offset_here(p);
    if (g_step < 0) return nullptr;
    StepRecord scratch;
    if (!load_and_link(p, step ? step : &scratch)) return nullptr;
    if (log && log_section(label) < 0) return nullptr;
    return step;
}

int16_t begin_test(std::string_view label) {
    if (!g_file) {
        post("CONTROL ERROR-> CONTROL FILE '" + control_name() + "' NOT FOUND");
        return -1;
    }
    IndexNode* node = g_test_index.head;
    while (node && label != node->label) node = node->next;
    if (!node) {
        post("CONTROL ERROR-> TEST '" + std::string(label) + "' NOT FOUND");
        return -1;
    }
    // The section, step and table positions stay: a procedure may consult a
    // utility block between its steps and then walk on.
    g_test = node;
    return 0;
}

}  // namespace

void cntl_duts_from_file(bool from_file) { g_from_file = from_file; }

std::FILE* cntl_file() { return g_file; }

void cntl_set_file(std::FILE* file) {
    if (g_file && g_file != file) {
        plat::CriticalGuard guard;
        std::fclose(g_file);
    }
    g_file = file;
}

int16_t seek_to(std::FILE* file, int32_t offset) {
    // Dropping the read buffer first makes every lookup read what the file
    // holds now, not what an earlier lookup left in the buffer.
    if (!file || offset < 0 || std::fflush(file) != 0 || std::fseek(file, offset, SEEK_SET) != 0) {
        show_message("FILE I/O ERROR");
        return -1;
    }
    return 0;
}

void init_cntlfile() {
    trace_monitor("init_cntlfile()");
    g_stamp = Stamp{};
    if (g_file) {
        plat::CriticalGuard guard;
        std::fclose(g_file);
    }
    g_file = nullptr;
}

void cntl_setup() {
    trace_monitor("cntl_setup()");
    free_index(&g_test_index);
    free_index(&g_seq_index);
    g_test = nullptr;
    g_section = g_step = g_next = g_table = -1;
}

int16_t open_cntlfile() {
    trace_monitor("open_cntlfile()");
    cntl_setup();
    const std::string name = control_name();
    std::string path;
    std::FILE* file = open_search(name, g_run.dut_name.c_str(), "control\\", &path, "rb");
    if (!file) {
        if (!g_from_file) return 0;
        post("CONTROL ERROR-> UNABLE TO OPEN CONTROL FILE '" + path + "'");
        return -1;
    }
    g_run.info[INFO_CONTROL_PATH] = path;
    show_message(Lines{"CHECKING CONTROL FILE  - PLEASE WAIT", path});
    const Stamp stamp = stamp_of(path);
    if (begin(file) == 0) {
        g_stamp = stamp;
        clear_message();
        return 0;
    }
    cntl_setup();
    {
        plat::CriticalGuard guard;
        std::fclose(file);
    }
    clear_message();
    return -1;
}

bool cntl_file_changed() {
    if (!g_file || !g_stamp.valid) return false;
    const Stamp now = stamp_of(g_run.info[INFO_CONTROL_PATH]);
    return !now.valid || now.dev != g_stamp.dev || now.ino != g_stamp.ino || now.size != g_stamp.size ||
           now.mtime.tv_sec != g_stamp.mtime.tv_sec || now.mtime.tv_nsec != g_stamp.mtime.tv_nsec;
}

int16_t cntl_refresh() {
    if (!cntl_file_changed()) return 0;
    return open_cntlfile();
}

int16_t CntlBegin(std::string_view label) {
    trace_monitor("CntlBegin");
    if (begin_test(label) < 0) return -1;
    return log_test_block(label) < 0 ? -1 : 0;
}

int16_t CntlUtil(std::string_view label) {
    trace_monitor("CntlUtil");
    return begin_test(label);
}

int16_t reset_fp(Parse& p, int16_t scope) {
    trace_monitor("reset_fp()");
    if (!g_file) {
        post_not_opened();
        return -1;
    }
    if (!g_test) {
        post("CONTROL ERROR-> ROUTINE CntlBegin() MUST BE CALLED");
        return -1;
    }
    switch (scope) {
    case SCOPE_TEST: {
        const std::string lost = std::string("CONTROL ERROR-> ") + g_test->label + " TEST OFFSET NOT FOUND";
        if (start_at(p, g_test->offset) < 0) {
            post(lost);
            return -1;
        }
        if (p.lex.next(true) < 0) return -1;
        if (!p.lex.is(TOK_WORD) || std::strcmp(p.lex.text, g_test->label) != 0) {
            post(lost);
            return -1;
        }
        if (adv(p) < 0) return -1;
        if (!p.lex.is(TOK_LPAREN)) {
            post(lost);
            return -1;
        }
        return adv(p);
    }
    case SCOPE_SECTION:
        if (g_section < 0) {
            post("CONTROL ERROR-> NO CURRENT SECTION BLOCK");
            return -1;
        }
        if (start_at(p, g_section) < 0 || !reread_block_head(p, KW_SECTION, TOK_WORD)) {
            post("CONTROL ERROR-> SECTION OFFSET NOT FOUND");
            return -1;
        }
        return 0;
    case SCOPE_STEP:
        if (g_step < 0) {
            post("CONTROL ERROR-> NO CURRENT STEP BLOCK");
            return -1;
        }
        if (start_at(p, g_step) < 0 || !reread_block_head(p, KW_STEP, TOK_NUMBER)) {
            post("CONTROL ERROR-> STEP OFFSET NOT FOUND");
            return -1;
        }
        return 0;
    default:
        post("CONTROL ERROR-> INVALID VARIABLE TYPE PASSED");
        return -1;
    }
}

int16_t CntlVar(std::string_view label, VariableRecord* record, int16_t scope) {
    trace_monitor("CntlVar()");
    VariableRecord scratch;
    if (!record) record = &scratch;
    *record = VariableRecord{};
    Parse p;
    p.use = USE_LOOKUP;
    p.want = label;
    p.var = record;
    if (reset_fp(p, scope) < 0) return -1;
    while (find_in_block(p.lex, KW_VARIABLE) == 0) {
        if (varsub(p) < 0) return -1;
        if (p.matched) return 0;
    }
    post("CONTROL ERROR-> CntlVar VARIABLE '" + std::string(label) + "' NOT FOUND");
    return -1;
}

int16_t get_text(std::string_view label, TextList* list, int16_t scope, const char* caller) {
    trace_monitor("get_text()");
    Parse p;
    p.use = USE_LOOKUP;
    p.want = label;
    p.texts = list;
    if (reset_fp(p, scope) < 0) return -1;
    while (find_in_block(p.lex, KW_TEXT) == 0) {
        if (textsub(p) < 0) return -1;
        if (p.matched) return p.text_count;
    }
    post("CONTROL ERROR-> TEXT BLOCK " + std::string(label) + " NOT FOUND, " + caller + "() FAILED");
    return -1;
}

int16_t CntlText(std::string_view label, const char** text, int16_t scope) {
    trace_monitor("CntlText()");
    TextList list = nullptr;
    if (get_text(label, &list, scope, "CntlText") < 0) return -1;
    if (text) *text = list[0];
    return 0;
}

int16_t CntlMText(std::string_view label, TextList* list, int16_t scope) {
    trace_monitor("CntlMText()");
    TextList got = nullptr;
    const int16_t n = get_text(label, &got, scope, "CntlMText");
    if (n >= 0 && list) *list = got;
    return n;
}

double* CntlTabFirst(std::string_view label, double* number) {
    trace_monitor("CntlTabFirst()");
    double scratch;
    Parse p;
    p.use = USE_LOOKUP;
    p.want = label;
    p.number = number ? number : &scratch;
    if (reset_fp(p, SCOPE_TEST) < 0) return nullptr;
    while (find_in_block(p.lex, KW_TABLE) == 0) {
        if (tabsub(p) < 0) return nullptr;
        if (p.matched) {
            g_table = p.number_offset;
            return number;
        }
    }
    post("CONTROL ERROR-> TABLE '" + std::string(label) + "' NOT FOUND");
    return nullptr;
}

double* CntlTabNext(double* number) {
    trace_monitor("CntlTabNext()");
    if (!g_file) {
        post_not_opened();
        return nullptr;
    }
    if (g_table < 0) {
        post("CONTROL ERROR-> ROUTINE CntlTabFirst() MUST BE CALLED");
        return nullptr;
    }
    Parse p;
    if (start_at(p, g_table) < 0 || p.lex.next(true) < 0 || !p.lex.is(TOK_NUMBER)) {
        post("CONTROL ERROR-> TABLE OFFSET NOT FOUND");
        return nullptr;
    }
    if (adv(p) < 0) return nullptr;
    if (p.lex.is(TOK_RPAREN)) return nullptr;  // the table is exhausted
    if (!p.lex.is(TOK_COMMA)) {
        parse_fail(p, "TABLE BLOCK EXPECTED ')'");
        return nullptr;
    }
    if (adv(p) < 0) return nullptr;
    if (!p.lex.is(TOK_NUMBER)) {
        parse_fail(p, "EXPECTED A CONSTANT");
        return nullptr;
    }
    double value;
    if (token_to_double(p.lex.value, p.lex.text, &value) < 0) return nullptr;
    const int32_t offset = offset_here(p);
    if (offset < 0) return nullptr;
    g_table = offset;
    if (number) *number = value;
    return number;
}

StepRecord* CntlFirstStep(std::string_view label, StepRecord* step) {
    trace_monitor("CntlFirstStep()");
    return firststep(label, step, true);
}

StepRecord* CntlFirstUtil(std::string_view label, StepRecord* step) {
    trace_monitor("CntlFirstUtil()");
    return firststep(label, step, false);
}

StepRecord* CntlNextStep(StepRecord* step) {
    trace_monitor("CntlNextStep()");
    if (step) *step = StepRecord{};
    if (!g_file) {
        post_not_opened();
        return nullptr;
    }
    if (g_next < 0) {
        post("CONTROL ERROR-> NO MORE STEP");
        return nullptr;
    }
    Parse p;
    if (start_at(p, g_next) < 0) {
        post("CONTROL ERROR-> TEST OFFSET NOT FOUND");
        g_next = -1;
        return nullptr;
    }
    g_step = g_next;
    g_next = -1;
    if (p.lex.next(true) < 0) return nullptr;
    if (!p.lex.is_keyword(KW_STEP)) {
        g_step = -1;
        post("CONTROL ERROR-> STEP OFFSET NOT FOUND");
        return nullptr;
    }
    StepRecord scratch;
    if (!load_and_link(p, step ? step : &scratch)) return nullptr;
    return step;
}

int16_t cntl_add_mem(void* block) {
    trace_monitor("cntl_add_mem()");
    if (!block) {
        post("CONTROL ERROR-> ILLEGAL MEMORY ADDRESS IS ALLOCATED");
        return -1;
    }
    auto* node = static_cast<MemNode*>(alloc_mem(sizeof(MemNode)));
    if (!node) return -1;
    node->block = block;
    node->next = g_memory;
    g_memory = node;
    return 0;
}

void cntl_free() {
    trace_monitor("cntl_free()");
    plat::CriticalGuard guard;
    while (g_memory) {
        MemNode* next = g_memory->next;
        free_mem(g_memory->block);
        free_mem(g_memory);
        g_memory = next;
    }
}

char* get_name(const char* text) {
    trace_monitor("get_name()");
    if (!text) text = "";
    const size_t len = std::strlen(text);
    auto* copy = static_cast<char*>(alloc_mem(len + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, len + 1);
    return copy;
}

void init_memory(TextList list) {
    trace_monitor("init_memory()");
    if (!list) return;
    for (TextList s = list; *s; ++s) free_mem(const_cast<char*>(*s));
    free_mem(const_cast<char**>(list));
}

namespace {

// A null-ended list of `count` entries, all null; or null.
TextList new_list(int count) {
    auto* list = static_cast<const char**>(alloc_mem(sizeof(const char*) * (count + 1u)));
    if (list)
        for (int i = 0; i <= count; ++i) list[i] = nullptr;
    return list;
}

}  // namespace

int16_t get_proc(TextList* names) {
    trace_monitor("get_proc()");
    if (!g_seq_index.head) {
        post("CONTROL ERROR-> NO SEQUENCE SECTION");
        return -1;
    }
    init_memory(g_sequences);
    g_sequences = nullptr;
    int count = 0;
    for (IndexNode* n = g_seq_index.head; n; n = n->next) {
        make_upper(n->label);
        ++count;
    }
    TextList list = new_list(count);
    if (!list) return -1;
    int i = 0;
    for (IndexNode* n = g_seq_index.head; n; n = n->next, ++i) {
        list[i] = get_name(n->label);
        if (!list[i]) {
            init_memory(list);
            return -1;
        }
    }
    g_sequences = list;
    if (names) *names = list;
    return static_cast<int16_t>(count);
}

int16_t get_test(std::string_view sequence, TextList* tests, TextList* functions) {
    trace_monitor("get_test()");
    init_memory(g_test_names);
    init_memory(g_functions);
    g_test_names = g_functions = nullptr;
    const std::string seq(sequence);
    IndexNode* node = g_file ? g_seq_index.head : nullptr;
    while (node && seq != node->label) node = node->next;
    if (!node) {
        post("CONTROL ERROR-> SEQ " + seq + " NOT FOUND");
        return -1;
    }
    const std::string lost = "CONTROL ERROR-> SEQ " + seq + " OFFSET NOT FOUND";
    Parse p;
    // Seeks to the label and reads it and the "(".
    auto head = [&]() -> int16_t {
        if (start_at(p, node->offset) < 0) {
            post(lost);
            return -1;
        }
        if (p.lex.next(true) < 0) return -1;
        if (!p.lex.is(TOK_WORD) || !same_upper(p.lex.text, node->label)) {
            post(lost);
            return -1;
        }
        if (adv(p) < 0) return -1;
        if (!p.lex.is(TOK_LPAREN)) {
            post(lost);
            return -1;
        }
        return 0;
    };
    if (head() < 0) return -1;
    int count = 0;
    for (;;) {
        if (adv(p) < 0) return -1;
        if (p.lex.is(TOK_RPAREN) || p.lex.is(TOK_EOF)) break;
        if (p.lex.is(TOK_EQUAL) && count < INT16_MAX) ++count;
    }
    if (head() < 0) return -1;
    TextList names = new_list(count);
    TextList funcs = new_list(count);
    auto fail = [&](const char* message) -> int16_t {
        if (message) post(message);
        init_memory(names);
        init_memory(funcs);
        return -1;
    };
    if (!names || !funcs) return fail(nullptr);
    int entries = 0;
    for (int i = 0;; ++i) {
        if (adv(p) < 0) return fail(nullptr);
        if (!p.lex.is(TOK_WORD)) return fail("CONTROL ERROR-> SEQ BLOCK - MISSING TESTNAME");
        const std::string test_name = p.lex.text;
        if (adv(p) < 0) return fail(nullptr);
        if (!p.lex.is(TOK_EQUAL)) return fail("CONTROL ERROR-> SEQ BLOCK - MISSING EQUAL SIGN");
        if (adv(p) < 0) return fail(nullptr);
        if (!p.lex.is(TOK_WORD)) return fail("CONTROL ERROR-> SEQ BLOCK - MISSING FUNCTION NAME");
        // More entries than "=" signs counted: the block changed in between.
        if (i >= count) return fail("CONTROL ERROR-> SEQ BLOCK - MISSING ')' OR ','");
        names[i] = get_name(test_name.c_str());
        if (!names[i]) return fail(nullptr);
        funcs[i] = get_name(p.lex.text);
        if (!funcs[i]) return fail(nullptr);
        entries = i + 1;
        if (adv(p) < 0) return fail(nullptr);
        if (p.lex.is(TOK_RPAREN)) break;
        if (!p.lex.is(TOK_COMMA)) return fail("CONTROL ERROR-> SEQ BLOCK - MISSING ')' OR ','");
    }
    g_test_names = names;
    g_functions = funcs;
    if (tests) *tests = names;
    if (functions) *functions = funcs;
    return static_cast<int16_t>(entries);
}
