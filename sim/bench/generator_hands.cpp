#include "sim/bench/generator_hands.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "sim/bench/bench.h"
#include "sim/instruments/manual_sine.h"
#include "sim/vdx540/vdx540.h"

namespace sim {

namespace {

bool starts(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// The row holding `text`, or nullptr.
const std::string* row_with(const Operator::Screen& s, const std::string& text) {
    for (const std::string& r : s)
        if (r.find(text) != std::string::npos) return &r;
    return nullptr;
}

// The number between "<" and ">" after `after` in the row.
double bracketed(const std::string& row, size_t after = 0) {
    const size_t a = row.find('<', after);
    if (a == std::string::npos) return NAN;
    return std::strtod(row.c_str() + a + 1, nullptr);
}

// The number after `tag` in a row, or NaN.
double after_tag(const std::string& row, const char* tag) {
    const size_t a = row.find(tag);
    if (a == std::string::npos) return NAN;
    return std::strtod(row.c_str() + a + std::strlen(tag), nullptr);
}

// "SG253" or "SG254" in a row, or "".
std::string generator_named(const std::string& row) {
    const size_t k = row.find("SG25");
    if (k == std::string::npos || k + 5 > row.size()) return "";
    return row.substr(k, 5);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Each reading is followed once: the screen as the hands last acted on
// it, with the dial where they left it, is not acted on again -- until half
// a second of the station's time has gone by with it unchanged, when the
// readings since have said the same (a star that stays at the end of the
// gauge after a halving). A dial that stands elsewhere (a drift, a new
// round started from another setting) is followed at once. On a bench
// with the DUT the readings since must really have been made: the third
// acquisition after the turn is the first sure to have begun after it, and
// the screen shows its reading or a later one only once it is done. On a
// slow host half a second can pass before that, and a reading from before
// the turn, followed twice, turned the dial twice as far (a careless
// operator's errors could then cancel out).
bool GeneratorHands::again(bool as_left, int64_t acted_at, uint64_t acquired_at) const {
    if (!as_left) return true;
    const Vdx540* dut = bench_.dut();
    return plat::clock_us() - acted_at >= 500000 && (!dut || dut->acquisitions() >= acquired_at + 3);
}

uint64_t GeneratorHands::acquisitions() const {
    const Vdx540* dut = bench_.dut();
    return dut ? dut->acquisitions() : 0;
}

GeneratorHands::GeneratorHands(Bench& bench, std::string behaviour, uint64_t seed)
    : bench_(bench), behaviour_(std::move(behaviour)), random_(seed) {}

double GeneratorHands::by_hand(double target) {
    if (behaviour_ == "careless") {
        // Several per cent off, either way.
        std::uniform_real_distribution<double> d(0.04, 0.08);
        const double e = d(random_);
        return target * (1 + (std::bernoulli_distribution(0.5)(random_) ? e : -e));
    }
    std::normal_distribution<double> d(0.0, 0.0015);
    return target * (1 + std::clamp(d(random_), -0.005, 0.005));
}

Twin* GeneratorHands::generator(const std::string& name) {
    const std::string driver = lower(name);
    for (const StationInstrument& e : bench_.inventory())
        if (e.manual && e.cls == "Sg" && e.driver == driver) return bench_.instrument("Sg", e.unit);
    return nullptr;
}

void GeneratorHands::set(Twin* g, const std::string& control, double value, const char* unit) {
    if (!g) return;
    char text[48];
    std::snprintf(text, sizeof text, "%.6g %s", value, unit);
    bench_.wiring().set_control(g->label() + " " + control, text);
    bench_.bench_operator().note("set " + g->label() + " " + control + " to " + text);
}

void GeneratorHands::look(const Operator::Screen& s, int key) {
    if (behaviour_ == "idle") return;
    if (key == plat::keys::RETURN) instructions(s);
    frequency_guidance(s);
    level_guidance(s);
    not_triggered(s);
}

// "SET: sg253 (SG unit 3) FREQUENCY control(s) to 100 MHz." and the rest of
// the manual generator driver's instructions, on Return.
void GeneratorHands::instructions(const Operator::Screen& s) {
    for (const std::string& row : s) {
        if (!starts(row, "SET: sg25")) continue;
        Twin* g = generator(row.substr(5, 5));
        if (!g) continue;
        const size_t to = row.find(" to ");
        const std::string value = to == std::string::npos ? "" : row.substr(to + 4);
        if (row.find("FREQUENCY control(s) to ") != std::string::npos) {
            set(g, "FREQUENCY", by_hand(shown_quantity(value)), "Hz");
        } else if (row.find("AMPLITUDE control(s) to ") != std::string::npos ||
                   row.find("AMPLITUDE control to ") != std::string::npos) {
            set(g, "AMPLITUDE", by_hand(shown_quantity(value)), "V p-p");
        } else if (row.find("AMPLITUDE MULTIPLIER to ") != std::string::npos) {
            std::string m = value;
            if (!m.empty() && m.back() == '.') m.pop_back();
            bench_.wiring().set_control(g->label() + " AMPLITUDE MULTIPLIER", m);
        } else if (row.find("RANGE to REFerence") != std::string::npos) {
            bench_.wiring().set_control(g->label() + " RANGE", "REFerence");
        } else if (row.find("FINE control to") != std::string::npos) {
            bench_.wiring().set_control(g->label() + " FINE", "'0'");
        } else if (row.find("for REF 6 MHz") != std::string::npos) {
            bench_.wiring().set_control(g->label() + " REF", "IN");
        }
    }
}

void GeneratorHands::frequency_guidance(const Operator::Screen& s) {
    if (const std::string* push = row_with(s, " REF BUTTON IN FOR ")) {
        Twin* g = generator(generator_named(*push));
        ManualSineState st;
        if (g && manual_sine_state(*g, &st) && !st.reference) {
            bench_.wiring().set_control(g->label() + " REF", "IN");
            bench_.bench_operator().note("pushed " + g->label() + " REF button in");
        }
    }
    const std::string* target_row = row_with(s, " FREQUENCY FOR <");
    if (!target_row) return;
    const std::string name = generator_named(*target_row);
    const bool adjust = row_with(s, "ADJUST the " + name + " GENERATOR FREQUENCY") != nullptr;
    const std::string* reading_row = row_with(s, name + " FREQUENCY IS NOW");
    const std::string* unable = row_with(s, "UNABLE to MEASURE " + name + " FREQUENCY");
    // Without the call to adjust (a check of a frequency set before) the
    // operator still trims a reading outside the bounds shown.
    const double reading_mhz = reading_row ? bracketed(*reading_row) : NAN;
    const double low = after_tag(*target_row, "MIN="), high = after_tag(*target_row, "MAX=");
    const bool outside = reading_mhz > 0 && low > 0 && high > 0 && (reading_mhz < low || reading_mhz > high);
    if (!adjust && !unable && !outside) return;
    Twin* g = generator(name);
    ManualSineState st;
    if (!g || !manual_sine_state(*g, &st)) return;
    const std::string seen = *target_row + "|" + (reading_row ? *reading_row : "") + (unable ? "|unable" : "");
    if (!again(seen == last_frequency_ && st.dial_hz == left_hz_, frequency_at_, frequency_acquired_)) return;
    const double target = bracketed(*target_row) * 1e6;
    const double reading = reading_row ? bracketed(*reading_row) * 1e6 : 0;
    if (!(target > 0)) return;
    // Near the target (dial and reading within 10 %) the dial is trimmed by
    // the ratio the reading shows; otherwise it is turned to the target, as
    // a technician reads it off the dial's own scale.
    auto near = [target](double v) { return std::fabs(v / target - 1) <= 0.10; };
    const bool trim = reading > 0 && !unable && near(reading) && near(st.dial_hz);
    const double next = trim ? st.dial_hz * target / reading : target;
    set(g, "FREQUENCY", by_hand(next), "Hz");
    last_frequency_ = seen;
    left_hz_ = manual_sine_state(*g, &st) ? st.dial_hz : NAN;
    frequency_at_ = plat::clock_us();
    frequency_acquired_ = acquisitions();
}

void GeneratorHands::level_guidance(const Operator::Screen& s) {
    if (!row_with(s, "Adjust the GENERATOR AMPLITUDE until (stars) line up")) return;
    const std::string* title = row_with(s, " GENERATOR LEVEL - ");
    if (!title) title = row_with(s, " REFERENCE LEVEL  - ");
    if (!title) return;
    // The gauge: a row of '-' with the star where the level stands, the
    // centre (position 30) the target.
    int position = -1;
    for (const std::string& r : s) {
        const size_t star = r.find('*');
        if (star == std::string::npos || r.size() < 40) continue;
        if (r.find_first_not_of("-*") != std::string::npos) continue;
        position = static_cast<int>(star);
        break;
    }
    if (position < 0) return;
    Twin* g = generator(generator_named(*title));
    ManualSineState st;
    if (!g || !manual_sine_state(*g, &st)) return;
    const std::string seen = *title + "|" + std::to_string(position);
    if (!again(seen == last_level_ && st.dial_vpp == left_vpp_, level_at_, level_acquired_)) return;
    // At either end of the gauge the level is off its scale: halve or
    // double it and look again.
    const double ratio = position <= 0 ? 2.0 : position >= 60 ? 0.5 : 30.0 / position;
    set(g, "AMPLITUDE", by_hand(st.dial_vpp * ratio), "V p-p");
    last_level_ = seen;
    left_vpp_ = manual_sine_state(*g, &st) ? st.dial_vpp : NAN;
    level_at_ = plat::clock_us();
    level_acquired_ = acquisitions();
}

void GeneratorHands::not_triggered(const Operator::Screen& s) {
    if (!row_with(s, "DUT NOT TRIGGERED, CHECK CABLES, GENERATOR AMPLITUDE")) return;
    const std::string* expect = row_with(s, " MHz SIGNAL from SG25");
    if (!expect) return;
    if (*expect == last_trigger_) return;
    last_trigger_ = *expect;
    Twin* g = generator(generator_named(*expect));
    ManualSineState st;
    if (!g || !manual_sine_state(*g, &st)) return;
    const double hz = std::strtod(expect->c_str() + expect->find("EXPECT ") + 7, nullptr) * 1e6;
    if (hz > 0 && !st.reference) set(g, "FREQUENCY", by_hand(hz), "Hz");
    if (st.dial_vpp < 0.1) set(g, "AMPLITUDE", by_hand(0.5), "V p-p");
}

}  // namespace sim
