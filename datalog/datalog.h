// The data log: sequences, tests, steps, equipment and characterization
// records in the data-log file, and the printed log beside it. All
// operations return 0 (done) or -1 (the reason posted with post_error).
//
//   logsh();                         // sequence start: opens the DUT's file
//   logth("DC_GAINS");               // first test: the sequence header, then the test's
//   data_header("$Revision: 1.4 $"); // the procedure's revision
//   Logd("P;3;1.002;V;0.99;;1.01;;CH1 GAIN;");
//   logtf(END_PASS);                 // test footer; the file is forced to disk
//   logsf(END_PASS);                 // equipment, sequence footer, the unit's end hook
//
// Every record is written whole, in one write inside a critical section, and
// the file always ends with a complete record: a record that can still take
// a line (a test header before its test-block line) is written closed, and
// the line goes in before its closing line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// MOSKLOG: 0 OFF (nothing written), 1 ON, 2 FAIL (as ON), 3 DEBUG (the file
// .\tempdata). Set by the executive from MOSKLOG and its settings menu.
extern int16_t LogMode;

int16_t logsh();
int16_t logth(std::string_view test_name);
int16_t data_header(std::string_view revision_string);
int16_t log_test_block(std::string_view label);
int16_t log_section(std::string_view label);
int16_t Logc(std::string_view step_data);
int16_t Logd(std::string_view step_data);
int16_t Logi(std::string_view step_data);
int16_t Log_char_data(std::string_view characterization);
int16_t Log_equipment(std::string_view equipment_name, int unit);
int16_t logtf(int16_t end_code);
int16_t logsf(int16_t end_code);

// A step record of kind 'C', 'D' or 'I'; then the printed step line.
int16_t logdata(std::string_view step_data, char kind);
// Checks a step-data string and formats the SPDAT record's text (without its
// PCMST line and closing line) into `text`, the string value into `value`.
int16_t format_sp_dat(char kind, std::string_view step_data, std::string& text,
                      std::string& value);
// Closes the open record.
int16_t log_data_close();

// The date-time text "mm/dd/yy hhmmss" of the program's clock (years since
// 1900: 2025 is 125).
const std::string& Get_dt();
// The end status of an EndCode: "1:PASS", "2:OPERATOR INTERRUPT", ...
std::string end_status_text(int16_t end_code);

// A new sequence was chosen: the data log forgets what it held of the
// previous unit (its file path, its printed sequence header, a start time
// that no test used).
void log_clear_instrument_fields();

// Why a serial number cannot name a data-log file (empty, a path character
// or a character that would break a record), or an empty text when it can.
std::string serial_number_problem(std::string_view serial);

// Watches the data-log calls (tests of the layers above the data log).
struct DataLogObserver {
    virtual ~DataLogObserver() = default;
    virtual void call(std::string_view operation, std::string_view argument) = 0;
};
void set_datalog_observer(DataLogObserver* observer);
