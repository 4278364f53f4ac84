#include "testlib/setup_dut.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "control/cntl_interface.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_misc.h"
#include "gpib/dutio.h"
#include "help/help.h"
#include "instruments/drvr_misc.h"
#include "platform/env.h"
#include "testlib/dut_helpers.h"
#include "testlib/dut_query.h"
#include "testlib/multi_txt.h"
#include "testlib/testmalloc.h"
#include "testlib/tmode.h"

namespace {

std::string g_firmware;

std::string printf_text(const char* fmt, double a, double b) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

bool sequence_is_cal_or_pv() {
    return g_run.sequence_name.find("CAL") != std::string::npos ||
           g_run.sequence_name.find("PV") != std::string::npos;
}

// The station's temperature against the limits of the sequence's step: at
// most three readings, each out-of-range one with its warning.
void check_temperature(const StepRecord& limits) {
    for (int reading = 0; reading < 3; ++reading) {
        double t = 0.0;
        Temperature(&t);
        std::string warning;
        if (t < limits.absolute[0])
            warning = printf_text("Warning: Temperature of %.0f deg. is below minimum requirement of %.0f deg.", t,
                                  limits.absolute[0]);
        else if (t > limits.absolute[1])
            warning = printf_text("Warning: Temperature of %.0f deg. exceeds maximum recommended of %.0f deg.", t,
                                  limits.absolute[1]);
        if (warning.empty()) return;
        show_and_wait(warning);
    }
}

int16_t check_humidity() {
    VariableRecord highest;
    if (CntlVar("HUMIDITY", &highest, SCOPE_STEP) != 0) return -1;
    double h = 50.0;
    if (!g_tmode.manual_gen) Humidity(&h);
    if (h > highest.value)
        show_and_wait(printf_text("Warning: Humidity of %.0f %% exceeds maximum recommended of %.0f %%", h,
                                  highest.value));
    return 0;
}

int16_t identity_check() {
    std::string model = g_run.dut_name;
    size_t letters = 0;
    while (letters < model.size() && std::isalpha(static_cast<unsigned char>(model[letters]))) ++letters;
    model.erase(0, letters);
    std::string reply;
    if (dutq::ask("ID?", &reply, 199) != 0) return -1;
    reply = reply.substr(0, reply.find('\n'));
    if (reply.find(model) == std::string::npos) {
        beep();
        show_warning(Lines{"DUT ID DOES NOT MATCH SELECTED DUT TYPE", reply});
        test_error("SETUP_DUT", "DUT ID DOES NOT MATCH SELECTED DUT TYPE");
        return -1;
    }
    const size_t fv = reply.find("FV");
    g_firmware = fv == std::string::npos ? "" : reply.substr(fv);

    std::string tmode = plat::env_get("TMODE").value_or("");
    make_upper(tmode);
    if (sequence_is_cal_or_pv() && tmode.find('V') != std::string::npos) {
        const char* ship = nullptr;
        if (CntlText("SHIP_REV", &ship, SCOPE_TEST) != 0) return -1;
        if (ship && std::strcmp(ship, "NONE") != 0 && g_firmware.find(ship) == std::string::npos) {
            for (int k = 0; k < 3; ++k) {
                beep();
                show_warning(Lines{"INCORRECT FIRMWARE REVISION", std::string("ONLY FIRMWARE REV ") + ship +
                                                                      " IS SHIPPABLE"});
            }
        }
    }
    return 0;
}

int16_t base_settings() {
    if (identity_check() != 0) return -1;
    static const char* const kCommands[] = {
        "RECALL:SETUP FACTORY", "DATA:START 1;STOP 500", "DATA:ENCDG SRIBINARY", "HEADER OFF", "DESE 255",
        "*ESE 255",             "*SRE 32",               "SAVE:SETUP 1",         "CLEARMENU"};
    for (const char* c : kCommands)
        if (DutWrite(c) < 0) return -1;
    wait_seconds(2);
    return FLUSH_SRQS();
}

}  // namespace

const std::string& dut_firmware() { return g_firmware; }

int16_t setup_dut() {
    read_tmode();
    show_title("Dut Turn On and Initial Setups");
    g_run.event_query = "evmsg?";

    if (CntlUtil("SETUP_DUT") != 0) return -1;
    const char* topic = nullptr;
    if (CntlText("HELPTOPIC", &topic, SCOPE_TEST) != 0) return -1;
    if (topic && std::strcmp(topic, "NONE") != 0 && set_help_topic(topic) != 0) return -1;
    StepRecord limits;
    if (!CntlFirstUtil(g_run.sequence_name, &limits)) return -1;

    if (show_cntl_text("OPER_WARMUP", SCOPE_SECTION) < 0) return -1;
    if (show_cntl_text("CONNECT_PWR", SCOPE_STEP) < 0) return -1;
    if (g_tmode.manual_gen && show_cntl_text("ENTER_TEMP", SCOPE_SECTION) < 0) return -1;
    check_temperature(limits);
    if (check_humidity() != 0) return -1;
    if (show_cntl_text("CONNECT_SM", SCOPE_STEP) < 0) return -1;
    if (show_cntl_text("TURN_ON", SCOPE_STEP) < 0) return -1;
    TextList lengths = nullptr;
    if (CntlMText("REC_LENGTHS", &lengths, SCOPE_TEST) < 0) return -1;
    set_record_lengths(lengths);

    if (DutSrqOK() != 0) return -1;
    const int16_t result = base_settings();
    DutSrqNOK();
    if (result != 0) return -1;
    clear_title_and_message();
    return 0;
}
