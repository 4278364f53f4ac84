#include "sim/bench/bench.h"

#include <cctype>

#include "platform/key_watch.h"
#include "sim/bench/generator_hands.h"
#include "sim/bench/operator.h"
#include "sim/instruments/manual_sine.h"
#include "sim/instruments/models.h"
#include "sim/station.h"
#include "sim/vdx540/attach.h"

namespace sim {

namespace {

// The last bench built for a program's station; the station owns it.
std::weak_ptr<Bench> g_bench;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The input terminal of a measuring class, the output of every other.
std::string port_of(const std::string& cls) {
    return cls == "Dm" || cls == "Dc" || cls == "Pm" || cls == "Osc" ? "IN" : "OUT";
}

uint64_t mix(uint64_t seed, const std::string& label) {
    uint64_t h = seed * 0x9E3779B97F4A7C15ull + 1;
    for (char c : label) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

}  // namespace

std::map<std::string, std::string> instrument_places(const std::vector<StationInstrument>& inventory) {
    std::map<std::string, std::string> p;
    for (const StationInstrument& e : inventory) {
        if (e.cls == "Dut") continue;
        const std::string cls = upper(e.cls);
        const std::string port = port_of(e.cls);
        const std::string at = e.cls + std::to_string(e.unit) + "." + port;
        // <CLASS><unit>_OUT always; <CLASS>_OUT for unit 1; a manual
        // generator by its model name (SG253, SG254).
        p.emplace(cls + std::to_string(e.unit) + "_" + port, at);
        if (e.unit == 1) p.emplace(cls + "_" + port, at);
        if (e.manual) p.emplace(upper(e.driver), at);
        // The multimeter is the DMM, the pulse generator the operator sets
        // by hand the PG.
        if (e.cls == "Dm") p.emplace(e.unit == 1 ? "DMM_IN" : "DMM" + std::to_string(e.unit) + "_IN", at);
        if (e.driver == "hp8116a") p.emplace("PG_OUT", at);
    }
    return p;
}

Bench::Bench(Station& st, const std::vector<StationInstrument>& inventory, const RouterWiring& wiring,
             const BenchSpec& spec, const std::filesystem::path* dut_state)
    : inventory_(inventory), trace_(&st.trace()) {
    const InstrumentsSpec& options = spec.instruments;
    bool manual_generators = false;
    wiring_ = std::make_unique<Wiring>(net_, wiring, instrument_places(inventory), options.seed);
    for (const StationInstrument& e : inventory) {
        const std::string label = e.cls + std::to_string(e.unit);
        // An instrument the operator sets by hand: off the bus, on the bench.
        auto by_hand = [&](std::unique_ptr<Twin> (*make)(const TwinSetup&)) {
            TwinSetup s;
            s.cls = e.cls;
            s.unit = e.unit;
            s.net = &net_;
            s.seed = mix(options.seed, label);
            twins_.push_back(make(s));
            return twins_.back().get();
        };
        if (e.manual && e.cls == "Ps") {
            // A supply: its controls are "Ps<unit> OUTPUT", "... VOLTAGE",
            // "... CURRENT".
            Twin* t = by_hand(make_manual_supply);
            for (const char* control : {"OUTPUT", "VOLTAGE", "CURRENT"}) {
                const std::string c = control;
                wiring_->on_control(label + " " + c, [t, c](const std::string& v) { set_manual_control(*t, c, v); });
            }
            continue;
        }
        if (e.manual && e.driver == "hp8116a") {
            // The pulse generator: its controls are the router's "PULSE
            // GENERATOR <knob> control".
            Twin* t = by_hand(make_manual_pulse_generator);
            for (const char* knob : {"FUNCTION", "FREQUENCY", "AMPLITUDE", "OFFSET"}) {
                const std::string k = knob;
                wiring_->on_control("PULSE GENERATOR " + k + " control",
                                    [t, k](const std::string& v) { set_pulse_generator_control(*t, k, v); });
            }
            continue;
        }
        if (e.manual && e.cls == "Sg" && (e.driver == "sg253" || e.driver == "sg254")) {
            // A manual leveled sine generator: its dials are controls
            // ("Sg3 FREQUENCY", ...), set by the operator's hands.
            Twin* t = by_hand(e.driver == "sg253" ? make_sg253 : make_sg254);
            for (const char* control : {"FREQUENCY", "AMPLITUDE", "AMPLITUDE MULTIPLIER", "RANGE", "REF", "FINE"}) {
                const std::string c = control;
                wiring_->on_control(label + " " + c, [t, c](const std::string& v) { set_manual_sine_control(*t, c, v); });
            }
            manual_generators = true;
            continue;
        }
        if (e.cls == "Dut" || e.manual) continue;
        Board* board = st.board(e.board());
        TwinSetup s;
        s.cls = e.cls;
        s.unit = e.unit;
        s.address = e.primary();
        s.secondary = e.secondary;
        s.net = &net_;
        s.seed = mix(options.seed, label);
        auto f = options.faults.find(label);
        if (f != options.faults.end()) {
            s.stuck_open = f->second.stuck_open;
            if (f->second.address >= 0) s.address = f->second.address;
        }
        if (e.cls == "Rt") {
            const int unit = e.unit;
            s.relay_changed = [this, unit](int relay, bool closed) { wiring_->relay_changed(unit, relay, closed); };
        }
        std::unique_ptr<Twin> t = make_twin(e.driver, s);
        if (!t || !board) {
            missing_.push_back(label + " " + e.driver + (board ? "" : " (no board " + std::to_string(e.board()) + ")"));
            continue;
        }
        if (f != options.faults.end()) t->faults = f->second.bus;
        board->bus().attach(*t);
        twins_.push_back(std::move(t));
    }
    // The DUT: the first entry whose class begins with "Dut", as the
    // station looks for it, always on board 1.
    if (Board* board = st.board(1); dut_state && board) {
        int primary = 1, secondary = -1;
        const InstrumentFaults* faults = nullptr;
        for (const StationInstrument& e : inventory) {
            if (e.cls.rfind("Dut", 0) != 0) continue;
            primary = e.primary();
            secondary = e.secondary;
            const auto f = options.faults.find(e.cls + std::to_string(e.unit));
            if (f != options.faults.end()) faults = &f->second;
            break;
        }
        // A unit whose address switch is not where g_config says, or one
        // that is switched off (off the bus) or does not answer.
        if (faults && faults->address >= 0) primary = faults->address;
        dut_ = &attach_vdx540(board->bus(), spec, *dut_state, primary, secondary, &net_);
        if (faults) dut_->faults = faults->bus;
        on_dut_power([this](bool on) {
            if (on) dut_->power_on(); else dut_->power_off();
        });
        // The DUT's own switches, set by the operator.
        wiring_->on_control("DUT NV RAM switch", [this](const std::string& v) { dut_->set_nvram_switch(v == "PROTECTED"); });
        wiring_->on_control("DUT mode switch", [this](const std::string& v) { dut_->set_mode_switch(v == "SERVICE"); });
    }
    operator_ = std::make_unique<Operator>(*this);
    if (manual_generators) {
        auto hands = std::make_shared<GeneratorHands>(*this, spec.operator_spec.behaviour, mix(options.seed, "hands"));
        operator_->add_reader([hands](const Operator::Screen& screen, int key) { hands->look(screen, key); });
    }
    for (const std::string& m : missing_) note("no simulated instrument for " + m);
}

Bench::~Bench() = default;

void Bench::note(const std::string& line) {
    if (trace_ && trace_->on()) trace_->text("bench: " + line);
}

Twin* Bench::instrument(const std::string& cls, int unit) {
    for (auto& t : twins_) {
        if (t->setup().cls == cls && t->setup().unit == unit) return t.get();
    }
    return nullptr;
}

void Bench::on_dut_power(std::function<void(bool on)> switch_to) { dut_power_ = std::move(switch_to); }

void Bench::switch_dut_power(bool on) {
    if (dut_power_) dut_power_(on);
}

void build_station_bench(Station& st) {
    const BenchSpec spec = read_bench(sim_state_dir());
    const std::filesystem::path state = sim_state_dir();
    // The bench lives as long as its station: the DUT on the station's bus
    // looks at the bench's network to its end.
    auto bench = std::make_shared<Bench>(st, read_station_inventory(1), read_router_wiring(), spec, &state);
    st.keep(bench);
    g_bench = bench;
}

Bench* station_bench() { return g_bench.lock().get(); }

void install_station_bench() {
    set_bench_builder(&build_station_bench);
    plat::set_key_watch([](int key) {
        if (const auto b = g_bench.lock()) b->bench_operator().look(key);
    });
}

}  // namespace sim
