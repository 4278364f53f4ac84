// Critical sections, guarded allocation, upper-casing, revision extraction.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

void enter_critical();
void leave_critical();
void reset_critical();

// Memory or nullptr; on nullptr shows "MOSK ERROR-> OUT OF MEMORY" as a
// system error. Runs inside a critical section.
void* alloc_mem(size_t size);
void free_mem(void* mem);

// Turns a to z into capitals in place; every other byte stays.
void make_upper(std::string& s);
void make_upper(char* s);

// The "major.minor" of an RCS revision keyword, or nothing.
std::optional<std::string> get_revision(std::string_view text);

// The revision word of an RCS header line: the word after the one that
// follows "$Header: ". Nothing when the text holds no "$Header: ".
std::optional<std::string> header_revision(std::string_view text);
