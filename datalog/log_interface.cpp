// The data log's entry points until the data-log file itself is written:
// each call reaches the observer (if any). Beyond that, data_header keeps the
// test's revision for the run, and logsf ends an open sequence with the
// device's end hook, as the data log will.
#include <string>

#include "console/console.h"
#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_misc.h"

namespace {
DataLogObserver* g_observer = nullptr;
int16_t note(std::string_view op, std::string_view arg) {
    if (g_observer) g_observer->call(op, arg);
    return 0;
}
}  // namespace

void set_datalog_observer(DataLogObserver* observer) { g_observer = observer; }

int16_t logsh() { return note("logsh", ""); }
int16_t logth(std::string_view n) { return note("logth", n); }
int16_t data_header(std::string_view r) {
    note("data_header", r);
    if (auto revision = get_revision(r)) g_run.test_revision = *revision;
    return 0;
}
int16_t log_test_block(std::string_view l) { return note("log_test_block", l); }
int16_t log_section(std::string_view l) { return note("log_section", l); }
int16_t Logc(std::string_view s) { return note("Logc", s); }
int16_t Logd(std::string_view s) { return note("Logd", s); }
int16_t Logi(std::string_view s) { return note("Logi", s); }
int16_t Log_char_data(std::string_view s) { return note("Log_char_data", s); }
int16_t Log_equipment(std::string_view n, int unit) {
    return note("Log_equipment", std::string(n) + " " + std::to_string(unit));
}
int16_t logtf(int16_t c) { return note("logtf", std::to_string(c)); }
int16_t logsf(int16_t c) {
    note("logsf", std::to_string(c));
    if (sequence_open()) {
        forget_sequence_open();
        if (device_hooks().seq_end(c) != 0) show_error("ERROR RETURNED BY 'seq_end()'");
    }
    return 0;
}
