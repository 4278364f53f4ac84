// The simulated VDX540: a four-channel digital storage oscilloscope on the
// DUT bus, answering the station in its own command language.
//
// It keeps its calibration in NV RAM (a file of the state folder, saved after
// every change), reports in the IEEE 488.2 manner with an event queue and
// service requests, and takes simulated time for what takes time on a real
// unit ("*RST" 1 s, a cold start 3 s, its internal calibration 150 s): while
// it is busy, messages wait in its input buffer.
//
// Its inputs are the terminals "DUT.CH1".."DUT.CH4" of the bench's signal
// network: it puts its input impedance there and takes the signal that
// arrives. Without a network its inputs are open. The network must outlive
// the unit's use of it (the unit touches it only while it runs).
//
//   sim::Vdx540 dut(1, sim::unit_preset("default", 1), state_dir, &net);  // primary address 1
//   board1.bus().attach(dut);
//   dut.set_nvram_switch(true);    // the operator protects the NV RAM
//   dut.power_off(); dut.power_on();
//
// Construction throws std::runtime_error when the state folder cannot hold
// the NV RAM.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/bench/signal_net.h"
#include "sim/device.h"
#include "sim/vdx540/errlog.h"
#include "sim/vdx540/front_end.h"
#include "sim/vdx540/nvram.h"
#include "sim/vdx540/parser.h"
#include "sim/vdx540/record.h"
#include "sim/vdx540/settings.h"
#include "sim/vdx540/status.h"
#include "sim/vdx540/unit.h"

namespace sim {

struct CommandSet;

class Vdx540 : public Device {
public:
    Vdx540(int primary, UnitSpec unit, const std::filesystem::path& state_dir, SignalNet* net = nullptr,
           int secondary = -1);
    ~Vdx540() override;

    // --- the bench side ---------------------------------------------------
    const UnitSpec& unit() const { return unit_; }
    const std::filesystem::path& nvram_path() const { return file_.path(); }
    // The NV RAM protect switch (true: protected).
    void set_nvram_switch(bool protect) { unit_.nvram_protected = protect; }
    bool nvram_protected() const { return unit_.nvram_protected; }
    void set_mode_switch(bool service) { unit_.service_mode = service; }
    // Switching off takes the unit off the bus; switching on boots it (a few
    // seconds) and runs its power-up sequence.
    void power_off();
    void power_on();
    bool powered() const { return powered_; }
    // The room the unit stands in (degrees C); it warms itself above that.
    void set_ambient(double celsius) { ambient_ = celsius; }
    // The unit's internal temperature now, and what its thermometer reads.
    double temperature() const;
    // Acquisitions made since power-on (as far as the unit has run them).
    uint64_t acquisitions() const { return acq_.total; }
    double thermometer() const;
    bool booted() const { return powered_ && !booting_; }

    // What the unit holds (for tests and the curious).
    const NvRam& nvram() const { return nv_; }
    std::vector<std::string> error_log() const { return ErrorLog(const_cast<NvRam&>(nv_)).entries(); }
    const Status& status_system() const { return status_; }
    bool busy() const { return work_ != Work::None; }
    // The record of channel c (0..3) as it stands now.
    const Record& record(int c);
    FrontEnd front(int c) const;

    // --- sim::Device -------------------------------------------------------
    void on_message(std::string_view text) override;
    void on_clear() override;
    void on_timer() override;
    void on_polled(uint8_t stb) override;

    static constexpr int64_t kResetUs = 1'000'000;
    static constexpr int64_t kColdStartUs = 3'000'000;
    static constexpr int64_t kSelfCalUs = 150'000'000;
    static constexpr int64_t kBootUs = 8'000'000;
    static constexpr int64_t kSetLevelUs = 150'000;
    static constexpr double kDeadTime = 5e-3;  // s between acquisitions
    static constexpr int64_t kReplanUs = 10'000;  // a waiting sequence looks for its trigger again

private:
    friend struct CommandSet;

    // What the unit is busy with (its input waits meanwhile).
    enum class Work { None, Reset, ColdStart, SelfCal, Boot, SetLevel, Acquisition };

