// The command frame: splitting a command text into sub-commands and words,
// and running each through its driver's command table.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "instruments/drvr_parse.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "config/config.h"
#include "executive/os_err.h"
#include "executive/os_misc.h"
#include "instruments/drvr_util.h"

bool Words::add(const char* word) {
    if (count_ == MAX) return false;
    word_[count_++] = word;
    return true;
}

namespace {

// The copy of one command text: every call keeps its own, so a handler that
// runs another driver (the router resetting the relay scanners) does not
// lose the words it is working on.
struct CopyDeleter {
    void operator()(char* p) const { free_mem(p); }
};
using TextCopy = std::unique_ptr<char, CopyDeleter>;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Cuts a sub-command into words in place: the keyword up to the first blank,
// then the arguments separated by blanks, or (router) by commas only.
// False when it holds more words than are used.
bool split_words(char* text, bool commas, Words* words) {
    while (is_blank(*text)) ++text;
    char* p = text;
    while (*p && !is_blank(*p)) ++p;
    const bool more = *p != '\0';
    *p = '\0';
    words->add(text);
    if (!more) return true;
    p++;
    if (commas) {
        // Arguments are the texts between commas; blanks around them are
        // not part of them.
        while (is_blank(*p)) ++p;
        if (!*p) return true;
        for (;;) {
            char* start = p;
            while (*p && *p != ',') ++p;
            const bool last = *p == '\0';
            char* end = p;
            while (end > start && is_blank(end[-1])) --end;
            *end = '\0';
            while (is_blank(*start)) ++start;
            if (!words->add(start)) return false;
            if (last) return true;
            ++p;
        }
    }
    for (;;) {
        while (is_blank(*p)) ++p;
        if (!*p) return true;
        char* start = p;
        while (*p && !is_blank(*p)) ++p;
        const bool last = *p == '\0';
        *p = '\0';
        if (!words->add(start)) return false;
        if (last) return true;
        ++p;
    }
}

bool only_blanks(const char* s) {
    for (; *s; ++s)
        if (!is_blank(*s)) return false;
    return true;
}

}  // namespace

int16_t run_driver(const char* label, const char* command, std::span<const CommandRow> table) {
    if (!command) command = "";
    TextCopy copy;
    {
        const size_t n = std::strlen(command) + 1;
        copy.reset(static_cast<char*>(alloc_mem(n)));
        if (!copy) {
            post_error("DRIVER ERROR-> OUT OF MEMORY");
            return -1;
        }
        std::memcpy(copy.get(), command, n);
    }
    make_upper(copy.get());
    const bool commas = std::strcmp(label, "ROUTER") == 0;

    // The sub-commands, cut in place. Empty ones (";;", a ";" at the end)
    // are passed over.
    char* subs[MAX_SUBCOMMANDS];
    size_t count = 0;
    for (char* p = copy.get();;) {
        char* end = std::strchr(p, ';');
        if (end) *end = '\0';
        if (!only_blanks(p)) {
            if (count == MAX_SUBCOMMANDS) {
                // Running the first 25 and dropping the rest would report a
                // setting that was never made as done.
                char buf[96];
                std::snprintf(buf, sizeof buf, "DRIVER ERROR-> %.20s COMMAND TEXT HAS MORE THAN %zu SUB-COMMANDS",
                              label, MAX_SUBCOMMANDS);
                post_error(buf);
                return -1;
            }
            subs[count++] = p;
        }
        if (!end) break;
        p = end + 1;
    }

    int16_t result = 0;
    for (size_t i = 0; i < count; ++i) {
        Words words;
        if (!split_words(subs[i], commas, &words)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "DRIVER ERROR-> %.20s COMMAND <%.20s> HAS MORE THAN %zu WORDS", label,
                          words.keyword(), Words::MAX);
            post_error(buf);
            return -1;
        }
        const CommandRow* row = nullptr;
        for (const CommandRow& r : table)
            if (std::strcmp(r.keyword, words.keyword()) == 0) {
                row = &r;
                break;
            }
        if (!row) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "DRIVER ERROR-> %s COMMAND <%s> NOT SUPPORTED", label, words.keyword());
            post_error(buf);
            return -1;
        }
        result = row->handler(words);
        if (result != 0) return result;
    }
    return result;
}

int16_t native_command(const Words& words) {
    if (!words[1]) return err_no_argument("NATIVE");
    std::string text;
    for (size_t i = 1; i < words.size(); ++i) {
        text += words[i];
        text += ' ';
    }
    if (text.size() > NATIVE_MAX) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "DRIVER ERROR-> NATIVE COMMAND TEXT LONGER THAN %zu CHARACTERS", NATIVE_MAX);
        post_error(buf);
        return -1;
    }
    return instr_write(text);
}
