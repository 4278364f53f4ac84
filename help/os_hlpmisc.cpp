// Help: the directives of a help file, the help title, the viewer's soft
// keys and the topic menus.
#include <cstdio>

#include "console/console.h"
#include "console/menu.h"
#include "executive/os_err.h"
#include "help/help_state.h"
#include "platform/brk.h"

namespace hlp {

namespace {

// The menus' soft keys: EXIT stays, the rest is blank.
void blank_menu_keys() {
    for (int k = 2; k <= 8; ++k) clear_softkey(k);
}

int16_t file_error(const char* popup, const std::string& posted) {
    popup_message(popup, nullptr);
    post_error("HELP ERROR-> " + posted);
    return -1;
}

}  // namespace

bool read_line(std::FILE* f, std::string& line, size_t max) {
    line.clear();
    int c = std::getc(f);
    if (c == EOF) return false;
    for (; c != EOF && c != '\n'; c = std::getc(f))
        if (line.size() < max) line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::optional<std::string> quoted_name(const std::string& line) {
    const size_t open = line.find('"');
    if (open == std::string::npos) return std::nullopt;
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return std::nullopt;
    std::string name = line.substr(open + 1, close - open - 1);
    if (name.size() > kTopicNameMax) return std::nullopt;
    return name;
}

char directive_letter(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] != '#' || first + 1 >= line.size()) return 0;
    const unsigned char c = static_cast<unsigned char>(line[first + 1]);
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z') return static_cast<char>(c);
    return 0;
}

int16_t read_directives() {
    std::FILE* f = g_open.file;
    const std::string& file = g_open.name;
    bool topic_seen = false;
    int related = 0;
    std::string line;
    for (;;) {
        const long at = std::ftell(f);
        if (at < 0) return file_error("FILE I/O ERROR", "FILE I/O ERROR IN " + file);
        if (!read_line(f, line)) return file_error("ERROR - FILE HAS NO TEXT", file + " HAS NO TEXT");
        const char letter = directive_letter(line);
        if (letter != 'k' && letter != 'n' && letter != 'r' && letter != 't') {
            // The text begins here.
            if (std::fseek(f, at, SEEK_SET) != 0)
                return file_error("FILE I/O ERROR", "FILE I/O ERROR IN " + file);
            plat::CriticalGuard cs;
            g_open.pages.assign(1, Page{'t', at});
            g_open.page = 0;
            return 0;
        }
        if (letter == 'k') continue;
        const auto name = quoted_name(line);
        if (!name || !find_topic(*name)) {
            if (!name) post_error("HELP ERROR-> DIRECTIVE WITHOUT A VALID TOPIC NAME IN " + file);
            const std::string shown = "TOPIC -> '" + name.value_or("") + "'";
            popup_message("FILE DIRECTIVE USING INVALID TOPIC NAME", shown.c_str());
            show_help_title();
            return -1;
        }
        if (letter == 'n') {
            if (g_open.next)
                return file_error("ERROR - MULTIPLE NEXT DIRECTIVES", "MULTIPLE NEXT DIRECTIVES IN " + file);
            g_open.next = *name;
        } else if (letter == 't') {
            if (topic_seen)
                return file_error("ERROR - MULTIPLE TOPIC DIRECTIVES", "MULTIPLE TOPIC DIRECTIVES IN " + file);
            topic_seen = true;
        } else {
            if (++related <= kMaxRelated) g_open.related.push_back(*name);
            if (related == kMaxRelated + 1) popup_message("WARNING - TOO MANY RELATED DIRECTIVES", nullptr);
        }
    }
}

void show_help_title() {
    char l1[96];
    char l2[96];
    std::snprintf(l1, sizeof l1, " HELP TOPIC: %-25.25s   PREVIOUS: %-25.25s",
                  g_current ? g_current->name.c_str() : "none",
                  g_previous ? g_previous->name.c_str() : "none");
    std::snprintf(l2, sizeof l2, " NEXT: %-68.68s", g_open.next ? g_open.next->c_str() : "none");
    show_title(l1, l2);
}

void set_viewer_keys() {
    set_softkey(1, "  EXIT", "  HELP", "E");
    if (intro_topic() && g_current != intro_topic()) set_softkey(2, "  HELP ", "  INTRO ", "I");
    else clear_softkey(2);
    if (g_previous) set_softkey(3, "PREVIOUS", "  TOPIC", "P");
    else clear_softkey(3);
    if (g_open.next) set_softkey(4, "  NEXT", "  TOPIC", "N");
    else clear_softkey(4);
    if (!g_open.related.empty()) set_softkey(5, " RELATED", " TOPICS", "R");
    else clear_softkey(5);
    if (g_open.page > 0) set_softkey(6, "  SCROLL", "   UP", "U");
    else clear_softkey(6);
    if (g_open.more) set_softkey(7, "  SCROLL", "  DOWN", "D");
    else clear_softkey(7);
    set_softkey(8, "  GO TO ", "  TOPIC ", "T");
}

int16_t topic_menu() {
    blank_menu_keys();
    if (g_topics.empty()) {
        popup_message("TOPIC NAMES ARE UNAVAILABLE in TOPICS.IDX FILE", nullptr);
        return 1;
    }
    show_title("SELECT TOPIC TO BE DISPLAYED");
    Items items{" Do Nothing"};
    std::vector<const Topic*> topics;
    for (const Topic& t : g_topics) {
        items.push_back(t.name);
        topics.push_back(&t);
    }
    const int16_t choice = select_item(items, 0, 1);
    if (choice == 69) return 69;
    if (choice <= 0 || choice > static_cast<int16_t>(topics.size())) return 1;
    g_previous = g_current;
    g_current = topics[static_cast<size_t>(choice - 1)];
    return 0;
}

int16_t related_menu() {
    blank_menu_keys();
    show_title("SELECT RELATED TOPIC");
    Items items{"Do Nothing"};
    for (const std::string& r : g_open.related) items.push_back(r);
    const int16_t choice = select_item(items, 0, 1);
    if (choice == 69) return 69;
    if (choice <= 0 || choice > static_cast<int16_t>(g_open.related.size())) return 1;
    const Topic* chosen = lookup(g_open.related[static_cast<size_t>(choice - 1)]);
    if (!chosen) return 1;
    g_previous = g_current;
    g_current = chosen;
    clear_title();
    return 0;
}

}  // namespace hlp
