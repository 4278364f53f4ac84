// The simulated station's instruments: one model ("twin") per inventory
// driver name, built from one table.
//
//   sim::TwinSetup s;
//   s.cls = "Dm"; s.unit = 1; s.address = 22; s.net = &bench.net();
//   std::unique_ptr<sim::Twin> dmm = sim::make_twin("hp3456a", s);   // nullptr: no twin for that name
//   board0.bus().attach(*dmm);
//
// A twin accepts the strings its real instrument accepts, refuses the rest
// the way that instrument signals it (its status byte, a service request),
// and measures or drives the bench through its terminals on the signal
// network ("<cls><unit>.<port>", see terminal()). Readings carry the
// instrument's own accuracy and noise: a fixed error per range drawn once
// from the twin's seed (a calibrated instrument sits inside its
// stated accuracy, not on it) and fresh noise per reading.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bench/signal_net.h"
#include "sim/device.h"

namespace sim {

struct TwinSetup {
    std::string cls = "Dm";  // inventory class name, without a leading "*"
    int unit = 1;
    int address = 1;          // primary address on its bus
    int secondary = -1;
    SignalNet* net = nullptr;  // the bench; a twin without one sees nothing and drives nothing
    uint64_t seed = 1;
    // Relay units: relays that do not close when told to (a bench fault).
    std::set<int> stuck_open;
    // Relay units: told whenever one of their contacts opens or closes.
    std::function<void(int relay, bool closed)> relay_changed;
};

// Gaussian and uniform draws of one twin, reproducible from its seed.
class TwinRandom {
public:
    explicit TwinRandom(uint64_t seed) : gen_(seed) {}
    double gauss(double sigma) { return sigma > 0 ? std::normal_distribution<double>(0.0, sigma)(gen_) : 0.0; }
    // Uniform in [-half, +half].
    double within(double half) { return half > 0 ? std::uniform_real_distribution<double>(-half, half)(gen_) : 0.0; }

private:
    std::mt19937_64 gen_;
};

class Twin : public Device {
public:
    explicit Twin(const TwinSetup& s);
    const TwinSetup& setup() const { return setup_; }
    // "Dm1", "Ps2": the class and unit, as the bench names it.
    std::string label() const;
    // The terminal "<label>.<port>" on the bench (kNone without a bench).
    SignalNet::Terminal terminal(std::string_view port);
    SignalNet* net() const { return setup_.net; }
    // Relay units: the state of relay n as the contact really is.
    virtual bool relay_closed(int n) const {
        (void)n;
        return false;
    }

    // Asks for on_timer after `seconds` of work, stretched by a slow
    // instrument's delay (the bench file's "slow" fault): a slow meter's
    // reading comes that much later, not only its reply.
    void work_for(double seconds) { wake_at(now_us() + static_cast<int64_t>(seconds * 1e6) + faults.reply_delay_us); }

    // Draws of this twin (reproducible from its seed).
    double random_gauss(double sigma) { return random_.gauss(sigma); }
    double random_within(double half) { return random_.within(half); }

protected:
    // Program time in seconds.
    double now_s() const { return static_cast<double>(now_us()) / 1e6; }

private:
    TwinSetup setup_;
    TwinRandom random_;
};

// The twin of an inventory driver name, or nullptr when the simulated
// station has none.
std::unique_ptr<Twin> make_twin(std::string_view driver, const TwinSetup& s);
bool has_twin(std::string_view driver);
// Every driver name that has a twin.
std::vector<std::string> twin_drivers();

}  // namespace sim
