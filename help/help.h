// On-line help: the topic lists built from the index files, the current
// topic, and the help viewer that F1 opens.
#pragma once

#include <cstdint>
#include <string_view>

// Builds the topic list from "<name>.idx" ("system" at start-up, the DUT name
// when the device type changes). 0, or -1 with the reason posted.
int16_t load_topic_index(std::string_view name);
// Makes the topic the active one. 0, or -1 when it is not in the list (posted).
int16_t set_help_topic(std::string_view name);
// Puts up the HELP soft key (F1, code 2).
void help_enable();
// The help viewer on the active topic; returns after EXIT with the default
// soft keys back.
void help_loop();
