// Inside the data log: the first thing every operation does.
#pragma once

#include <string_view>

#include "executive/os_misc.h"

// Tells the observer (if any) and shows "<operation>()" on the data log's
// trace point.
void log_enter(std::string_view operation, std::string_view argument);

// enter_critical / leave_critical for the lifetime of the object.
struct CriticalSection {
    CriticalSection() { enter_critical(); }
    ~CriticalSection() { leave_critical(); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
};
