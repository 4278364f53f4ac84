// The pending-error slot and the system-error box.
#pragma once

#include <string>
#include <string_view>

// Keeps at most 76 characters of the text as the current error; marks it
// pending. Returns 0.
int post_error(std::string_view text);
// The current error text: the last posted one, or "ERROR STRING IS NOT SET".
const std::string& last_error();
// Clears the pending and the shown flag.
void clear_error();
// True while a posted error has not been shown.
bool error_pending();
// Shows the title and the pending error in the warning box; waits for RETURN.
void show_error(const char* title);
// show_error with "MOSK SYSTEM ERROR"; returns -1.
int system_error();
