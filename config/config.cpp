// The instrument inventory file g_config: reading it with the control-file
// lexer, and the list it builds.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "config/config.h"
#include "config/config_internal.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "control/cntl_lex.h"
#include "control/cntl_misc.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "executive/os_misc.h"
#include "platform/brk.h"

namespace {

InstrEntry* g_head = nullptr;
bool g_loaded = false;

void post_line(const char* format, int32_t line) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, static_cast<int>(line));
    post_error(buf);
}

// A whole decimal number of 16 bits, blanks around it allowed.
bool decimal16(const std::string& text, int16_t* out) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    if (b < e && text[b] == '+') ++b;
    long v = 0;
    const auto r = std::from_chars(text.data() + b, text.data() + e, v);
    if (b == e || r.ec != std::errc() || r.ptr != text.data() + e) return false;
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) return false;
    *out = static_cast<int16_t>(v);
    return true;
}

void post_bad_number(int32_t line, Keyword tag, const std::string& value) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "MOSK ERROR-> LINE %d in G_CONFIG FILE, BAD %s \"%.20s\"",
                  static_cast<int>(line), cntl_keywords[tag], value.c_str());
    post_error(buf);
}

// Reads tokens of g_config; a lexer error becomes the file's own message.
struct Reader {
    CntlLex lex;
    bool first = true;

    bool next() {
        const bool f = first;
        first = false;
        if (lex.next(f) == 0) return true;
        post_line("MOSK ERROR-> LINE %d in G_CONFIG FILE, INVALID CHARACTER", lex.line);
        return false;
    }
    bool keyword(Keyword k) const { return lex.cls == TOK_KEYWORD && lex.value == k; }
    bool expect_string() {
        if (!next()) return false;
        if (lex.cls == TOK_STRING) return true;
        post_line("MOSK ERROR-> LINE %d in G_CONFIG FILE, EXPECTED A STRING", lex.line);
        return false;
    }
    bool require(Keyword k) {
        if (keyword(k)) return true;
        char buf[128];
        std::snprintf(buf, sizeof buf, "MOSK ERROR-> LINE %d in G_CONFIG - REQUIRED %s ",
                      static_cast<int>(lex.line), cntl_keywords[k]);
        post_error(buf);
        return false;
    }
};

// The running number values of this station's blocks: a block without
// IADDRESS or IUNIT takes the value that an earlier block gave.
struct Numbers {
    int16_t address = 0;
    int16_t unit = 0;
    bool have_address = false;
    bool have_unit = false;
};

// Stores one tag's value. A text keeps its first value, a number its last.
// 1 stored, 0 not a tag of the table, -1 a bad number (posted).
int store_tag(InstrEntry& e, Numbers& n, int16_t tag, const std::string& value, int32_t line) {
    std::optional<std::string>* text = nullptr;
    switch (tag) {
        case KW_ICALDATE: text = &e.cal_date; break;
        case KW_IDDRIVER: text = &e.driver; break;
        case KW_IDUEDATE: text = &e.due_date; break;
        case KW_IIDNO: text = &e.id_number; break;
        case KW_IMODELOPTION: text = &e.model_option; break;
        case KW_INAME: text = &e.name; break;
        case KW_IPATH: text = &e.path; break;
        case KW_ISERIALNO: text = &e.serial_number; break;
        case KW_ITYPEID: text = &e.type_id; break;
        case KW_IVERSION: text = &e.version; break;
        case KW_IADDRESS:
        case KW_IUNIT:
        case KW_ISADDRESS: {
            int16_t v = 0;
            if (!decimal16(value, &v)) {
                post_bad_number(line, static_cast<Keyword>(tag), value);
                return -1;
            }
            plat::CriticalGuard guard;
            if (tag == KW_IADDRESS) {
                n.address = v;
                n.have_address = true;
            } else if (tag == KW_IUNIT) {
                n.unit = v;
                n.have_unit = true;
            } else {
                e.secondary = v;
            }
            return 1;
        }
        default: return 0;
    }
    plat::CriticalGuard guard;
    if (!*text) *text = value;
    return 1;
}

