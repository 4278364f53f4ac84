// A test ends: its footer with the end status and revision, forced to the
// disk; the printed test footer.
#include <string>

#include "datalog/datalog.h"
#include "datalog/log_observer.h"
#include "datalog/log_state.h"
#include "executive/globals.h"

int16_t logtf(int16_t end_code) {
    log_enter("logtf", std::to_string(end_code));
    LogState& st = log_state();
    if (!st.test_open) return 0;
    int16_t rc = 0;
    if (LogMode != LOG_OFF) {
        log_data_close();
        std::string text = "   TSFTR (\n";
        add_field(text, kFieldIndent, "TTSES", end_status_text(end_code));
        add_field(text, kFieldIndent, "TTSVN", g_run.test_revision);
        add_field(text, kFieldIndent, "TTEDT", Get_dt());
        text += kRecordClose;
        rc = write_record(text);
        // A finished test is on the disk, whatever happens to the program next.
        if (rc == 0) rc = force_log();
    }
    print_test_footer(end_code);
    st.test_open = 0;
    st.printed_test_header = 0;
    return rc;
}
