// The data log's part of the start and the end of a sequence: the run start
// time and the operator's warning; the report and the ship document.
#include "datalog/startend.h"

#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"
#include "datalog/datalog.h"
#include "datalog/report.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_sel_mode.h"
#include "platform/dos_path.h"
#include "platform/env.h"
#include "testlib/tmode.h"

namespace {

std::string g_run_start;

constexpr long kBusyFileSize = 20000;

// Manual adjustment mode: TMODE held "M" when the unit was set up.
bool manual_adjustment_mode() { return g_tmode.manual_gen; }

// The folder of the report and the ship document, made when a station has none.
void make_report_folder() {
    if (!plat::dos_is_dir("\\kovmosk")) plat::dos_mkdir("\\kovmosk");
    if (!plat::dos_is_dir("\\kovmosk\\rpt")) plat::dos_mkdir("\\kovmosk\\rpt");
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

const std::string& run_start_time() { return g_run_start; }
void set_run_start_time(std::string_view text) { g_run_start = std::string(text); }

int16_t seqstartutil() {
    g_run_start = Get_dt();
    // An old document can never be printed for a new run.
    plat::dos_remove("\\kovmosk\\rpt\\oktoship");
    const auto debug = plat::env_get("DEBUG");
    if ((debug && *debug == "ON") || manual_adjustment_mode()) return 0;
    if (TestMode == TESTMODE_FULL && LogMode == LOG_ON) return 0;
    show_and_wait(Lines{"\t    \t\tOperator - NOTE!!!", "",
                        TestMode != TESTMODE_FULL ? "The Test Mode is not set to FULL." : "",
                        LogMode != LOG_ON ? "The Log Data Mode is not set to ALL." : "", "",
                        "The Instrument under test CANNOT be shipped after test completion.",
                        "           ( OK TO SHIP document will NOT be printed )"});
    return 0;
}

int16_t seqendutil(int16_t end_code) {
    const std::string printer = report_printer();
    clear_report_printed();
    clear_title_and_message();
    if (LogMode == LOG_OFF || manual_adjustment_mode() || g_run.datalog_path.empty()) return 0;

    const std::string& path = g_run.datalog_path;
    std::unique_ptr<std::FILE, FileCloser> file(plat::dos_fopen(path, "rb"));
    if (!file) {
        post_error("seqendutil(): CAN'T OPEN " + path);
        return -1;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        post_error("seqendutil():  FSEEK FAILED");
        return -1;
    }
    const long size = std::ftell(file.get());
    if (size > kBusyFileSize) show_title("One Moment Please, I'm Busy");
    std::rewind(file.get());

    dlf::LineReader in(file.get());
    const LastRun run = findlastseq(in, g_run_start);
    if (run.rc != 0) return -1;
    clear_title();
    if (!run.found) {
        if (size == 0) {
            file.reset();
            plat::dos_remove(path);
        }
        return 0;
    }
    make_report_folder();
    if (LogMode != LOG_DEBUG && ship_allowed(end_code) && genshipdoc() != 0) return -1;
    const int16_t rc = report_options(in, run.offset);
    file.reset();
    // The report's "please wait" must not stay over the menu that comes next.
    clear_title();
    if (printer != "lpt1" && report_printed()) {
        wait_return(Lines{"Press ALT P, then press RETURN to start printer"});
        clear_message();
    }
    return rc;
}
