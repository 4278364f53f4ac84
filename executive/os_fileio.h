// File search and the three user-file slots.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Opens `name` by the station's search order (MOSKFILES first, then the name
// itself when it holds a drive, then \kovmosk\<sub1>\ and \kovmosk\<sub2>\).
// `sub1`/`sub2` may be null. The last path tried is copied to *opened_path
// (when given). Null after posting the "CAN'T OPEN" message.
std::FILE* open_search(std::string_view name, const char* sub1, const char* sub2,
                       std::string* opened_path, const char* mode);
// open_search with both sub-directories absent.
std::FILE* find_file(std::string_view name, const char* mode);
// A newly built path; valid until the next call. Null when memory is short.
const char* join_path(const char* dir, const char* sub, const char* name);

std::FILE* MOSKOPEN(const char* name, const char* mode);
int MOSKCLOSE(std::FILE* file);
int MOSKCLOSEALL();
