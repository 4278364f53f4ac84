// A test starts: the pending sequence header, then the test header, which
// takes the test-block line while it is the last record.
#include <string>

#include "datalog/datalog.h"
#include "datalog/log_observer.h"
#include "datalog/log_state.h"
#include "executive/os_err.h"

void prepare_print_test_header(std::string_view test_name) {
    // The date of Get_dt, then its time with colons.
    const std::string& dt = Get_dt();
    std::string when = dt.substr(0, dt.find(' '));
    const std::string time = dt.substr(dt.find(' ') + 1);
    if (time.size() >= 6)
        when += " " + time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);
    log_state().print_test_header = "\n*   " + std::string(test_name) + "    " + when + "\n";
}

int16_t logth(std::string_view test_name) {
    log_enter("logth", test_name);
    LogState& st = log_state();
    st.test_name = std::string(test_name);
    if (st.test_open) return 0;
    if (LogMode != LOG_OFF) {
        if (write_sh() != 0) return -1;
        log_data_close();
        std::string text = "   TSHDR (\n";
        add_field(text, kFieldIndent, "TTSNM", test_name);
        add_field(text, kFieldIndent, "TTSDT", Get_dt());
        text += kRecordClose;
        if (write_record(text) != 0) return -1;
        st.record_open = st.header_last = 1;
    }
    prepare_print_test_header(test_name);
    st.test_open = 1;
    return 0;
}

int16_t log_test_block(std::string_view label) {
    log_enter("log_test_block", label);
    if (LogMode == LOG_OFF) return 0;
    if (label.empty()) {
        post_error("LOG ERROR-> EMPTY TEST BLOCK LABEL STRING");
        return -1;
    }
    // The line belongs to the test header. A test run again after it failed
    // (RE-RUN TEST) opens its block again inside the record of its first
    // run, whose header already holds the label and lies behind other
    // records: nothing is written then.
    if (!log_state().header_last) return 0;
    std::string line;
    add_field(line, kFieldIndent, "TTSBL", label);
    return write_into_open_record(line);
}
