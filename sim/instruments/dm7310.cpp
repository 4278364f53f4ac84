// KOV DM7310 multimeter (5 1/2 digits, 200 000 counts).
//
// Commands (the family's language, kov_protocol.h): "FUNC <DCV|ACV|OHMS|
// DCA|ACA>" (auto range), "RANGE 0" auto range, "RANGE <n>" range n of the
// function (1 the lowest); "FUNC?" answers "FUNC <function>", "RANGE?"
// "RANGE <digit>" (0 in auto range), "SET?" both ("FUNC DCV;RANGE 3"),
// "DATA?" the last reading; "MODE RUN" reads continuously, "MODE TRIG" on
// "SEND"; "SEND" reports the next reading: it waits as the reply, with
// status 66 when OPC is ON, or status 102 when it is over range. A range the
// function lacks is an execution error (98). INIT: DCV, auto range, MODE
// TRIG.
//
// Accuracy (data sheet, 1 year, the figures of a 5 1/2-digit bench meter
// of its class): DCV 200 mV +/-(0.005 % + 3 counts), 2-200 V (0.004 % + 2),
// 1000 V (0.005 % + 2), 10 GOhm on 200 mV and 2 V, 10 MOhm above; ACV
// (45 Hz - 10 kHz) +/-(0.16 % + 100 counts), 1 MOhm; ohms 200 Ohm-200 kOhm
// +/-(0.007 % + 2), 2 MOhm (0.015 % + 3), 20 MOhm (0.06 % + 3); DCA
// +/-(0.04 % + 40 counts), 2 A (0.08 % + 10); ACA (0.6 % + 300). 167 ms
// aperture (10 power-line cycles).
#include "sim/instruments/kov_meter.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr MeterRange kDcv[] = {
    {0.2, 1.0, 5e-5, 3e-6, 0.5e-6, 1e-6, 10e9},  {2, 1.0, 4e-5, 2e-5, 4e-6, 1e-5, 10e9},
    {20, 1.0, 4e-5, 2e-4, 4e-5, 1e-4, 10e6},     {200, 1.0, 4e-5, 2e-3, 4e-4, 1e-3, 10e6},
    {1000, 1.0, 5e-5, 2e-2, 4e-3, 1e-2, 10e6},
};
constexpr MeterRange kAcv[] = {
    {0.2, 1.0, 1.6e-3, 1e-4, 1e-5, 1e-6, 1e6},  {2, 1.0, 1.6e-3, 1e-3, 1e-4, 1e-5, 1e6},
    {20, 1.0, 1.6e-3, 1e-2, 1e-3, 1e-4, 1e6},   {200, 1.0, 1.6e-3, 1e-1, 1e-2, 1e-3, 1e6},
    {500, 1.0, 1.6e-3, 1.0, 1e-1, 1e-2, 1e6},
};
constexpr MeterRange kOhms[] = {
    {200, 1.0, 7e-5, 2e-3, 4e-4, 1e-3, 1e-3},  {2e3, 1.0, 7e-5, 2e-2, 4e-3, 1e-2, 1e-3},
    {2e4, 1.0, 7e-5, 2e-1, 4e-2, 1e-1, 1e-4},  {2e5, 1.0, 7e-5, 2, 0.4, 1, 1e-5},
    {2e6, 1.0, 1.5e-4, 30, 4, 10, 5e-6},       {2e7, 1.0, 6e-4, 300, 40, 100, 5e-7},
};
constexpr MeterRange kDca[] = {
    {2e-4, 1.0, 4e-4, 4e-8, 1e-8, 1e-9, 1000}, {2e-3, 1.0, 4e-4, 4e-7, 1e-7, 1e-8, 100},
    {2e-2, 1.0, 4e-4, 4e-6, 1e-6, 1e-7, 10},   {0.2, 1.0, 4e-4, 4e-5, 1e-5, 1e-6, 1},
    {2, 1.0, 8e-4, 1e-4, 1e-4, 1e-5, 0.1},
};
constexpr MeterRange kAca[] = {
    {2e-4, 1.0, 6e-3, 3e-7, 3e-8, 1e-9, 1000}, {2e-3, 1.0, 6e-3, 3e-6, 3e-7, 1e-8, 100},
    {2e-2, 1.0, 6e-3, 3e-5, 3e-6, 1e-7, 10},   {0.2, 1.0, 6e-3, 3e-4, 3e-5, 1e-6, 1},
    {2, 1.0, 6e-3, 3e-3, 3e-4, 1e-5, 0.1},
};
constexpr KovFunction kFunctions[] = {
    {"DCV", MeterFunc::DCV, kDcv}, {"ACV", MeterFunc::ACV, kAcv}, {"OHMS", MeterFunc::OHMS, kOhms},
    {"DCA", MeterFunc::DCA, kDca}, {"ACA", MeterFunc::ACA, kAca},
};

class Dm7310 final : public KovMeter {
public:
    explicit Dm7310(const TwinSetup& s) : KovMeter(s, "KOV/DM7310,V86.2,F1.7", kFunctions, 10 / 60.0) {}

private:
    void init() override { init_meter(); }
    std::string range_digit() const { return meter_.autorange() ? "0" : std::to_string(meter_.range() + 1); }
    std::string settings() const override {
        return std::string("FUNC ") + selected().name + ";RANGE " + range_digit();
    }

    Result command(const KovCommand& c, std::string& answer) override {
        const std::string& h = c.header;
        if (h == "FUNC?") {
            answer = std::string("FUNC ") + selected().name;
            return Result::Ok;
        }
        if (h == "RANGE?") {
            answer = "RANGE " + range_digit();
            return Result::Ok;
        }
        if (h == "DATA?") {
            answer = last_reading();
            return Result::Ok;
        }
        if (h == "MODE") return mode_command(c);
        if (h == "SEND") {
            if (!c.args.empty()) return Result::CommandError;
            send();
            return Result::Ok;
        }
        if (h == "FUNC") {
            const KovFunction* f = c.args.size() == 1 ? function(c.args[0]) : nullptr;
            if (!f) return Result::CommandError;
            select(*f);
            return Result::Ok;
        }
        if (h == "RANGE") {
            const std::optional<double> n = c.number(0);
            if (!n || c.args.size() != 1 || *n != static_cast<int>(*n)) return Result::CommandError;
            if (*n == 0) {
                meter_.set_auto();
                return Result::Ok;
            }
            return meter_.set_range(static_cast<int>(*n) - 1) ? Result::Ok : Result::ExecutionError;
        }
        return Result::Unknown;
    }
};

}  // namespace

std::unique_ptr<Twin> make_dm7310(const TwinSetup& s) { return std::make_unique<Dm7310>(s); }

}  // namespace sim
