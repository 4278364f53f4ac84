// Device types and sequences: the records that the device and sequence
// selection leave behind for the sequence run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "procedures/func_list.h"

// One test of a sequence: the TEST label of the control file and the entry
// that runs it (the catalogue dispatcher for tests bound through FuncList).
struct TestEntry {
    std::string name;
    ProcedureEntry proc = nullptr;
};

struct SequenceRecord {
    int16_t ntests = 0;
    std::string name;              // SEQUENCE label, upper-cased
    std::string display;           // "<DUT>.<SEQUENCE>"
    std::string revision;          // RCS text for built-in sequences, the revision otherwise
    std::vector<TestEntry> tests;  // built-in: ends with an entry whose name is empty
};

inline constexpr int kMaxSequences = 10;

struct DeviceRecord {
    std::string name;  // empty ends the built-in table
    int16_t nseq = 0;
    std::array<SequenceRecord*, kMaxSequences> seq{};
};

// The built-in device table; it ends with a record whose name is empty. The
// station ships none, so the dutlist file is required.
extern std::vector<DeviceRecord> DutList;

// The dutlist rule for one line: the DUT name it holds (its first word), or
// empty for a comment line (blank, or "#" after leading white space).
std::string dutlist_name(std::string_view line);

// Module state of the device selection.
int16_t dut_count();
bool duts_from_file();  // the device types come from the dutlist file
DeviceRecord* current_device();
// Sets both repeat flags (the sequence-completed menu's TEST ANOTHER).
void set_repeat_flags();
bool repeat_device_flag();
bool repeat_sequence_flag();
void clear_repeat_sequence_flag();

// Forgets everything the selection built (the menu list, the records); the
// next count_duts starts afresh.
void reset_device_selection();
