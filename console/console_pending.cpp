// Placeholder until the console is built: messages go to standard error.
#include <cstdio>

#include "console/console.h"

void show_title(const char* line1, const char* line2) {
    std::fprintf(stderr, "%s\n", line1 ? line1 : "");
    if (line2) std::fprintf(stderr, "%s\n", line2);
}
void show_message(const Lines& block) {
    for (const auto& l : block) std::fprintf(stderr, "%s\n", l.c_str());
}
void show_message(const std::string& line) { show_message(Lines{line}); }
void show_warning(const Lines& block) { show_message(block); }
void show_warning(const std::string& line) { show_message(Lines{line}); }
void clear_message() {}
void clear_title() {}
void clear_title_and_message() {}
