// The KOV family's message handling (kov_protocol.h) on a small instrument
// of the family: a query answered as it runs, a reading whose answer comes
// with its timer, and the answers of one message going back together.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/clock.h"
#include "sim/instruments/bus_probe.h"
#include "sim/instruments/kov_protocol.h"

namespace {

// "READ?" answers at once through answer_later, as a model does whose
// reading is at hand when asked; "TRIG" starts a reading of one second
// whose answer comes when it is done; "LEVEL <v>" sets a value.
class Probe final : public sim::KovTwin {
public:
    explicit Probe(const sim::TwinSetup& s) : KovTwin(s, "KOV/PROBE") {}
    void on_timer() override {
        if (!reading_) return;
        reading_ = false;
        answer_later("READING " + std::to_string(++readings_));
        if (opc()) event(sim::kov::kOperationComplete);
    }

private:
    Result command(const sim::KovCommand& c, std::string&) override {
        if (c.header == "READ?") {
            answer_later("READING " + std::to_string(++readings_));
            return Result::Ok;
        }
        if (c.header == "TRIG") {
            reading_ = true;
            work_for(1.0);
            return Result::Ok;
        }
        if (c.header == "LEVEL") return c.number(0) ? Result::Ok : Result::CommandError;
        return Result::Unknown;
    }
    bool reading_ = false;
    int readings_ = 0;
};

struct KovFamily : ::testing::Test {
    KovFamily() {
        plat::set_fast_clock(true);
        sim::TwinSetup s;
        s.address = 9;
        probe_twin = std::make_unique<Probe>(s);
        bus.attach(*probe_twin);
    }
    sim::Bus bus{0};
    sim::BusProbe probe{bus};
    std::unique_ptr<Probe> probe_twin;
};

// An answer queued while its message runs is that message's answer, in
// its place among the others, whatever commands follow it.
TEST_F(KovFamily, AnAnswerQueuedInsideAMessageOutlivesTheMessagesLaterCommands) {
    struct Case {
        const char* message;
        const char* reply;
    };
    const Case cases[] = {
        {"READ?", "READING 1\r\n"},
        {"READ?;LEVEL 2", "READING 2\r\n"},
        {"ID?;READ?;LEVEL 2;RQS?", "ID KOV/PROBE;READING 3;RQS ON\r\n"},
        {"READ?;READ?", "READING 4;READING 5\r\n"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> r = probe.query(9, c.message);
        ASSERT_TRUE(r.has_value()) << c.message;
        EXPECT_EQ(*r, c.reply) << c.message;
    }
    // A command the instrument refuses ends the message: what was answered
    // before it still goes back.
    const std::optional<std::string> r = probe.query(9, "READ?;LEVEL X;READ?");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, "READING 6\r\n");
    EXPECT_EQ(probe.poll(9), sim::kov::kCommandError);
}

// A reading that ends after its message is the reply from then on; a new
// message takes the place of a reply nobody read.
TEST_F(KovFamily, AReadingDoneLaterIsTheReplyUntilTheNextMessage) {
    ASSERT_TRUE(probe.write(9, "OPC ON;TRIG"));
    EXPECT_EQ(probe.wait_status(9, 0x40), sim::kov::kOperationComplete);
    EXPECT_EQ(probe.read(9), "READING 1\r\n");
    ASSERT_TRUE(probe.write(9, "TRIG"));
    probe.wait(1.5);
    ASSERT_TRUE(probe.write(9, "LEVEL 1"));
    EXPECT_EQ(probe.read(9, 0.1), std::nullopt);
}

}  // namespace
