// On-line help: the topic lists built from the index files, the current
// topic, and the help viewer that F1 opens.
//
//   load_topic_index("system");          // at start-up
//   load_topic_index("VDX540");          // when the device type changes
//   set_help_topic("Selecting DUT type"); // whenever the screen changes
//   help_loop();                         // F1: the viewer on the current topic
//
// Index file "<name>.idx": comment lines (empty, or "#" first), and entry
// lines with the topic name in double quotes in the first column and the
// help file's base name after it ("Selecting DUT type"  SELDUT). A topic's
// help file is the base name with ".hlp": directives first (#n "next topic",
// #r "related topic", #t "topic", #k keywords), then the text; a line
// #g "PICTURE.PCX" is a picture page, "\H" switches the highlight on and off.
// Adding a topic is adding its file and its index line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Topic names are at most this long (compared exactly, case matters).
constexpr size_t kTopicNameMax = 20;
constexpr const char* kIntroTopic = "Introduction to Help";

// Builds the topic list from "<name>.idx" ("system" at start-up, the DUT name
// when the device type changes: the previous DUT's topics are dropped, the
// system topics kept). 0, or -1 with the reason posted.
int16_t load_topic_index(std::string_view name);
// Makes the topic the current one. 0, or -1 when it is not in the list (posted).
int16_t set_help_topic(std::string_view name);
// Puts up the HELP soft key (F1, code 2).
void help_enable();
// The help viewer on the current topic; returns after EXIT with the current
// topic as it was and the default soft keys back.
void help_loop();
// Shows the current topic and runs its keys: 69 after EXIT, 0 when another
// topic was chosen, -1 on an error (shown in a pop-up).
int16_t show_topic();
// F1 pressed at a question: help over it, then the question exactly as it
// stood (screen, soft keys, prompt).
void help_at_question();

// ---- For tests and diagnostics ----

// The topic names in list order, and the help file base name of a topic.
std::vector<std::string> topic_names();
std::string topic_file(std::string_view name);
// The current and the previous topic ("" when there is none).
std::string current_topic();
std::string previous_topic();
// Forgets every topic (the list, current and previous).
void reset_help();
