// The control-file access interface: how the executive opens a device's
// control file and lists its sequences, and how a test procedure reads its
// variables, texts, tables, sections and steps.
//
// Every failure is posted with post_error and the caller decides whether to
// show it. Strings and records handed out stay valid until cntl_free(), which
// the executive calls after every test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

// Scope of a variable or text lookup.
enum ControlScope : int16_t {
    SCOPE_TEST = 0,     // items of the TEST block itself
    SCOPE_SECTION = 1,  // items of the current section (not of its steps)
    SCOPE_STEP = 2,     // items of the current step
};

struct VariableRecord {
    const char* units = nullptr;  // copy of the UNITS string, or null
    double value = 0.0;
};

// Advisory limits, from a spectype labelled "ADV".
struct AdvSpec {
    double tolerance[4] = {};
    double absolute[4] = {};
    const char* units = nullptr;
};

struct StepRecord {
    int16_t step_number = 0;
    const char* step_name = nullptr;  // copy of the NAME string, or null
    double tolerance[4] = {};         // minus fraction, plus fraction, nominal, spare
    double absolute[4] = {};          // low limit, high limit, two spares
    const char* units = nullptr;      // UNITS of the spectype, or null
    AdvSpec* adv = nullptr;           // advisory limits, or null
};

// A list of strings ended by a null entry.
using TextList = const char**;

// Opens the control file of the DUT named in g_run ("<dut>.CON", searched in
// MOSKFILES, \kovmosk\<dut>\, \kovmosk\control\) and runs the index pass.
int16_t open_cntlfile();
// Closes the current control file, if any.
void init_cntlfile();
// True when the open control file is no longer what was indexed: edited,
// replaced or removed on disk since.
bool cntl_file_changed();
// Indexes the control file again (open_cntlfile) when it changed on disk,
// so that an edit made while test runs is what the next lookup sees. 0, or
// -1 with the reason posted.
int16_t cntl_refresh();
// Frees both indexes; the current test and all positions become none.
void cntl_setup();
// Whether the device types come from the dutlist file (the default). When
// they come from the built-in table, a device without a control file is
// accepted by open_cntlfile.
void cntl_duts_from_file(bool from_file);

// Makes the TEST block `label` current (exact match); CntlBegin also records
// it in the data log.
int16_t CntlBegin(std::string_view label);
int16_t CntlUtil(std::string_view label);

int16_t CntlVar(std::string_view label, VariableRecord* record, int16_t scope);
// The first string of a TEXT block.
int16_t CntlText(std::string_view label, const char** text, int16_t scope);
// All strings of a TEXT block; the number of strings, or -1.
int16_t CntlMText(std::string_view label, TextList* list, int16_t scope);
// The shared walk of CntlText and CntlMText; `caller` names it in the message.
int16_t get_text(std::string_view label, TextList* list, int16_t scope, const char* caller);

// The first number of a TABLE of the current test, then the following ones;
// null when not found (posted) or, for CntlTabNext, at the end of the table
// (nothing posted).
double* CntlTabFirst(std::string_view label, double* number);
double* CntlTabNext(double* number);

// Finds section `label` of the current test and loads its first step; null on
// failure. CntlFirstStep records the section in the data log.
StepRecord* CntlFirstStep(std::string_view label, StepRecord* step);
StepRecord* CntlFirstUtil(std::string_view label, StepRecord* step);
// Loads the step that directly follows the current one; null with
// "CONTROL ERROR-> NO MORE STEP" at the end of the section.
StepRecord* CntlNextStep(StepRecord* step);

// Frees every block handed out since the last call.
void cntl_free();
// Registers a block (from alloc_mem) to be freed by cntl_free.
int16_t cntl_add_mem(void* block);

// The SEQUENCE labels, upper-cased (also in the index); the count or -1. The
// list stays valid until the next call.
int16_t get_proc(TextList* names);
// Test names and function names of a sequence; the count or -1. The lists
// stay valid until the next call.
int16_t get_test(std::string_view sequence, TextList* tests, TextList* functions);

// A newly allocated copy (free with free_mem), or null.
char* get_name(const char* text);
// Frees every string of a null-ended list and the list.
void init_memory(TextList list);

// Positions `file` at `offset` from its start; on failure shows "FILE I/O ERROR".
int16_t seek_to(std::FILE* file, int32_t offset);

// The current control file, or null.
std::FILE* cntl_file();