    // A program message being carried out.
    struct Pending {
        std::string text;
        std::unique_ptr<MessageParser> parser;
        std::vector<std::string> replies;
        bool discard = false;  // a newer message came before the reply was read
    };

    // Messages.
    void run_messages();
    void run(Pending& p);
    void post(int code, const std::string& text);
    void log_entry(const std::string& text);
    // Busy for `us` microseconds of program time; `w` completes at the end.
    void start_work(Work w, int64_t us);
    void finish_work(Work w);
    // The input waits until the running acquisition sequence is done.
    void wait_for_sequence() {
        work_ = Work::Acquisition;
        schedule();
    }
    void schedule();
    void update_srq();

    // NV RAM.
    void nv_changed() { nv_dirty_ = true; }
    void save_nv();
    void load_or_make_nv();
    void factory_constants();
    void keep_communication();
    void restore_communication();

    // Acquisition (vdx540_acquire.cpp).
    struct Acquisition {
        bool running = false;
        double next_arm = 0;        // program seconds
        long done = 0;              // acquisitions since STATE RUN
        uint64_t total = 0;         // since power-on: the seed of each one's noise
        int in_sequence = 0;        // of the sequence or the average
        std::vector<double> recent; // trigger instants of the latest acquisitions (at most kRecent)
        double last_trigger = -1e300;
        bool auto_triggered = false;
        bool opc = false;           // an *OPC waits for the sequence's end
        bool stale = false;         // the records lag behind the acquisitions
    };
    static constexpr size_t kRecent = 16;
    void acq_run();
    void acq_stop();
    void advance();
    // When an acquisition armed at `arm` is done, and its trigger instant.
    std::optional<double> next_acquisition(double arm, double& trigger, bool& automatic);
    int sequence_length() const;
    void complete_sequence();
    void refresh_records();
    std::optional<double> sequence_end() const;
    Signal channel_input(int c) const;
    Signal trigger_source() const;
    int dac(int n) const;
    void load_dacs();
    void update_loads();
    double now_s() const { return static_cast<double>(now_us()) * 1e-6; }

    // States.
    void power_up_sequence();
    void reset_settings();      // what *RST and a factory recall put back
    void cold_start();
    void self_calibrate();
    std::string diagnostics() const;
    std::string now_text() const;

    UnitSpec unit_;
    NvFile file_;
    NvRam nv_;
    ErrorLog log_{nv_};
    bool nv_dirty_ = false;
    bool nv_save_failed_ = false;
    bool nv_checksum_failed_ = false;  // found damaged at start: factory constants
    Status status_;
    Settings settings_;
    std::array<std::optional<Settings>, 10> saved_setups_;
    Communication comm_;
    std::string password_;
    bool unlocked_ = false;        // the password was given since power-on
    bool logged_protected_ = false;
    bool psc_ = true;
    std::vector<std::pair<int, int>> dac_overrides_;  // setdac: (DAC, value)
    std::array<int, 4> lf_dac_{2048, 2048, 2048, 2048};  // loaded from NV RAM
    int cvr_channel_ = -1;         // CALIBRATE CVRSETUP: the channel on the reference
    Band cvr_range_ = kX1;

    SignalNet* net_ = nullptr;
    std::array<SignalNet::Terminal, 4> inputs_{SignalNet::kNone, SignalNet::kNone, SignalNet::kNone, SignalNet::kNone};
    double ambient_ = 23;
    int64_t powered_on_us_ = 0;
    std::vector<Converter> converters_;
    Acquisition acq_;
    std::array<Record, 4> records_;
    // A record taken but not yet worked out: what it is made of, kept as it
    // was at the acquisition (its points are computed when first looked at).
    struct Taken {
        bool pending = false;
        FrontEnd fe;
        Signal input;
        RecordJob job;
    };
    std::array<Taken, 4> taken_;
    std::array<Record, 4> refs_;

    bool powered_ = true;
    bool booting_ = false;
    Work work_ = Work::None;
    int64_t busy_until_ = 0;
    std::deque<Pending> input_;    // the message being run first, then those waiting
    bool running_messages_ = false;  // run_messages is on the stack
};

}  // namespace sim
