// The counter of the KOV 3780 oscilloscope (inputs A and B at the scope's
// front panel).
//
// Its language: "CTR FUNC:FREQ|PER|WIDTH|TOTAL", "CTR ATT<ch>:X1|X10",
// "CTR AUTO:ON|OFF", "CTR AVG:<n>", "CTR CLEAR", "CTR COUP<ch>:AC|DC",
// "CTR LEV<ch>:<volts>", "CTR SLOPE<ch>:PLUS|MINUS", "CTR TERM<ch>:50|1M",
// "CTR INIT"; "CTR AMPL<ch>?" answers the peak-to-peak volts; "RQS?" and
// "RQS ON; OPC ON; CTRS?" as the 3780's multimeter (a reading and status 66
// when it is done; 98, 99 errors).
//
// Figures (the counter's data in the 3780 operator manual): 0.1 Hz to
// 200 MHz; trigger levels +-5 V (x1), +-50 V (x10); 1 to 1000 averages.
// FREQ_SPEC and PER_SPEC give the lower and upper tolerance of a reading,
// in per cent of it: +-0.01 % below 10 kHz (the gate's count), +-0.001 %
// to 200 MHz (the time base's 10 ppm); periods the same by their frequency.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <string>

#include "config/config.h"
#include "drivers/counter_common.h"
#include "drivers/drivers.h"
#include "drivers/drv_common.h"
#include "executive/os_env.h"
#include "instruments/drvr_parse.h"
#include "instruments/drvr_util.h"

namespace {

constexpr dcdrv::Model kModel{"CTR ATT%s:X%s", "CTR COUP%s:%s", "CTR SLOPE%s:%s", "PLUS", "MINUS",
                              "CTR TERM%s:%s", "CTR LEV%s:%g", "CTR AVG:%.0f", "CTR AMPL%s?", "CTR AUTO:%s",
                              1000};

constexpr KeywordRow kModes[] = {
    {"FREQ", "CTR FUNC:FREQ"}, {"PERIOD", "CTR FUNC:PER"}, {"WIDTH", "CTR FUNC:WIDTH"}, {"TOTAL", "CTR FUNC:TOTAL"},
};

constexpr SpecRow kFreqSpec[] = {{0.1, 1e4, -0.01, 0.01}, {1e4, 200e6 * 1.000001, -0.001, 0.001}, {-1.0, 0, 0, 0}};
constexpr SpecRow kPerSpec[] = {{5e-9 / 1.000001, 1e-4, -0.001, 0.001}, {1e-4, 10.000001, -0.01, 0.01}, {-1.0, 0, 0, 0}};

int16_t mode(const Words& w) { return drv::write_mapped(w, kModes, "DC MODE"); }

int16_t ready(const Words&) {
    const int16_t stb = drv::poll_status();
    if (stb < 0) return -1;
    if (stb == drv::KOV_EXECUTION_ERROR || stb == drv::KOV_INTERNAL_ERROR)
        return err_text("DRIVER ERROR-> DC SRQ byte indicates internal or execution error");
    *dcdrv::result() = stb == drv::KOV_COMPLETE ? 1 : 0;
    return 0;
}

int16_t send(const Words& w) { return drv::kov3780_reading("CTRS?", drv::send_timeout(w[1]), dcdrv::result()); }
int16_t freq_spec(const Words& w) { return drv::spec_keyword(w, "DC", kFreqSpec, dcdrv::result(), true); }
int16_t per_spec(const Words& w) { return drv::spec_keyword(w, "DC", kPerSpec, dcdrv::result(), true); }
int16_t clear(const Words&) { return instr_write("CTR CLEAR"); }
int16_t reset(const Words&) {
    dcdrv::reset_inputs();
    return instr_write("CTR INIT");
}

constexpr CommandRow kTable[] = {
    {"AMPL", dcdrv::ampl},   {"ATT", dcdrv::att},     {"AUTO", dcdrv::automatic}, {"AVGS", dcdrv::avgs},
    {"CLEAR", clear},        {"COUP", dcdrv::coup},   {"LEVEL", dcdrv::level},    {"MODE", mode},
    {"READY?", ready},       {"RESET", reset},        {"SEND", send},             {"SLOPE", dcdrv::slope},
    {"TERM", dcdrv::term},   {"FREQ_SPEC", freq_spec}, {"PER_SPEC", per_spec},    {"NATIVE", native_command},
};

}  // namespace

int16_t dc3780(const char* command, double* result) {
    trace_driver("dc3780()");
    dcdrv::use(kModel, result);
    return run_driver("KOV 3780 COUNTER", command, kTable);
}
