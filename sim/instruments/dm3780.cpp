// The multimeter of the KOV 3780 oscilloscope (3 1/2 digits, 2000 counts).
//
// Commands (the family's language, kov_protocol.h): "DCV", "ACV", "DCA",
// "ACA", "LOOHMS" select the function in auto range, "<function> <value>"
// and "HIOHMS <value>" (ohms above 20 kOhm) the smallest range that holds
// the value, "<function> AUTO" auto range; "DMMS?" takes a reading: it
// waits as the reply, with status 66 when OPC is ON (the family's RQS ON|OFF
// and RQS? as usual). A value beyond the function's largest range, or
// HIOHMS below 20 kOhm, is an execution error (98). INIT: DCV, auto range.
//
// Accuracy (3780 operator manual, DMM accuracy data): DCV 200 mV
// +/-(0.5 % + 1 count), 2-200 V (0.25 % + 1), 500 V (0.3 % + 1), 10 MOhm;
// ACV 200 mV (2 % + 3), to 350 V (1 % + 3); DCA (0.75 % + 1); ACA
// (1.5 % + 3); ohms to 2 MOhm (0.5 % + 1), 20 MOhm (1 % + 1). 100 ms
// aperture.
#include "sim/instruments/kov_meter.h"
#include "sim/instruments/models.h"

namespace sim {

namespace {

constexpr double kLowOhmsTop = 2e4;

constexpr MeterRange kDcv[] = {
    {0.2, 1.0, 5e-3, 1e-4, 3e-5, 1e-4, 10e6}, {2, 1.0, 2.5e-3, 1e-3, 3e-4, 1e-3, 10e6},
    {20, 1.0, 2.5e-3, 1e-2, 3e-3, 1e-2, 10e6}, {200, 1.0, 2.5e-3, 1e-1, 3e-2, 1e-1, 10e6},
    {500, 1.0, 3e-3, 1.0, 0.3, 1.0, 10e6},
};
constexpr MeterRange kAcv[] = {
    {0.2, 1.0, 2e-2, 3e-4, 5e-5, 1e-4, 1e6}, {2, 1.0, 1e-2, 3e-3, 5e-4, 1e-3, 1e6},
    {20, 1.0, 1e-2, 3e-2, 5e-3, 1e-2, 1e6},  {200, 1.0, 1e-2, 3e-1, 5e-2, 1e-1, 1e6},
    {350, 1.0, 1e-2, 3.0, 0.5, 1.0, 1e6},
};
constexpr MeterRange kDca[] = {{0.2, 1.0, 7.5e-3, 1e-4, 3e-5, 1e-4, 1}, {2, 1.0, 7.5e-3, 1e-3, 3e-4, 1e-3, 0.1}};
constexpr MeterRange kAca[] = {{0.2, 1.0, 1.5e-2, 3e-4, 5e-5, 1e-4, 1}, {2, 1.0, 1.5e-2, 3e-3, 5e-4, 1e-3, 0.1}};
constexpr MeterRange kOhms[] = {
    {200, 1.0, 5e-3, 0.1, 0.03, 0.1, 1e-3}, {2e3, 1.0, 5e-3, 1, 0.3, 1, 1e-3},
    {2e4, 1.0, 5e-3, 10, 3, 10, 1e-4},      {2e5, 1.0, 5e-3, 100, 30, 100, 1e-5},
    {2e6, 1.0, 5e-3, 1e3, 300, 1e3, 1e-6},  {2e7, 1.0, 1e-2, 1e4, 3e3, 1e4, 1e-7},
};
constexpr KovFunction kFunctions[] = {
    {"DCV", MeterFunc::DCV, kDcv}, {"ACV", MeterFunc::ACV, kAcv},     {"DCA", MeterFunc::DCA, kDca},
    {"ACA", MeterFunc::ACA, kAca}, {"LOOHMS", MeterFunc::OHMS, kOhms}, {"HIOHMS", MeterFunc::OHMS, kOhms},
};

class Dm3780 final : public KovMeter {
public:
    explicit Dm3780(const TwinSetup& s) : KovMeter(s, "KOV/3780,V88.1,F3.0", kFunctions, 0.1) {}

private:
    void init() override { init_meter(); }

    Result command(const KovCommand& c, std::string&) override {
        if (c.header == "DMMS?") {
            if (!c.args.empty()) return Result::CommandError;
            send();
            return Result::Ok;
        }
        const KovFunction* f = function(c.header);
        if (!f) return Result::Unknown;
        // Ohms above 20 kOhm are HIOHMS, up to it LOOHMS.
        if (f->func == MeterFunc::OHMS) {
            const std::optional<double> v = c.number(0);
            const bool high = c.header == "HIOHMS";
            if (high && !v) return Result::CommandError;
            if (v && high != (std::abs(*v) > kLowOhmsTop)) return Result::ExecutionError;
        }
        return function_command(*f, c);
    }
};

}  // namespace

std::unique_ptr<Twin> make_dm3780(const TwinSetup& s) { return std::make_unique<Dm3780>(s); }

}  // namespace sim
