// Manual-generator assistance: routing a manual leveled sine generator to
// the DUT and guiding the operator to its frequency and amplitude against
// the DUT's own readings.
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include "procedures/manual_gen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/menu.h"
#include "executive/os_env.h"
#include "gpib/dutio.h"
#include "instruments/os_route.h"
#include "platform/brk.h"
#include "testlib/testmalloc.h"
#include "testlib/dut_helpers.h"

namespace {

ManualGenState g;

constexpr double kBelowSg254 = 245e6;   // SG253 below, SG254 from here up
constexpr double kReferenceHz = 6e6;    // the SG254's reference output
constexpr double kReadingMax = 700e6;   // a frequency reading above counts as 0
constexpr int16_t kUnableToMeasure = 2202;
constexpr int kAcquireTimeout = 120;
constexpr int kGaugeCentre = 30, kGaugeEnd = 60;
constexpr double kBand = 0.10;          // the amplitude band, +-10 % of the target
constexpr double kSineCrest = 2.828;    // peak to peak per rms
constexpr double kCheckAbove = 0.8;     // divisions: enough signal to check the frequency

std::string fmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* format, ...) {
    char buf[200];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

int16_t dut(const std::string& command) { return DutWrite(command) < 0 ? -1 : 0; }

int number_of(int generator) { return generator + 2; }  // SG253, SG254

bool reference(int generator, int16_t mode) { return mode == kManualReference && generator == 2; }

// The first message line of the frequency routines.
std::string frequency_target_line(int generator, double f, double tol, int16_t mode) {
    if (reference(generator, mode)) return fmt("PUSH SG25%d REF BUTTON IN FOR %.2lf MHz", 4, f / 1e6);
    return fmt("SET SG25%d FREQUENCY FOR <%.3lf> MHz MIN=%.3lf MAX=%.3lf", number_of(generator), f / 1e6,
               (f - f * tol) / 1e6, (f + f * tol) / 1e6);
}

// Each round of the guidance loops is a check point: the interrupt key
// (the only way out of a loop the operator cannot satisfy) is noticed even
// when the DUT answers at once.
void round_check() { plat::break_check(); }

// One frequency reading of the measured channel: 0 with the reading, 1
// when the DUT could not measure it, -1 on a failure.
int16_t read_frequency(double* m) {
    round_check();
    if (doacquire(kAcquireTimeout) != 0) return -1;
    if (DutSrqOK() != 0) return -1;
    if (immedmeasure(m, g.measured_channel, 3, 0) != 0) {
        DutSrqNOK();
        return -1;
    }
    int16_t event = -1;
    const int16_t waited = DutWait(&event, 1);
    DutSrqNOK();
    if (waited < 0) return -1;
    if (event == kUnableToMeasure) return 1;
    if (!(*m <= kReadingMax)) *m = 0;
    return 0;
}

// The amplitude of the measured channel in divisions.
int16_t read_divisions(double* a) {
    round_check();
    if (doacquire(kAcquireTimeout) != 0) return -1;
    double rms = 0;
    if (immedmeasure(&rms, g.measured_channel, 4, 0) != 0) return -1;
    *a = rms * kSineCrest / g.volts_per_div;
    return 0;
}

// set_frequency (wait for a trigger, titles, summary) and check_frequency.
int16_t frequency_loop(int gen, double f, double tol, int16_t mode, int n, bool check) {
    if (reference(gen, mode)) f = kReferenceHz;
    if (!check && wait_triggered(gen, f) != 0) return -1;
    int good = 0;
    while (good < n) {
        double m = 0;
        const int16_t r = read_frequency(&m);
        if (r < 0) return -1;
        if (r == 1) {
            // No reading is no good reading: the run starts again.
            good = 0;
            show_message(Lines{fmt("SET SG25%d FREQUENCY FOR <%.3lf> MHz MIN=%.3lf MAX=%.3lf", number_of(gen), f / 1e6,
                                   (f - f * tol) / 1e6, (f + f * tol) / 1e6),
                               fmt("UNABLE to MEASURE SG25%d FREQUENCY", number_of(gen))});
            continue;
        }
        const Lines lines{frequency_target_line(gen, f, tol, mode),
                          fmt("SG25%d FREQUENCY IS NOW  <%.3lf> MHz", number_of(gen), m / 1e6)};
        const bool ok = std::fabs(f - m) <= f * tol;
        if (check) {
            if (ok) {
                clear_message();
                ++good;
            } else {
                show_message(lines);
                good = 0;
            }
            continue;
        }
        show_message(lines);
        if (ok) {
            show_title(fmt("THE SG25%d FREQUENCY is ACCEPTABLE", number_of(gen)));
            ++good;
        } else {
            good = 0;
            show_title(mode == kManualReference ? fmt("SET THE SG25%d FOR REFERENCE OUTPUT", number_of(gen))
                                                : fmt("ADJUST the SG25%d GENERATOR FREQUENCY", number_of(gen)));
        }
    }
    clear_title();
    if (check) {
        clear_message();
        return 0;
    }
    Lines summary{reference(gen, mode) ? fmt("SG25%d REF BUTTON IN FOR %.2lf MHz ?", 4, f / 1e6)
                                       : fmt("SG25%d FREQUENCY SET TO <%.3lf> MHz MIN=%.3lf MAX=%.3lf ?",
                                             number_of(gen), f / 1e6, (f - f * tol) / 1e6, (f + f * tol) / 1e6)};
    if (mode != kManualFrequencyOnly)
        summary.push_back(fmt("SG25%d AMPLITUDE IS SET FOR %.2lf DIVISIONS ?", number_of(gen), g.target));
    show_message(summary);
    return 0;
}

// A gauge label: the whole number, or in two significant digits with its
// exponent ("1.2e+03", the seven characters a label may have) when the
// whole number would need more than three digits.
std::string gauge_label(double v) {
    const double whole = std::floor(v);
    if (whole < 1000) return fmt("%d", static_cast<int>(whole));
    return fmt("%.1e", v);
}

bool contains(std::string_view text, std::string_view what) {
    auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    for (size_t i = 0; i + what.size() <= text.size(); ++i) {
        bool same = true;
        for (size_t k = 0; k < what.size() && same; ++k) same = up(text[i + k]) == up(what[k]);
        if (same) return true;
    }
    return false;
}

int16_t route_to(int gen, int channel) { return route_manual(gen, channel, 0); }

// pnp_manual_setup and glitch_manual_setup: CH1 at 0.05 V per division, a
// target of 7 divisions.
int16_t trigger_setup(const char* command, double tol, bool horizontal) {
    const std::optional<double> f = keyword_value("FREQ", command ? command : "");
    if (!f) return 0;
    const int gen = manual_generator_for(*f);
    g.measured_channel = 1;
    g.volts_per_div = 0.05;
    g.target = 7;
    if (dut(":TRIGGER:MAIN:TYPE EDGE") || dut(":TRIGGER:MAIN:EDGE:SOURCE CH1")) return -1;
    if (horizontal && dut(":HORIZ:MAIN:SCALE 500e-9")) return -1;
    if (route_to(gen, 1) != 0) return -1;
    if (set_amplitude(gen, *f, tol, 1) != 0 || set_frequency(gen, *f, tol, 1, 3) != 0) return -1;
    if (confirm_source() != 0) return -1;
    if (horizontal && dut(":HORIZ:MAIN:SCALE 50e-9")) return -1;
    for (const char* c : {"TRIGGER:MAIN:MODE NORMAL; TYPE PULSE", "ACQUIRE:MODE SAMPLE; STOPAFTER RUNSTOP",
                          "ACQUIRE:STATE RUN"})
        if (dut(c)) return -1;
    show_message(horizontal ? "PNP LATENCY CALIBRATION" : "PERFORMING GLITCH TRIGGER CALIBRATION");
    return 0;
}

}  // namespace

