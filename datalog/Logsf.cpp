// A sequence ends: the equipment records and the sequence footer, the file
// forced to the disk and closed, then the unit's end-of-sequence hook.
#include <string>

#include "datalog/datalog.h"
#include "datalog/log_observer.h"
#include "datalog/log_state.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_err.h"

int16_t log_cal_equipment();

namespace {

int16_t write_footer(int16_t end_code) {
    {
        CriticalSection cs;
        if (!log_state().file.still_at_path()) {
            post_error("LOG ERROR-> DATA LOG FILE DISAPPEARED");
            return -1;
        }
    }
    log_data_close();
    if (log_cal_equipment() != 0) return -1;
    std::string text = "SQFTR (\n";
    add_field_if(text, kRunFieldIndent, "SENTP", g_run.info[INFO_TEMPERATURE], 7);
    add_field_if(text, kRunFieldIndent, "SENHD", g_run.info[INFO_HUMIDITY], 5);
    add_field(text, kRunFieldIndent, "SSQES", end_status_text(end_code));
    add_field(text, kRunFieldIndent, "SSEDT", Get_dt());
    text += ")\n";
    if (write_record(text) != 0) return -1;
    return force_log();
}

}  // namespace

int16_t logsf(int16_t end_code) {
    log_enter("logsf", std::to_string(end_code));
    LogState& st = log_state();
    if (st.header_written && LogMode != LOG_OFF) {
        const int16_t rc = write_footer(end_code);
        const int16_t closed = close_log();
        st.header_written = 0;
        st.printed_seq_header = 0;
        st.pending_start.clear();
        end_print_job();
        if (rc != 0 || closed != 0) {
            // No end hook for a run whose record could not be finished: no
            // report, no ship document, no calibration status from it.
            forget_sequence_open();
            return -1;
        }
    } else if (st.file.is_open()) {
        // Logging was switched off during the run: the file is closed as it
        // stands, and the next sequence opens it again.
        close_log();
        st.header_written = 0;
        st.pending_start.clear();
    }
    // The printed log ends with the sequence too, with the data log off as well.
    st.printed_seq_header = 0;
    end_print_job();
    if (sequence_open()) {
        forget_sequence_open();
        if (device_hooks().seq_end(end_code) != 0) show_error("ERROR RETURNED BY 'seq_end()'");
    }
    return 0;
}
