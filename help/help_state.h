// Inside the help subsystem: the topic list, the current and previous
// topics, and the state of the help file being shown.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "help/help.h"

namespace hlp {

struct Topic {
    std::string name;
    std::string file;  // base name; the help file is file + ".hlp"
};

// The list: the DUT's entries (reverse file order), then the system entries
// (reverse file order). Pointers into it stay valid until the entries are
// dropped.
extern std::list<Topic> g_topics;
extern const Topic* g_current;
extern const Topic* g_previous;

// The first topic with exactly this name; nullptr (posting nothing) when none.
const Topic* lookup(std::string_view name);
// As lookup, posting "HELP ERROR-> TOPIC (%s) IS NOT IN THE TOPIC LIST".
const Topic* find_topic(std::string_view name);
const Topic* intro_topic();

// A page: its kind and where it starts in the file (kEndMark: the end of the
// file, after the last page).
constexpr long kEndMark = -1;
struct Page {
    char kind = 't';  // 't' text, 'g' picture
    long start = 0;
};

constexpr int kPageLines = 10;
constexpr size_t kLineMax = 380;
constexpr int kMaxRelated = 9;

// The help file being shown.
struct OpenFile {
    std::FILE* file = nullptr;
    std::string name;                    // the help file's name ("SELDUT.hlp")
    std::string path;                    // as opened
    std::optional<std::string> next;     // NEXT topic
    std::vector<std::string> related;    // at most nine
    std::vector<Page> pages;             // the page list
    size_t page = 0;                     // the page shown
    std::string picture;                 // the picture of the page shown
    std::vector<std::string> lines;      // the page buffer
    bool more = false;                   // the file goes on after the page
    long next_start = 0;                 // where the page after it starts
};
extern OpenFile g_open;
// Closes the file and forgets its state.
void free_open_file();

// ---- os_hlpmisc ----

// Reads the directives of the open file; -1 after the pop-up of what is wrong.
int16_t read_directives();
// The help title of the current topic.
void show_help_title();
// The viewer's soft keys for the page shown.
void set_viewer_keys();
// The menus: 69 EXIT, 0 a topic was chosen, 1 "Do Nothing".
int16_t topic_menu();
int16_t related_menu();
// A line of the file without its line end, at most kLineMax characters kept
// (the rest of a longer line is passed over). False at the end of the file.
bool read_line(std::FILE* f, std::string& line, size_t max = kLineMax);
// Opens a station file of help by the file search, with the DUT's folder and
// `sub` ("help\\", "graphics\\"); the path opened in *path.
std::FILE* open_help_file(const std::string& name, const char* sub, std::string* path);
// The name between the first pair of double quotes, when there is one of at
// most kTopicNameMax characters.
std::optional<std::string> quoted_name(const std::string& line);
// A directive or picture line: "#" and the letter (lower case) after the
// leading blanks, else 0.
char directive_letter(const std::string& line);

// ---- os_hlpdisplay ----

// Reads and shows the first page, then runs the keys: 69, 0 or -1.
int16_t page_loop();

}  // namespace hlp
