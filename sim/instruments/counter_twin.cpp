#include "sim/instruments/counter_twin.h"

#include <cstdio>

namespace sim {

namespace {
constexpr double kGate = 1.0;  // s
}

KovCounter::KovCounter(const TwinSetup& s, std::string id, const CounterInputSpec& spec)
    : KovTwin(s, std::move(id)), in_(*this, spec) {}

void KovCounter::gate() {
    pending_ = true;
    work_for(kGate * averages_);
}

void KovCounter::on_timer() {
    if (!pending_) return;
    pending_ = false;
    double v = 0;
    // A counter whose input does not trigger reads nothing: 0.
    if (!in_.read(func_, averages_, &v)) v = 0;
    char b[32];
    std::snprintf(b, sizeof b, "%.10E", v);
    last_ = b;
    answer_later(last_);
    if (opc()) event(kov::kOperationComplete);
}

}  // namespace sim