ManualGenState& manual_gen_state() { return g; }

int manual_generator_for(double frequency) { return frequency < kBelowSg254 ? 1 : 2; }

std::optional<double> keyword_value(std::string_view keyword, std::string_view command) {
    const std::string key = std::string(keyword) + " ";
    for (size_t i = 0; i + key.size() <= command.size(); ++i) {
        if (!contains(command.substr(i, key.size()), key)) continue;
        // A word of its own: not the end of a longer word ("SETFREQ"); the
        // procedures write it after ";", "," or a blank.
        if (i > 0) {
            const unsigned char before = static_cast<unsigned char>(command[i - 1]);
            if (std::isalnum(before) || before == '_') continue;
        }
        const std::string rest(command.substr(i + key.size(), command.find(';', i) - (i + key.size())));
        char* end = nullptr;
        const double v = std::strtod(rest.c_str(), &end);
        if (end == rest.c_str()) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

int16_t wait_triggered(int generator, double frequency) {
    trace_driver("wait_triggered()");
    if (dut(":ACQUIRE:STOPAFTER RUNSTOP") || dut(":ACQUIRE:STATE RUN")) return -1;
    wait_seconds(2);
    for (;;) {
        std::string state;
        if (read_dut_str("TRIGGER:STATE?", &state) != 0) return -1;
        if (!state.empty() && state[0] == 'T') {
            clear_title();
            return 0;
        }
        beep();
        show_title("DUT NOT TRIGGERED, CHECK CABLES, GENERATOR AMPLITUDE");
        const ManualRouting r = manual_routing();
        std::string expect = fmt("EXPECT %.2lf MHz SIGNAL from SG25%d on DUT CHANNEL(S) %d", frequency / 1e6,
                                 number_of(generator), r.channel ? r.channel : g.measured_channel);
        if (r.second) expect += " and  " + std::to_string(r.second);
        show_message(expect);
        wait_seconds(1);
    }
}

int16_t set_frequency(int generator, double frequency, double tolerance, int16_t mode, int count) {
    trace_driver("set_frequency()");
    return frequency_loop(generator, frequency, tolerance, mode, count, false);
}

int16_t check_frequency(int generator, double frequency, double tolerance, int16_t mode, int count) {
    trace_driver("check_frequency()");
    return frequency_loop(generator, frequency, tolerance, mode, count, true);
}

int16_t set_amplitude(int generator, double frequency, double tolerance, int16_t mode) {
    trace_driver("set_amplitude()");
    if (reference(generator, mode)) frequency = kReferenceHz;
    const double top = generator == 1 ? 4.0 : 5.0;  // volts the generator gives
    if (g.volts_per_div * g.target > top) g.target = top / g.volts_per_div;
    const Lines labels{"0", gauge_label(g.target), gauge_label(2 * g.target)};
    const double right_whole = std::floor(2 * g.target);
    const double right = right_whole >= 1 && right_whole < 1000 ? right_whole : 2 * g.target;
    const double low = g.target * (1 - kBand), high = g.target * (1 + kBand);
    auto inside = [&](double a) { return a >= low && a <= high; };
    const std::string title = mode == kManualReference
                                  ? fmt("ADJUST SG25%d REFERENCE LEVEL  - %.3lf MHz", number_of(generator), frequency / 1e6)
                                  : fmt("ADJUST SG25%d GENERATOR LEVEL - %.3lf MHz", number_of(generator), frequency / 1e6);
    show_title(title);
    if (wait_triggered(generator, frequency) != 0) return -1;

    // Three readings in the band already: nothing to ask of the operator.
    bool checked = false;
    int in_band = 0;
    for (int k = 0; k < 3; ++k) {
        double a = 0;
        if (read_divisions(&a) != 0) return -1;
        if (!inside(a)) break;
        if (a > kCheckAbove && !checked) {
            checked = true;
            if (check_frequency(generator, frequency, tolerance, mode, 2) != 0) return -1;
        }
        ++in_band;
    }
    if (in_band == 3) {
        clear_title();
        return 0;
    }

    int count = 0;
    checked = false;
    while (count < 5) {
        double a = 0;
        if (read_divisions(&a) != 0) return -1;
        if (!checked && a > kCheckAbove) {
            reset_adjust_gauge();
            checked = true;
            if (check_frequency(generator, frequency, tolerance, mode, 2) != 0) return -1;
        }
        double p = std::min<double>(kGaugeEnd, kGaugeEnd * a / right);
        if (!inside(a)) {
            count = 0;
            show_title(title, "Adjust the GENERATOR AMPLITUDE until (stars) line up");
        } else {
            ++count;
            p = kGaugeCentre;
            show_title(title, "THE GENERATOR AMPLITUDE is ACCEPTABLE");
        }
        if (show_adjust_position(static_cast<int>(std::max(0.0, p)), labels) != 0) return -1;
    }
    reset_adjust_gauge();
    clear_title();
    return 0;
}

int16_t confirm_source() {
    trace_driver("confirm_source()");
    if (dut(":ACQUIRE:STOPAFTER RUNSTOP") || dut(":ACQUIRE:STATE RUN")) return -1;
    select_inline("Confirm Signal Source Setup", Items{"PRESS RETURN TO CONTINUE"}, 0);
    default_softkeys();
    clear_message();
    return 0;
}

int16_t route_manual(int generator, int channel, int second) {
    trace_driver("route_manual()");
    if (route_manual_generator(number_of(generator), channel, second) != 0) return -1;
    g.last_generator = generator;
    g.routed[0] = channel;
    g.routed[1] = second;
    return 0;
}

int16_t hf_manual_generator(const char* command, int16_t mode, double frequency, int channel) {
    trace_driver("hf_manual_generator()");
    if (mode == -1) return 0;
    const std::string cmd = command ? command : "";
    const int gen = manual_generator_for(frequency);
    double vpd = 0;
    if (read_dut_num(fmt("CH%d:VOLTS?", channel), &vpd) != 0) return -1;
    g.volts_per_div = vpd;
    g.measured_channel = channel;
    g.target = 6;
    if (contains(cmd, "OUT OFF") || contains(cmd, "RESET")) {
        if (Route("RESET") != 0) return -1;
        channel_path_reset();
        g.routed[0] = channel;
        g.routed[1] = 0;
    } else if (route_to(gen, channel) != 0) {
        return -1;
    }
    const std::optional<double> f = keyword_value("FREQ", cmd);
    if (f && mode != 0) {
        if (dut(":HORIZONTAL:MAIN:SCALE 5.0e-9")) return -1;
        if (set_frequency(gen, *f, 0.03, kManualFrequencyOnly, 5) != 0 || confirm_source() != 0) return -1;
    }
    if (mode != 0) return 0;
    if (dut(":HORIZONTAL:MAIN:SCALE 25.0e-9")) return -1;
    if (set_amplitude(gen, frequency, 0.02, kManualReference) != 0) return -1;
    if (set_frequency(gen, frequency, 0.02, kManualReference, 3) != 0) return -1;
    return confirm_source();
}

int16_t pnp_manual_setup(const char* command) {
    trace_driver("pnp_manual_setup()");
    return trigger_setup(command, 0.02, true);
}

int16_t glitch_manual_setup(const char* command) {
    trace_driver("glitch_manual_setup()");
    return trigger_setup(command, 0.01, false);
}

int16_t trigpos_manual_setup(const char* command) {
    trace_driver("trigpos_manual_setup()");
    const std::optional<double> f = keyword_value("FREQ", command ? command : "");
    if (!f) return 0;
    std::string source;
    if (read_dut_str("TRIG:MAIN:EDGE:SOURCE?", &source) != 0) return -1;
    if (source.size() < 3 || source[2] < '1' || source[2] > '4') {
        test_error("trigpos_manual_setup", "UNEXPECTED TRIGGER SOURCE <" + source + ">");
        return -1;
    }
    g.measured_channel = source[2] - '0';
    g.volts_per_div = 0.1;
    const int gen = manual_generator_for(*f);
    const ManualRouting r = manual_routing();
    if (number_of(gen) != r.generator && route_manual(gen, r.channel ? r.channel : g.measured_channel, r.second) != 0)
        return -1;
    if (dut("ACQUIRE:MODE SAMPLE")) return -1;
    std::string kept;
    if (read_dut_str("HORIZ:MAIN:SCALE?", &kept) != 0) return -1;
    if (dut("HORIZ:MAIN:SCALE 1.0e-9")) return -1;
    g.target = 7;
    if (set_amplitude(gen, *f, 0.05, 1) != 0 || set_frequency(gen, *f, 0.05, 1, 3) != 0 || confirm_source() != 0)
        return -1;
    if (dut(fmt("HORIZ:MAIN:SCALE %e", std::strtod(kept.c_str(), nullptr))) || dut(":ACQUIRE:MODE AVERAGE;NUMAVG 32"))
        return -1;
    show_message("PERFORMING TRIGGER POSITION CALIBRATION");
    return 0;
}

int16_t pnp_adjust_frequency(double* result) {
    trace_driver("pnp_adjust_frequency()");
    const std::string title = "ADJUST FREQUENCY UNTIL TRIGGER INDICATOR TOGGLES BETWEEN READY and TRIG'D";
    double largest = 0;
    int good = 0;
    while (good < 8) {
        round_check();
        double sum = 0;
        for (int k = 0; k < 5; ++k) {
            double r = 0;
            if (acquire_rate(200, &r) != 0) return -1;
            sum += r;
        }
        const double r = sum / 5;
        largest = std::max({largest, r, 8.0});
        double p = std::min<double>(kGaugeEnd, kGaugeEnd / largest * r);
        if (r >= 0.1 && r <= 0.8 * largest) {
            ++good;
            p = kGaugeCentre;
            show_title(title, "FREQUENCY OK, HANDS OFF SG253");
        } else {
            good = 0;
            show_title(title, "CORRECT FREQUENCY is INDICATED WHEN |*|'s LINE UP");
        }
        if (show_adjust_position(static_cast<int>(p), Lines{}) != 0) return -1;
    }
    reset_adjust_gauge();
    show_message("NOW MEASURING SG253 FREQUENCY");
    if (setrecordlength(2000) != 0) return -1;
    for (const char* c : {":TRIGGER:MAIN:TYPE EDGE", ":HORIZ:MAIN:SCALE 100e-9", ":ACQUIRE:MODE AVERAGE;NUMAVG 128"})
        if (dut(c)) return -1;
    if (doacquire(kAcquireTimeout) != 0) return -1;
    double m = 0;
    if (immedmeasure(&m, g.measured_channel, 3, 0) != 0) return -1;
    // A DUT that found no period answers a huge number: no half period.
    if (!(m > 0 && m <= kReadingMax)) {
        test_error("pnp_adjust_frequency", "NO SG253 FREQUENCY READING");
        return -1;
    }
    *result = 1.0 / (m * 2.0);
    if (dut(":HORIZ:MAIN:SCALE 50e-9")) return -1;
    if (setrecordlength(500) != 0) return -1;
    for (const char* c : {"ACQUIRE:MODE SAMPLE", "TRIGGER:MAIN:MODE NORMAL; TYPE PULSE",
                          "ACQUIRE:MODE SAMPLE; STOPAFTER RUNSTOP", "ACQUIRE:STATE RUN"})
        if (dut(c)) return -1;
    clear_title();
    return 0;
}
