#include "sim/instruments/kov_meter.h"

#include <cmath>

#include "sim/instruments/reading_text.h"

namespace sim {

KovMeter::KovMeter(const TwinSetup& s, std::string id, std::span<const KovFunction> functions, double aperture)
    : KovTwin(s, std::move(id)), meter_(*this, "IN"), functions_(functions), fn_(&functions.front()), aperture_(aperture) {
    select(*fn_);
}

const KovFunction* KovMeter::function(const std::string& name) const {
    for (const KovFunction& f : functions_) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

void KovMeter::select(const KovFunction& f) {
    fn_ = &f;
    meter_.set_function(f.func, f.ranges);
}

int KovMeter::range_for(double value) const {
    const double v = std::fabs(value);
    for (size_t i = 0; i < fn_->ranges.size(); ++i) {
        if (v <= fn_->ranges[i].full_scale) return static_cast<int>(i);
    }
    return -1;
}

void KovMeter::init_meter() {
    run_ = false;
    pending_ = false;
    report_ = false;
    wake_at(-1);
    select(functions_.front());
}

void KovMeter::send() {
    report_ = true;
    // Running, the reading under way is reported; else one starts now.
    if (!pending_) start_reading();
}

void KovMeter::start_reading() {
    pending_ = true;
    work_for(aperture_ + 0.01);
}

KovTwin::Result KovMeter::function_command(const KovFunction& f, const KovCommand& c) {
    if (c.args.size() > 1) return Result::CommandError;
    std::optional<double> v;
    if (!c.args.empty() && c.args[0] != "AUTO") {
        v = c.number(0);
        if (!v) return Result::CommandError;
    }
    select(f);
    if (!v) return Result::Ok;
    const int r = range_for(*v);
    if (r < 0) return Result::ExecutionError;
    meter_.set_range(r);
    return Result::Ok;
}

KovTwin::Result KovMeter::mode_command(const KovCommand& c) {
    if (c.args.size() != 1 || (c.args[0] != "RUN" && c.args[0] != "TRIG")) return Result::CommandError;
    run_ = c.args[0] == "RUN";
    if (run_) start_reading();
    return Result::Ok;
}

void KovMeter::on_timer() {
    if (!pending_) return;
    pending_ = false;
    const Meter::Reading r = meter_.measure(aperture_);
    last_ = r.overload ? "+1.9E+9" : sci_text(r.value, meter_.range_spec().resolution);
    if (report_) {
        report_ = false;
        if (r.overload) {
            event(kov::kOverRange);
        } else {
            answer_later(last_);
            if (opc()) event(kov::kOperationComplete);
        }
    }
    if (run_) start_reading();
}

}  // namespace sim
