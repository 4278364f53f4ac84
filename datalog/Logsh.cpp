// Sequence start: the data-log file is opened and the start time taken; the
// sequence header follows when the first test starts.
#include <string>

#include "datalog/datalog.h"
#include "datalog/log_observer.h"
#include "datalog/log_state.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_sel_mode.h"
#include "platform/dos_path.h"

namespace {

constexpr const char* kDebugFile = ".\\tempdata";

// What a name needs to stay one component of the data-log path.
std::string component_problem(std::string_view what, std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return "LOG ERROR-> " + std::string(what) + " CANNOT NAME A DATA LOG FOLDER";
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            return "LOG ERROR-> " + std::string(what) + " CANNOT NAME A DATA LOG FOLDER";
    }
    return {};
}

int16_t open_log() {
    LogState& st = log_state();
    std::string path;
    if (LogMode == LOG_DEBUG) {
        path = kDebugFile;
    } else {
        // The serial number is typed by the operator and the DUT name comes
        // from dutlist: neither may lead the file out of the DUT's folder.
        std::string problem = serial_number_problem(g_run.dut_serial);
        if (problem.empty()) problem = component_problem("DUT NAME", g_run.dut_name);
        if (!problem.empty()) {
            post_error(problem);
            return static_cast<int16_t>(system_error());
        }
        path = g_datalog_root + g_run.dut_name + "\\" + g_run.dut_serial + ".DLF";
    }
    bool opened;
    {
        CriticalSection cs;
        st.record_open = 0;
        opened = st.file.open(path);
        if (!opened && LogMode != LOG_DEBUG) {
            plat::dos_mkdir(g_datalog_root + g_run.dut_name);
            opened = st.file.open(path);
        }
    }
    if (!opened) {
        post_error("LOG ERROR-> CAN'T OPEN LOG FILE");
        return static_cast<int16_t>(system_error());
    }
    st.path = path;
    g_run.datalog_path = path;
    return 0;
}

const char* test_mode_text(int16_t mode) {
    switch (mode) {
    case TESTMODE_FULL: return "FULL";
    case TESTMODE_PARTIAL: return "PARTIAL";
    case TESTMODE_SELECT: return "SELECT";
    default: return nullptr;
    }
}

int16_t write_sq_hdr_to_file(const std::string& start) {
    const char* mode = test_mode_text(TestMode);
    if (!mode) {
        post_error("MOSK INTERNAL ERROR-> TestMode IS INVALID");
        close_log();
        return static_cast<int16_t>(system_error());
    }
    const auto& info = g_run.info;
    const int in = kRunFieldIndent;
    std::string text = "SQHDR (\n";
    add_field_if(text, in, "SINNM", g_run.dut_name, 11);
    add_field_if(text, in, "SSRLN", g_run.dut_serial, 20);
    add_field_if(text, in, "SSQNM", g_run.sequence_display, 20);
    add_field(text, in, "SSQVN", g_run.sequence_revision);
    add_field(text, in, "SSQTM", mode);
    add_field_if(text, in, "SSPTY", g_run.sequence_name, 10);
    add_field_if(text, in, "SCLVN", info[INFO_CONTROL_REVISION], 7);
    add_field_if(text, in, "SCLPA", info[INFO_CONTROL_PATH], 127);
    add_field(text, in, "SGCVN", g_run.inventory_revision);
    add_field_if(text, in, "SGCPA", info[INFO_INVENTORY_PATH], 127);
    add_field_if(text, in, "SRCVN", info[INFO_ROUTER_REVISION], 7);
    add_field_if(text, in, "SRCPA", info[INFO_ROUTER_PATH], 127);
    add_field_if(text, in, "SSTSN", g_run.station_name, 20);
    if (g_run.station_number != 0) add_field(text, in, "SSYMN", std::to_string(g_run.station_number));
    add_field_if(text, in, "SSYSN", info[INFO_STATION_SERIAL], 20);
    add_field_if(text, in, "SBIVN", g_run.appl_revision, 7);
    add_field_if(text, in, "SCLFN", info[INFO_CAL_LINE_1], 50);
    add_field_if(text, in, "SCLA1", info[INFO_CAL_LINE_1 + 1], 50);
    add_field_if(text, in, "SCLA2", info[INFO_CAL_LINE_1 + 2], 50);
    add_field_if(text, in, "SCLA3", info[INFO_CAL_LINE_1 + 3], 50);
    add_field_if(text, in, "SUSER", g_run.operator_name, 20);
    add_field(text, in, "SSSDT", start);
    text += ")\n";
    return write_record(text);
}

}  // namespace

// The header of this run, once, when its first test starts. A header that
// cannot be written closes the file.
int16_t write_sh() {
    LogState& st = log_state();
    if (st.pending_start.empty()) return 0;
    if (write_sq_hdr_to_file(st.pending_start) != 0) {
        close_log();
        return -1;
    }
    st.header_written = 1;
    st.pending_start.clear();
    return 0;
}

void prepare_print_seq_header() {
    LogState& st = log_state();
    st.print_seq_header = "\n\n\n*** " + g_run.sequence_display + "    SN# " + g_run.dut_serial +
                          "    " + Get_dt() + "\n    USER NAME: " + g_run.operator_name + "\n";
}

int16_t logsh() {
    log_enter("logsh", "");
    LogState& st = log_state();
    if (st.header_written) return 0;
    if (LogMode != LOG_OFF) {
        if (open_log() != 0) return -1;
        st.pending_start = Get_dt();
    }
    prepare_print_seq_header();
    return 0;
}
