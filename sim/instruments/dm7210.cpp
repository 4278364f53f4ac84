// KOV DM7210 multimeter (4 1/2 digits, 20 000 counts).
//
// Commands (the family's language, kov_protocol.h): "DCV", "ACV", "OHMS"
// select the function in auto range; "<function> <value>" the smallest
// range that holds the value, "<function> AUTO" auto range; "FUNCT?"
// answers "FUNCT <function>"; "MODE RUN" reads continuously, "MODE TRIG"
// on "SEND"; "SEND" reports the next reading: it waits as the reply, with
// status 66 when OPC is ON, or status 102 when it is over range. A range
// beyond the function's largest is an execution error (98). INIT: DCV,
// auto range, MODE TRIG.
//
// Accuracy (data sheet, 1 year, 23 +/- 5 degC): DCV +/-(0.03 % + 2 counts),
// 10 MOhm input; ACV (45 Hz - 10 kHz) +/-(0.5 % + 10 counts), 1 MOhm;
// ohms +/-(0.05 % + 2 counts) with 1 mA to 0.5 uA test currents. Ranges
// 200 mV-1000 V DC, 200 mV-700 V AC, 200 Ohm-20 MOhm; 100 ms aperture.
#include "sim/instruments/kov_meter.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr MeterRange kDcv[] = {
    {0.2, 1.0, 3e-4, 2e-5, 5e-6, 1e-5, 10e6},   {2, 1.0, 3e-4, 2e-4, 5e-5, 1e-4, 10e6},
    {20, 1.0, 3e-4, 2e-3, 5e-4, 1e-3, 10e6},    {200, 1.0, 3e-4, 2e-2, 5e-3, 1e-2, 10e6},
    {1000, 1.0, 3e-4, 2e-1, 5e-2, 1e-1, 10e6},
};
constexpr MeterRange kAcv[] = {
    {0.2, 1.0, 5e-3, 1e-4, 2e-5, 1e-5, 1e6},  {2, 1.0, 5e-3, 1e-3, 2e-4, 1e-4, 1e6},
    {20, 1.0, 5e-3, 1e-2, 2e-3, 1e-3, 1e6},   {200, 1.0, 5e-3, 1e-1, 2e-2, 1e-2, 1e6},
    {700, 1.0, 5e-3, 1.0, 0.2, 1e-1, 1e6},
};
constexpr MeterRange kOhms[] = {
    {200, 1.0, 5e-4, 2e-2, 5e-3, 1e-2, 1e-3},  {2e3, 1.0, 5e-4, 2e-1, 5e-2, 1e-1, 1e-3},
    {2e4, 1.0, 5e-4, 2, 0.5, 1, 1e-4},         {2e5, 1.0, 5e-4, 20, 5, 10, 1e-5},
    {2e6, 1.0, 5e-4, 200, 50, 100, 5e-6},      {2e7, 1.0, 2e-3, 2000, 500, 1000, 5e-7},
};
constexpr KovFunction kFunctions[] = {
    {"DCV", MeterFunc::DCV, kDcv},
    {"ACV", MeterFunc::ACV, kAcv},
    {"OHMS", MeterFunc::OHMS, kOhms},
};

class Dm7210 final : public KovMeter {
public:
    explicit Dm7210(const TwinSetup& s) : KovMeter(s, "KOV/DM7210,V80.1,F2.3", kFunctions, 0.1) {}

private:
    void init() override { init_meter(); }
    std::string settings() const override { return std::string(selected().name) + (meter_.autorange() ? " AUTO" : ""); }

    Result command(const KovCommand& c, std::string& answer) override {
        if (c.header == "FUNCT?") {
            answer = std::string("FUNCT ") + selected().name;
            return Result::Ok;
        }
        if (c.header == "MODE") return mode_command(c);
        if (c.header == "SEND") {
            if (!c.args.empty()) return Result::CommandError;
            send();
            return Result::Ok;
        }
        const KovFunction* f = function(c.header);
        return f ? function_command(*f, c) : Result::Unknown;
    }
};

}  // namespace

std::unique_ptr<Twin> make_dm7210(const TwinSetup& s) { return std::make_unique<Dm7210>(s); }

}  // namespace sim
