// Shared run information and the executive's shared variables.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// Completion code of a test or a sequence.
enum EndCode : int16_t {
    END_ERROR = 0,
    END_PASS = 1,
    END_OPERATOR_INTERRUPT = 2,
    END_SYSTEM_ERROR = 3,
    END_SYSTEM_INTERRUPT = 4,
    END_FAIL = 5,
};

// Main state of the executive.
enum MainStateValue : int16_t {
    STATE_SELECT_DUT = 0,
    STATE_SELECT_SEQUENCE = 1,
    STATE_START_SEQUENCE = 2,
    STATE_SELECT_TEST = 3,
    STATE_RUN_TESTS = 4,
    STATE_SEQUENCE_COMPLETED = 5,
    STATE_LEAVE = 6,
};

// Run mode of a sequence.
enum TestModeValue : int16_t { TESTMODE_FULL = 0, TESTMODE_PARTIAL = 1, TESTMODE_SELECT = 2 };
// MOSKFAIL.
enum FailModeValue : int16_t { FAIL_ASK = 0, FAIL_CONTINUE = 1, FAIL_ABORT = 2 };
// MOSKLOG.
enum LogModeValue : int16_t { LOG_OFF = 0, LOG_ON = 1, LOG_FAIL = 2, LOG_DEBUG = 3 };

// Indexes of RunInfo::info.
enum InfoIndex {
    INFO_HUMIDITY = 0,
    INFO_TEMPERATURE = 1,
    INFO_ROUTER_REVISION = 2,
    INFO_ROUTER_PATH = 3,
    INFO_INVENTORY_PATH = 4,
    INFO_STATION_SERIAL = 5,
    INFO_CAL_LINE_1 = 6,   // 6 to 9: the first four lines of the calibration file
    INFO_CONTROL_REVISION = 10,
    INFO_CONTROL_PATH = 11,
};

struct RunInfo {
    std::string dut_name;            // selected device type; names its control file
    std::string dut_serial;          // set by get_sn
    std::string test_revision;       // set through data_header
    std::string sequence_revision;
    std::string reserved;
    std::string inventory_revision;  // of g_config
    std::string sequence_display;    // "SEQUENCE" on the settings screen, data-log name
    std::string sequence_name;       // as chosen in the sequence menu
    std::string station_name;        // MOSKSTATION
    std::string operator_name;
    std::string datalog_path;        // full name of the open data-log file
    std::string event_query = "EVENT?";
    int16_t station_number = 0;
    std::string appl_revision;
    int16_t test_mode = -1;
    int16_t log_mode = -1;
    std::array<std::string, 12> info;
};

extern RunInfo g_run;

// Main state, read by the menus.
extern int16_t MainState;

// Data-log root directory, default "\kovmosk\" (a drive root when test is
// started with a drive argument).
extern std::string g_datalog_root;

// First search directory (MOSKFILES); empty when not set.
extern std::string g_moskfiles;
extern bool g_moskfiles_set;

// Current help topic.
extern std::string g_help_topic;
