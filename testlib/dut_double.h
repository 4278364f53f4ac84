// A scripted DUT on board 1 for the test library's tests, and a bench around
// it: the DUT channel, the console, the inventory and a control file.
//
//   class Acq : public testlib_test::DutBench {};
//   TEST_F(Acq, Something) {
//       dut.answer(":DATA:STOP?", "500\n");        // a fixed reply
//       dut.opc_events = {-1, 402};                // first *OPC never completes, then 402
//       dut.respond = [](std::string_view m, std::string& reply) { ... return true; };
//       ASSERT_EQ(doacquire(10), 0) << last_error();
//       EXPECT_EQ(dut.count("acquire:stopa seq;state run;*opc"), 2);
//   }
//
// The double reports every event through SRQ and the event query, as a
// 488.2 DUT set up by init_dut does: a message holding "*OPC" (any case)
// queues the next entry of opc_events (402 when none is left; -1 queues
// nothing, so the wait times out).
#pragma once

#include <cctype>
#include <deque>
#include <map>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "control/cntl_interface.h"
#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "gpib/dutio.h"
#include "sim/device.h"
#include "testlib/testlib_fixture.h"
#include "testlib/tmode.h"
#include "tests/bus_fixture.h"

namespace testlib_test {

class DutDouble : public sim::Device {
public:
    using Device::Device;

    std::deque<int> opc_events;  // the completion of each *OPC, in order
    // Answers any message first: true when it replied (or wants no reply).
    std::function<bool(std::string_view message, std::string& reply)> respond;

    // A fixed reply to one message.
    void answer(const std::string& message, std::string reply) { answers_[message] = std::move(reply); }
    void queue_event(int code, const std::string& text = "event") {
        events_.push_back(std::to_string(code) + ",\"" + text + "\"");
        request_service();
    }
    // The event comes `us` microseconds of program time from now (a power
    // cycle while the station waits for it).
    void event_after(int64_t us, int code, const std::string& text = "event") {
        timed_ = {code, text};
        wake_at(now_us() + us);
    }
    void on_timer() override { queue_event(timed_.first, timed_.second); }
    const std::vector<std::string>& messages() const { return messages_; }
    // How often the message came.
    int count(std::string_view message) const {
        int n = 0;
        for (const std::string& m : messages_) n += m == message;
        return n;
    }
    // The messages other than the channel's own bookkeeping, from `from` on.
    std::vector<std::string> commands(size_t from = 0) const {
        std::vector<std::string> out;
        for (size_t k = from; k < messages_.size(); ++k) {
            const std::string& m = messages_[k];
            if (m != "EVENT?" && m != "evmsg?" && m != "*ESR?" && m != "*esr?" && m != "*STB?") out.push_back(m);
        }
        return out;
    }
    void forget_messages() { messages_.clear(); }

    void on_message(std::string_view text) override {
        clear_output();
        // A line feed the station puts before the terminator ends the message too.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        messages_.emplace_back(text);
        if (text == "EVENT?" || text == "evmsg?") {
            if (events_.empty()) {
                reply("0,\"No events to report\"\n");
            } else {
                reply(events_.front() + "\n");
                events_.pop_front();
            }
            if (!events_.empty()) request_service();
            return;
        }
        if (text == "*ESR?" || text == "*esr?") {
            reply(events_.empty() ? "0\n" : "1\n");
            return;
        }
        if (text == "*STB?") {
            reply("0\n");
            return;
        }
        std::string r;
        if (respond && respond(text, r)) {
            if (!r.empty()) reply(r);
        } else if (auto it = answers_.find(std::string(text)); it != answers_.end()) {
            reply(it->second);
        }
        std::string upper(text);
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == "*RST;*OPC") {
            queue_event(402, "Operation complete");
        } else if (upper.find("*OPC") != std::string::npos && upper.find("*OPC?") == std::string::npos) {
            int code = 402;
            if (!opc_events.empty()) {
                code = opc_events.front();
                opc_events.pop_front();
            }
            if (code != -1) queue_event(code, code == 402 ? "Operation complete" : "event");
        }
    }
    void on_polled(uint8_t) override {
        if (!events_.empty()) request_service();
    }

private:
    std::map<std::string, std::string> answers_;
    std::pair<int, std::string> timed_;
    std::deque<std::string> events_;
    std::vector<std::string> messages_;
};

// The console, the inventory with the DUT at address 1 of board 1, the DUT
// double on the bus, and a control file of the test's own.
class DutBench : public mosk_test::BusScenario {
protected:
    DutBench() {
        dut_channel_reset_all();
        g_config(block("Dut", "vdx540", 1, 1));
        board1().bus().attach(dut);
        g_run.dut_name = "VDX540";
        g_run.sequence_name = "CAL";
        g_test_name = "t";
        set_datalog_observer(&log);
        LogMode = LOG_OFF;
        read_tmode();
    }
    ~DutBench() override {
        set_datalog_observer(nullptr);
        init_cntlfile();
        cntl_setup();
        cntl_free();
        dut_channel_reset_all();
        g_test_name.clear();
    }
    // Writes the device's control file and opens it.
    void control(const std::string& text) {
        init_cntlfile();
        cntl_setup();
        file("VDX540.CON", text);
        ASSERT_EQ(open_cntlfile(), 0) << last_error();
    }
    // Opens the channel (init_dut runs) and forgets what it sent.
    void open_channel() {
        ASSERT_GE(DutWrite("*CLS"), 0) << last_error();
        dut.forget_messages();
    }
    void set_tmode(const char* value) {
        env("TMODE", value);
        read_tmode();
    }
    // How many recorded screens held the text.
    int count_screens(std::string_view text) const {
        int n = 0;
        for (const std::string& s : screens()) n += s.find(text) != std::string::npos;
        return n;
    }

    DutDouble dut{1};
    LogRecorder log;
};

}  // namespace testlib_test
