// The instrument inventory (g_config), the current instrument and the
// message-level primitives every instrument driver talks through.
//
//   if (load_inventory() != 0) return -1;           // once; warns about due dates
//   const char* drv = find_instrument("Dm", 1);     // makes it the current instrument
//   if (!drv) return -1;                            // "DEVICE: Dm NOT FOUND IN g_config"
//   double volts;
//   if (instr_write("F1R3T1") != 0 || instr_read_number(&volts) != 0) return -1;
//
// The inventory is a singly linked list in the reverse order of the file, so
// a lookup finds the last matching block of the file first. Walk it with
//   for (InstrEntry* e = inventory(); e; e = e->next) ...
// Text fields are absent (no value) when the block did not give them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct InstrEntry {
    std::optional<std::string> name;          // INAME: class name; "*" first = manual instrument
    std::optional<std::string> driver;        // IDDRIVER: model driver name
    int16_t unit = 0;                         // IUNIT
    std::optional<std::string> id_number;     // IIDNO: asset or pool number
    std::optional<std::string> due_date;      // IDUEDATE: m/d/y, or "n/a"
    int16_t address = 0;                      // IADDRESS: device address word (below 100: board 0)
    int16_t secondary = -1;                   // ISADDRESS: 0..30, -1 when absent
    std::optional<std::string> model_option;  // IMODELOPTION
    std::optional<std::string> serial_number; // ISERIALNO
    std::optional<std::string> type_id;       // ITYPEID
    std::optional<std::string> cal_date;      // ICALDATE
    std::optional<std::string> version;       // IVERSION
    std::optional<std::string> path;          // IPATH
    int16_t used = 0;                         // served a procedure in this run
    InstrEntry* next = nullptr;

    // The text of a field, "" when absent.
    static const char* text(const std::optional<std::string>& f) { return f ? f->c_str() : ""; }
    bool manual() const { return name && !name->empty() && (*name)[0] == '*'; }
};

// ---- The inventory ----

// First entry of the list (the last accepted block of the file), or nullptr.
InstrEntry* inventory();
// If not loaded yet: read_g_config, then check_due_dates; loaded once both
// succeed. 0 or -1 (posted).
int16_t load_inventory();
bool inventory_loaded();
// Reads "g_config" (station number of the run) into the inventory. 0 or -1.
int16_t read_g_config();
// Warns about instruments due within two weeks; -1 when one is past due or
// a due date is malformed, else 0.
int16_t check_due_dates();
// Releases every entry; the inventory counts as not loaded.
void free_inventory();

// ---- The current instrument ----

// The driver name of the entry of class `class_name` and `unit` (negative:
// any unit), which becomes the current instrument; nullptr after posting
// "DRIVER ERROR-> DEVICE: %s NOT FOUND IN g_config". The first call starts
// the instrument layer (init_instr). A manual entry ("*" name) matches only
// its exact unit; it clears the real-instrument flag and leaves the current
// instrument as it was.
const char* find_instrument(const char* class_name, int16_t unit);
// Whether find_instrument has started the instrument layer (init_instr
// resets every instrument only then). Tests that stand in for init_instr
// mark it started themselves.
bool instr_layer_started();
void set_instr_layer_started(bool on);
// 1 when the last find_instrument found a bus instrument, 0 for a manual one.
int16_t real_instrument();
// The current instrument's entry (nullptr before the first lookup) and address.
InstrEntry* current_instrument();
int16_t current_address();
// Set by a failed instr_write or instr_read to -1; drivers may read and reset it.
extern int16_t instr_error_flag;
// While set (Gp_reset resetting every instrument), lookups do not mark entries used.
void set_instr_resetting(bool on);
bool instr_resetting();

// ---- Messages to the current instrument ----

// Writes the text, then UNT UNL. 0; or -1 after "DRIVER ERROR-> %s WON'T
// COMMUNICATE" has been posted and shown.
int16_t instr_write(std::string_view command);
// Reads one reply of at most 255 bytes into buf (256 bytes), NUL-terminated.
// 0 or -1 as instr_write.
int16_t instr_read(char* buf);
// UNT UNL on board 0.
void instr_unaddress();
// Posts "DRIVER ERROR-> %s WON'T COMMUNICATE" with the current entry's name
// and shows it at once.
void instr_no_response();
// Serial-polls the current instrument: its status byte, 255 when the poll failed.
int16_t instr_poll();
// Polls until the status byte is nonzero (at least once): that byte, or 0
// when `seconds` have passed. A negative time: -1 (posted).
int16_t g_wait(int seconds);

// ---- Typed replies (one place for number parsing) ----

// Reads a reply that is one number (blanks, CR and LF around it allowed).
// 0; or -1 after a failed read or "DRIVER ERROR-> %s REPLY <%s> IS NOT A
// NUMBER" (the class name and the reply).
int16_t instr_read_number(double* value);
// The same for a whole number ("+12", "-3"; no point, no exponent).
int16_t instr_read_int(long* value);
// instr_write of the query, then the reply into buf (256 bytes) / as a number.
int16_t instr_query(std::string_view query, char* buf);
int16_t instr_query_number(std::string_view query, double* value);
int16_t instr_query_int(std::string_view query, long* value);
// The parsing behind the typed reads: true when `reply` is one number.
bool parse_reply_number(std::string_view reply, double* value);
bool parse_reply_int(std::string_view reply, long* value);
