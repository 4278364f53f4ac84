// The OK-to-ship document of a passed full calibration or verification.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "datalog/report.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "executive/os_sel_mode.h"
#include "executive/util_sleep.h"
#include "platform/clock.h"
#include "platform/env.h"

bool serial_ok(std::string_view sn) {
    if (sn.size() != 7) return false;
    if (std::string_view("BbJjHh").find(sn[0]) == std::string_view::npos) return false;
    if (sn[2] == '0') return false;
    for (size_t i = 1; i < 7; ++i)
        if (sn[i] < '0' || sn[i] > '9') return false;
    return true;
}

bool ship_allowed(int16_t end_code) {
    if (TestMode != TESTMODE_FULL || end_code != END_PASS) return false;
    const std::string& type = g_run.sequence_name;
    if (type != "CAL_PV" && type != "PV") return false;
    return serial_ok(g_run.dut_serial);
}

int16_t writeline(std::FILE*& file, std::string_view format, std::string_view text) {
    std::string line(format);
    if (const size_t at = line.find("%s"); at != std::string::npos) line.replace(at, 2, text);
    if (file && std::fwrite(line.data(), 1, line.size(), file) == line.size()) return 0;
    if (file) MOSKCLOSE(file);
    file = nullptr;
    post_error("writeline(): FAILED");
    return -1;
}

int16_t genshipdoc() {
    if (plat::env_get("DEBUG")) return 0;
    std::FILE* f = MOSKOPEN(kShipDocFile, "w");
    if (!f) {
        post_error(std::string("genshipdoc(): CAN'T OPEN ") + kShipDocFile);
        return -1;
    }
    const std::string station = g_run.station_name + " #" + std::to_string(g_run.station_number);
    const std::pair<const char*, std::string> lines[] = {
        {"*\t\t\t  TYPE:  %s", g_run.dut_name},
        {"*\t\t     SERIAL No:  %s", g_run.dut_serial},
        {"*\t\t     Tested On:  %s", station},
        {"*\t\t     Tested By:  %s", g_run.operator_name},
        {"*\t\t      Seq Type:  %s", g_run.sequence_name},
        {"*\t\t       Seq Rev:  %s", g_run.sequence_revision},
        {"*\t        Executable Rev:  %s", g_run.appl_revision},
    };
    auto line_of = [](const char* format, const std::string& value) {
        std::string s(format);
        s.replace(s.find("%s"), 2, value);
        return s;
    };
    if (writeline(f, "\n\n\n\n\n\n%s\n*\n*\n",
                  "**********************  O K  T O  S H I P  ***********************") != 0)
        return -1;
    for (const auto& [format, value] : lines)
        if (writeline(f, "%s\n*\n", line_of(format, value)) != 0) return -1;
    if (writeline(f, "%s*\n*\n", line_of("*\t\t\t  Date:  %s", plat::ctime_text())) != 0) return -1;
    if (writeline(f, "%s\n", "******************************************************************") != 0)
        return -1;
    if (writeline(f, "%s", "\f") != 0) return -1;
    if (std::fflush(f) != 0) {
        MOSKCLOSE(f);
        post_error("writeline(): FAILED");
        return -1;
    }
    if (MOSKCLOSE(f) != 0) return -1;

    const std::string printer = report_printer();
    show_title("OK to SHIP", "\"OK TO SHIP\" Document being printed on " + printer);
    sleep_secs(3);
    return printfile(kShipDocFile, printer);
}