// Reads one block of this station from the token after its station number.
// The entry on success (the token after its ")" is current), else nullptr.
std::unique_ptr<InstrEntry> read_block(Reader& r, Numbers& n) {
    if (!r.next()) return nullptr;
    std::unique_ptr<InstrEntry> e(new (std::nothrow) InstrEntry);
    if (!e) {
        post_error("MOSK ERROR-> INSUFFICIENT SPACE FOR INST. LIST");
        return nullptr;
    }
    while (r.lex.cls != TOK_RPAREN && r.lex.cls != TOK_EOF) {
        if (r.lex.cls != TOK_KEYWORD) {
            post_line("MOSK ERROR-> LINE %d in G_CONFIG FILE - UNDEFINED TAG", r.lex.line);
            return nullptr;
        }
        const int16_t tag = r.lex.value;
        if (!r.expect_string()) return nullptr;
        const int stored = store_tag(*e, n, tag, r.lex.text, r.lex.line);
        if (stored < 0) return nullptr;
        if (stored == 0) {
            post_line("MOSK ERROR-> LINE %d in G_CONFIG FILE - TAG NOT DEFINED", r.lex.line);
            return nullptr;
        }
        if (!r.next()) return nullptr;
    }
    if (r.lex.cls == TOK_EOF) {
        post_line("MOSK ERROR-> LINE %d in G_CONFIG FILE MISSING ')'", r.lex.line);
        return nullptr;
    }
    if (!e->name || !e->driver || !e->id_number || !e->due_date || !n.have_address || !n.have_unit) {
        post_error("MOSK ERROR-> REQUIRED ITEM UNDEFINED IN G_CONFIG FILE");
        return nullptr;
    }
    e->address = n.address;
    e->unit = n.unit;
    return e;
}

int16_t read_file(Reader& r) {
    // The revision.
    if (!r.next()) return -1;
    if (r.keyword(KW_GVERSION)) {
        if (!r.expect_string()) return -1;
        if (auto rev = get_revision(r.lex.text)) g_run.inventory_revision = *rev;
    }
    if (g_run.inventory_revision.empty()) {
        post_error("MOSK ERROR-> G_CONFIG VERSION NUMBER NOT FOUND");
        return -1;
    }
    if (!r.next()) return -1;
    free_inventory();

    Numbers numbers;
    while (r.lex.cls != TOK_EOF) {
        if (!r.require(KW_CEDAT)) return -1;
        if (!r.next()) return -1;
        if (r.lex.cls != TOK_LPAREN) {
            post_line("MOSK ERROR-> LINE %d in G_CONFIG FILE MISSING '('", r.lex.line);
            return -1;
        }
        if (!r.next() || !r.require(KW_ISYSTEMNO) || !r.expect_string()) return -1;
        int16_t station = 0;
        if (!decimal16(r.lex.text, &station)) {
            post_bad_number(r.lex.line, KW_ISYSTEMNO, r.lex.text);
            return -1;
        }
        if (station != g_run.station_number) {
            // Another station's block may hold anything up to the next CEDAT.
            do {
                if (!r.next()) return -1;
            } while (r.lex.cls != TOK_EOF && !r.keyword(KW_CEDAT));
            continue;
        }
        std::unique_ptr<InstrEntry> e = read_block(r, numbers);
        if (!e) return -1;
        {
            plat::CriticalGuard guard;
            e->next = g_head;
            g_head = e.release();
        }
        if (!r.next()) return -1;
    }
    return 0;
}

}  // namespace

InstrEntry* inventory() { return g_head; }

bool inventory_loaded() { return g_loaded; }

void free_inventory() {
    plat::CriticalGuard guard;
    while (g_head) {
        InstrEntry* next = g_head->next;
        delete g_head;
        g_head = next;
    }
    g_loaded = false;
    forget_current_instrument();
}

int16_t read_g_config() {
    g_run.inventory_revision.clear();
    std::string path;
    std::FILE* f = open_search("g_config", nullptr, nullptr, &path, "r");
    g_run.info[INFO_INVENTORY_PATH] = path;
    if (!f) {
        post_error("MOSK ERROR-> UNABLE TO OPEN G_CONFIG FILE");
        return -1;
    }
    Reader r;
    r.lex.file = f;
    const int16_t result = read_file(r);
    std::fclose(f);
    return result;
}

int16_t load_inventory() {
    if (g_loaded) return 0;
    if (read_g_config() != 0 || check_due_dates() != 0) return -1;
    g_loaded = true;
    return 0;
}
