// Help until the viewer and the topic files are built: there is no topic list
// to load, so start-up goes on; the viewer itself says that it is missing.
#include <string>

#include "console/menu.h"
#include "executive/os_err.h"
#include "help/help.h"

namespace {
std::string g_active_topic;
}

int16_t load_topic_index(std::string_view) { return 0; }

int16_t set_help_topic(std::string_view name) {
    g_active_topic.assign(name);
    return 0;
}

void help_enable() { set_softkey(1, "  HELP  ", "", uint8_t{2}); }

void help_loop() {
    post_error("HELP ERROR-> HELP VIEWER IS NOT AVAILABLE");
    system_error();
    default_softkeys();
}
