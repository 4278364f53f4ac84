#include "sim/instruments/counter_input.h"

#include <cmath>

#include "sim/instruments/signal_measure.h"

namespace sim {

CounterInput::CounterInput(Twin& owner, const CounterInputSpec& spec) : owner_(owner), spec_(spec) {
    term_[0] = owner.terminal("IN");
    term_[1] = owner.terminal("B");
    timebase_err_ = owner.random_within(spec.timebase / 2);
    reset();
}

void CounterInput::reset() {
    for (int ch = 0; ch < 2; ++ch) {
        att_[ch] = 1;
        ac_[ch] = false;
        level_[ch] = 0;
        set_term(ch, false);
    }
    auto_ = true;
    diff_ = false;
    total_start_ = -1;
    total_ = 0;
}

void CounterInput::set_term(int ch, bool fifty) {
    fifty_[ch] = fifty;
    if (term_[ch] != SignalNet::kNone) owner_.net()->set_load(term_[ch], fifty ? 50.0 : 1e6, 25e-12);
}
void CounterInput::set_attenuation(int ch, double x) { att_[ch] = x; }
void CounterInput::set_ac(int ch, bool ac) { ac_[ch] = ac; }
void CounterInput::set_level(int ch, double volts) { level_[ch] = volts; }

Signal CounterInput::input(int ch) {
    if (term_[ch] == SignalNet::kNone) return {};
    Signal s = owner_.net()->signal_at(term_[ch]);
    if (ch == 0 && diff_ && term_[1] != SignalNet::kNone) s += -1.0 * owner_.net()->signal_at(term_[1]);
    if (ac_[ch]) s.dc = 0;
    return s;
}

double CounterInput::amplitude(int ch) { return peak_to_peak(input(ch)); }

bool CounterInput::triggers(int ch) {
    const Signal s = input(ch);
    const double pp = peak_to_peak(s);
    if (pp < spec_.sensitivity * att_[ch]) return false;
    if (auto_) return true;
    // The level must lie within the swing by the sensitivity's half.
    const double mean = s.average(static_cast<double>(owner_.now_us()) / 1e6);
    const double margin = spec_.sensitivity * att_[ch] / 2;
    return level_[ch] > mean - pp / 2 + margin && level_[ch] < mean + pp / 2 - margin;
}

bool CounterInput::read(CountFunc f, int averages, double* value) {
    const int n = std::max(1, averages);
    auto noisy = [&](double v) {
        return v * (1 + timebase_err_) * (1 + owner_.random_gauss(spec_.resolution / std::sqrt(static_cast<double>(n))));
    };
    if (f == CountFunc::Total) {
        *value = total_start_ < 0 ? total_ : total_ + dominant_frequency(input(0)) * (static_cast<double>(owner_.now_us()) / 1e6 - total_start_);
        *value = std::floor(*value);
        return true;
    }
    if (!triggers(0)) return false;
    const Signal a = input(0);
    const double fa = dominant_frequency(a);
    if (fa <= 0) return false;
    switch (f) {
        case CountFunc::Freq: *value = noisy(fa); break;
        case CountFunc::Period: *value = noisy(1 / fa); break;
        case CountFunc::Width: *value = noisy(pulse_width(a)); break;
        case CountFunc::Ratio: {
            if (!triggers(1)) return false;
            const double fb = dominant_frequency(input(1));
            if (fb <= 0) return false;
            *value = fa / fb * (1 + owner_.random_gauss(spec_.resolution));
            break;
        }
        case CountFunc::Interval: {
            if (!triggers(1)) return false;
            const Signal b = input(1);
            if (a.pulses.empty() || b.pulses.empty()) return false;
            double d = std::fmod(b.pulses[0].delay - a.pulses[0].delay, 1 / fa);
            if (d < 0) d += 1 / fa;
            *value = noisy(d);
            break;
        }
        case CountFunc::Total: break;
    }
    return true;
}

void CounterInput::start() {
    total_ = 0;
    total_start_ = static_cast<double>(owner_.now_us()) / 1e6;
}

void CounterInput::stop() {
    if (total_start_ < 0) return;
    total_ += dominant_frequency(input(0)) * (static_cast<double>(owner_.now_us()) / 1e6 - total_start_);
    total_start_ = -1;
}

}  // namespace sim
