#include "sim/instruments/cal_generator.h"

#include <cmath>
#include <cstdio>

#include "sim/instruments/kov_protocol.h"

namespace sim {

namespace {

constexpr double kSquareEdge = 100e-9;

enum class Mode { Dc, Square, Edge, Marker, Current };

class CalGenerator final : public KovTwin {
public:
    CalGenerator(const TwinSetup& s, const CalGeneratorModel& m) : KovTwin(s, m.id), m_(m), term_(terminal("OUT")) {
        unit_err_ = random_within(0.025 / 5);  // per cent: a fifth of the DC accuracy
        init();
    }

private:
    void init() override {
        mode_ = Mode::Dc;
        mag_ = 0;
        mult_ = 1;
        negative_ = false;
        chop_ = false;
        falling_ = false;
        hz_ = 1e3;
        fifty_ = false;
        on_ = false;
        err_ = 0;
        apply();
    }

    Result command(const KovCommand& c, std::string& answer) override {
        const std::string& h = c.header;
        if (h == "DEV?") {
            char b[24];
            std::snprintf(b, sizeof b, "DEV %+.2f", err_);
            answer = b;
            return Result::Ok;
        }
        if (h == "MODE") {
            if (c.args.size() != 1) return Result::CommandError;
            const std::string& a = c.args[0];
            if (a == "DCV") mode_ = Mode::Dc;
            else if (a == "SQR") mode_ = Mode::Square;
            else if (a == "EDGE") mode_ = Mode::Edge;
            else if ((a == "MARK" || a == "CURR") && m_.markers_and_current) mode_ = a == "MARK" ? Mode::Marker : Mode::Current;
            else return Result::CommandError;
            mag_ = 0;
            mult_ = 1;
        } else if (h == "POL" || h == "CHOP" || h == "EDGE" || h == "TERM" || h == "TRIG" || h == "OUT") {
            if (c.args.size() != 1) return Result::CommandError;
            const std::string& a = c.args[0];
            if (h == "POL" && (a == "+" || a == "-")) negative_ = a == "-";
            else if (h == "CHOP" && (a == "ON" || a == "OFF")) chop_ = a == "ON";
            else if (h == "EDGE" && (a == "RISE" || a == "FALL")) falling_ = a == "FALL";
            else if (h == "TERM" && (a == "50" || a == "1M")) fifty_ = a == "50";
            else if (h == "TRIG" && (a == "OFF" || a == "DIV1" || a == "DIV10" || a == "DIV100")) {
            } else if (h == "OUT" && (a == "ON" || a == "OFF")) on_ = a == "ON";
            else return Result::CommandError;
        } else if (h == "MAG" || h == "MULT" || h == "FREQ" || h == "DEV") {
            const std::optional<double> v = c.number(0);
            if (!v || c.args.size() != 1) return Result::CommandError;
            if (h == "MAG") mag_ = std::fabs(*v);
            else if (h == "MULT") {
                if (*v != 1 && *v != 10 && *v != 100) return Result::ExecutionError;
                mult_ = *v;
            } else if (h == "FREQ") {
                if (!(*v >= 10 && *v <= m_.max_freq)) return Result::ExecutionError;
                hz_ = *v;
            } else {
                if (std::fabs(*v) > m_.error_limit) return Result::ExecutionError;
                err_ = *v;
            }
        } else {
            return Result::Unknown;
        }
        if (!in_range()) return Result::ExecutionError;
        apply();
        return Result::Ok;
    }

    double value() const { return mag_ * mult_; }

    bool in_range() const {
        const double v = value();
        switch (mode_) {
            case Mode::Dc:
            case Mode::Square: return v <= (fifty_ ? m_.max_volts_50 : m_.max_volts) * (1 + 1e-9);
            case Mode::Edge: return v <= m_.max_edge * (1 + 1e-9);
            case Mode::Marker: return v == 0 || (v >= 1e-9 && v <= 5);
            case Mode::Current: return v <= 0.1 * (1 + 1e-9);
        }
        return true;
    }

    void apply() {
        if (term_ == SignalNet::kNone) return;
        if (!on_) {
            net()->release(term_);
            return;
        }
        const double scale = (1 + err_ / 100) * (1 + unit_err_ / 100) * (negative_ ? -1 : 1);
        if (mode_ == Mode::Current) {
            net()->drive_current(term_, Signal::constant(value() * scale), 10.0);
            return;
        }
        // The open circuit of the source the termination names.
        const double r = fifty_ || mode_ == Mode::Edge ? 50.0 : 0.05;
        const double k = r == 50.0 ? 2.0 : 1.0;
        Signal s;
        PulseTrain p;
        p.period = 1 / hz_;
        p.width = p.period / 2;
        p.delay = now_s();
        switch (mode_) {
            case Mode::Dc:
                if (!chop_) {
                    s = Signal::constant(k * value() * scale);
                    break;
                }
                [[fallthrough]];
            case Mode::Square:
                p.low = 0;
                p.high = k * value() * scale;
                p.rise = p.fall = kSquareEdge;
                s.pulses.push_back(p);
                break;
            case Mode::Edge:
                p.low = falling_ ? k * value() * scale : 0;
                p.high = falling_ ? 0 : k * value() * scale;
                p.rise = p.fall = m_.edge_rise / 0.8;
                s.pulses.push_back(p);
                break;
            case Mode::Marker:
                if (value() <= 0) break;
                p.period = value() * (1 + err_ / 100);
                p.width = p.period / 10;
                p.rise = p.fall = p.width / 10;
                p.low = 0;
                p.high = k * 1.0 * (negative_ ? -1 : 1);
                s.pulses.push_back(p);
                break;
            case Mode::Current: break;
        }
        net()->set_load(term_, SignalNet::kInf);
        net()->drive_voltage(term_, s, r);
    }

    CalGeneratorModel m_;
    SignalNet::Terminal term_;
    double unit_err_ = 0;
    Mode mode_ = Mode::Dc;
    double mag_ = 0, mult_ = 1, hz_ = 1e3, err_ = 0;
    bool negative_ = false, chop_ = false, falling_ = false, fifty_ = false, on_ = false;
};

}  // namespace

std::unique_ptr<Twin> make_cal_generator(const TwinSetup& s, const CalGeneratorModel& m) {
    return std::make_unique<CalGenerator>(s, m);
}

}  // namespace sim
