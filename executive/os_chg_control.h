// The settings screen: the run settings and revisions, and the change menus
// of the five settings that may change while the program runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"

// The eleven lines of the settings screen, built from the current values.
Lines settings_lines();
// The text of an identification string from its revision word on (after its
// first two blank-separated words).
std::string from_revision_word(std::string_view id);

// Shows the settings until the operator presses RETURN; soft key 7 opens the
// change menu.
void settings_screen();
// "SELECT THE VARIABLE YOU WISH TO CHANGE" and the chosen variable's menu;
// the index chosen.
int16_t change_menu();

// The printer status text of a BIOS printer status byte, or nothing while
// the printer is busy.
std::optional<std::string> printer_status_text(uint8_t status);
