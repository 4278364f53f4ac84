// Help: the topic lists from the index files, the current topic and the
// help loop.
#include <new>

#include "console/console.h"
#include "console/menu.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "help/help.h"
#include "help/help_state.h"
#include "platform/brk.h"

namespace hlp {

std::list<Topic> g_topics;
const Topic* g_current = nullptr;
const Topic* g_previous = nullptr;
OpenFile g_open;

namespace {
// Where the system entries begin (the end of the list until "system" is read).
std::list<Topic>::iterator g_system_begin = g_topics.end();
bool g_system_loaded = false;
// Index lines are read up to this many characters.
constexpr size_t kIndexLineMax = 274;

// Drops the entries before the system entries (the previous DUT's); a
// current or previous topic among them is looked up again by name.
void drop_dut_entries() {
    const std::string current = g_current ? g_current->name : "";
    const std::string previous = g_previous ? g_previous->name : "";
    const bool had_current = g_current != nullptr, had_previous = g_previous != nullptr;
    g_topics.erase(g_topics.begin(), g_system_loaded ? g_system_begin : g_topics.end());
    g_current = had_current ? lookup(current) : nullptr;
    g_previous = had_previous ? lookup(previous) : nullptr;
}

// The DUT's folder for the file search (none before a device is chosen).
const char* dut_folder() { return g_run.dut_name.empty() ? nullptr : g_run.dut_name.c_str(); }

}  // namespace

const Topic* lookup(std::string_view name) {
    for (const Topic& t : g_topics)
        if (t.name == name) return &t;
    return nullptr;
}

const Topic* find_topic(std::string_view name) {
    const Topic* t = lookup(name);
    if (!t) post_error("HELP ERROR-> TOPIC (" + std::string(name) + ") IS NOT IN THE TOPIC LIST");
    return t;
}

const Topic* intro_topic() { return lookup(kIntroTopic); }

void free_open_file() {
    plat::CriticalGuard cs;
    if (g_open.file) std::fclose(g_open.file);
    g_open = OpenFile{};
}

std::FILE* open_help_file(const std::string& name, const char* sub, std::string* path) {
    return open_search(name, dut_folder(), sub, path, "rb");
}

}  // namespace hlp

using namespace hlp;

int16_t load_topic_index(std::string_view name_view) {
    const std::string name(name_view);
    const bool system = name == "system";
    plat::CriticalGuard cs;
    if (!system) drop_dut_entries();
    const std::string file = name + ".idx";
    std::FILE* f = open_search(file, dut_folder(), "help\\", nullptr, "rb");
    if (!f) {
        post_error("HELP ERROR-> CAN'T OPEN " + file + " FILE");
        return -1;
    }
    size_t made = 0;
    auto undo = [&] {
        for (; made > 0; --made) g_topics.pop_front();
    };
    std::string line;
    int16_t result = 0;
    try {
        while (read_line(f, line, kIndexLineMax)) {
            const size_t first = line.find_first_not_of(" \t");
            if (first == std::string::npos || line[first] == '#') continue;
            if (line[0] != '"') continue;
            const size_t close = line.find('"', 1);
            const std::string topic = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            if (topic.size() > kTopicNameMax) {
                post_error("HELP ERROR-> TOPIC NAME TOO LONG IN " + file + " FILE.");
                result = -1;
                break;
            }
            // The base name: the word after the closing quote.
            std::string base;
            if (close != std::string::npos) {
                const size_t b = line.find_first_not_of(" \t", close + 1);
                if (b != std::string::npos) base = line.substr(b, line.find_first_of(" \t", b) - b);
            }
            if (topic.empty() || base.empty()) {
                post_error("HELP ERROR-> BAD TOPIC ENTRY IN " + file + " FILE: " + line.substr(0, 24));
                result = -1;
                break;
            }
            g_topics.push_front(Topic{topic, base});
            ++made;
        }
    } catch (const std::bad_alloc&) {
        undo();
        std::fclose(f);
        post_error("HELP ERROR-> INSUFFICIENT SPACE FOR BUILDING TOPIC LIST");
        return -1;
    }
    if (std::fclose(f) != 0 && result == 0) {
        post_error("HELP ERROR-> CAN'T CLOSE " + file + " FILE.");
        result = -1;
    }
    if (system) {
        g_system_begin = g_topics.begin();
        g_system_loaded = true;
    }
    return result;
}

int16_t set_help_topic(std::string_view name) {
    const Topic* t = find_topic(name);
    if (!t) return -1;
    g_current = t;
    return 0;
}

void help_enable() { set_softkey(1, "  HELP  ", "", uint8_t{2}); }

namespace {
// The viewer is open (F1 inside it opens no second one).
bool g_viewing = false;
}  // namespace

void help_loop() {
    const Topic* remembered = g_current;
    // Leaving help, by EXIT or by a break that unwinds through it: the file
    // closed, the topic help was opened on current again, no previous topic,
    // the default soft keys.
    struct Leave {
        const Topic* remembered;
        ~Leave() {
            free_open_file();
            set_color(ConWin::Message, char_color());
            g_current = remembered;
            g_previous = nullptr;
            default_softkeys();
            g_viewing = false;
        }
    } leave{remembered};
    g_viewing = true;
    clear_prompt();
    // A topic reached by falling back that fails too is not swapped back.
    bool fell_back = false;
    for (;;) {
        const int16_t r = show_topic();
        if (r == 69) break;
        if (r == 0) {
            free_open_file();
            set_color(ConWin::Message, char_color());
            fell_back = false;
            continue;
        }
        free_open_file();
        set_color(ConWin::Message, char_color());
        system_error();
        if (g_previous && !fell_back) {
            std::swap(g_current, g_previous);
            fell_back = true;
            continue;
        }
        const Topic* intro = intro_topic();
        if (intro && g_current != intro) {
            popup_message("DUE TO PREVIOUS ERROR, TOPIC HAS", "BEEN DEFAULTED TO HELP INTRODUCTION");
            g_previous = nullptr;
            g_current = intro;
            fell_back = true;
            continue;
        }
        popup_message("HELP ERROR-> TOP HELP FILE DOES NOT EXIST", "EXITING HELP SYSTEM");
        break;
    }
}

void help_at_question() {
    if (g_viewing) return;
    const auto kept = console_save();
    struct Restore {
        const ConsoleKeep& k;
        ~Restore() { console_restore(k); }
    } restore{*kept};
    help_loop();
}

std::vector<std::string> topic_names() {
    std::vector<std::string> names;
    for (const Topic& t : g_topics) names.push_back(t.name);
    return names;
}

std::string topic_file(std::string_view name) {
    const Topic* t = lookup(name);
    return t ? t->file : "";
}

std::string current_topic() { return g_current ? g_current->name : ""; }
std::string previous_topic() { return g_previous ? g_previous->name : ""; }

void reset_help() {
    free_open_file();
    g_topics.clear();
    g_system_begin = g_topics.end();
    g_system_loaded = false;
    g_current = g_previous = nullptr;
}
