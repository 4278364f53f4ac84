// The operator console: the fixed 25 x 80 screen, its windows, messages,
// prompts and boxes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A block of message lines.
using Lines = std::vector<std::string>;

// Title lines (line2 may be null).
void show_title(const char* line1, const char* line2 = nullptr);
// Places a block in the message window and returns at once.
void show_message(const Lines& block);
void show_message(const std::string& line);
// Warning box; returns after RETURN.
void show_warning(const Lines& block);
void show_warning(const std::string& line);
void clear_message();
void clear_title();
void clear_title_and_message();
