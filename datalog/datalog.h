// The data log: sequences, tests, steps, equipment and characterization
// records in the data-log file. All operations return 0 (done) or -1 (the
// reason posted with post_error).
#pragma once

#include <cstdint>
#include <string_view>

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

// Watches the data-log calls (tests of the layers above the data log).
struct DataLogObserver {
    virtual ~DataLogObserver() = default;
    virtual void call(std::string_view operation, std::string_view argument) = 0;
};
void set_datalog_observer(DataLogObserver* observer);
