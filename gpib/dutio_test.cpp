#include "gpib/dutio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "config/config.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "gpib/dutgpib.h"
#include "gpib/gpib_internal.h"
#include "sim/device.h"
#include "tests/bus_fixture.h"
#include "testlib/init_dut.h"

namespace {

using V = std::vector<std::string>;

// A test double of a 488.2 DUT: an event queue read by the event query,
// SRQ while an unread event is queued, "*RST;*OPC" completing at once.
class EventDut : public sim::Device {
public:
    using Device::Device;

    std::deque<std::string> events;      // replies of the event query, oldest first
    std::string stb_reply = "0\n";       // "" : "*STB?" is not answered
    std::string rst_event = "402,\"Operation complete\"";
    std::vector<std::string> messages;

    void queue(const std::string& event) {
        events.push_back(event);
        request_service();
    }
    void on_message(std::string_view text) override {
        clear_output();
        messages.emplace_back(text);
        if (text == "EVENT?" || text == "evmsg?") {
            if (events.empty()) {
                reply("0,\"No events to report\"\n");
            } else {
                reply(events.front() + "\n");
                events.pop_front();
            }
            if (!events.empty()) request_service();
        } else if (text == "*ESR?" || text == "*esr?") {
            reply(events.empty() ? "0\n" : "1\n");
        } else if (text == "*STB?") {
            if (!stb_reply.empty()) reply(stb_reply);
        } else if (text == "*RST;*OPC") {
            if (!rst_event.empty()) queue(rst_event);
        }
    }
    void on_polled(uint8_t) override {
        if (!events.empty()) request_service();
    }
    // Messages other than the channel's own bookkeeping.
    V commands() const {
        V out;
        for (const std::string& m : messages)
            if (m != "EVENT?" && m != "*ESR?" && m != "*STB?") out.push_back(m);
        return out;
    }
};

class DutChannel : public mosk_test::BusScenario {
protected:
    DutChannel() {
        dut_channel_reset_all();
        g_config(block("Dut", "vdx540", 1, 1) + block("Dm", "hp3456a", 1, 22));
    }
    ~DutChannel() override { dut_channel_reset_all(); }
    void attach(sim::Device& d) { board1().bus().attach(d); }
    int popups_with(const std::string& text) const {
        int n = 0;
        for (const std::string& s : screens()) n += s.find(text) != std::string::npos;
        return n;
    }
    EventDut dut{1};
};

TEST_F(DutChannel, OpensAndInitialisesOnFirstUse) {
    attach(dut);
    ASSERT_EQ(DutWrite("CH1:VOLTS 0.1"), 13) << last_error();
    EXPECT_TRUE(dut_channel().open);
    EXPECT_EQ(dut_channel().address, 101);
    EXPECT_EQ(dut_channel().status_mode, 2);
    EXPECT_EQ(dut.commands(), (V{"DESE 255;*ESE 255;*SRE 32", "HEADER OFF", "*esr?", "*RST;*OPC",
                                 "DATA:START 1;STOP 500;WIDTH 1", "CH1:VOLTS 0.1"}));
    EXPECT_FALSE(dut_channel().srq_expected);
    EXPECT_FALSE(dut_channel().initialising);
    ASSERT_NE(dut_ignore_list(), nullptr);
    for (int16_t code : {212, 300, 541, 543, 547, 548, 549}) EXPECT_EQ(dut_ignored(code), 1) << code;
    EXPECT_EQ(dut_ignored(402), 0);

    // Reads come back whole and NUL-terminated; a count-limited read stops there.
    dut.messages.clear();
    char buf[80];
    ASSERT_EQ(DutWrite("ID?"), 3);
    dut.reply("ID VDX540,FV:1.3\n");
    EXPECT_EQ(DutRead(buf, sizeof buf), 17);
    EXPECT_STREQ(buf, "ID VDX540,FV:1.3\n");
    dut.reply("0123456789\n");
    EXPECT_EQ(DutNRead(buf, 4), 4);
    EXPECT_STREQ(buf, "0123");
    // A count of nothing reads nothing; a count past the buffer stops at its end.
    EXPECT_EQ(DutNRead(buf, 0), 0);
    EXPECT_STREQ(buf, "");
    char small[8];
    ASSERT_EQ(DutWrite("ID?"), 3);  // a new message drops the rest of the last reply
    dut.reply("0123456789\n");
    EXPECT_EQ(dut_read(small, sizeof small, 20), 7);
    EXPECT_STREQ(small, "0123456");
}

TEST_F(DutChannel, InventoryWithoutDut) {
    g_config(block("Dm", "hp3456a", 1, 22) + block("Du", "x", 1, 1));
    clear_error();
    EXPECT_EQ(DutWrite("*RST"), -1);
    EXPECT_EQ(last_error(), "DUT I/O ERROR-> NO DUT IN G_CONFIG FILE FOR SYSTEM 1");
    EXPECT_FALSE(dut_channel().open);
}

TEST_F(DutChannel, SearchFindsTheDutAtAnotherAddress) {
    EventDut moved(7);
    attach(moved);
    ASSERT_GE(DutWrite("*CLS"), 0) << last_error();
    EXPECT_EQ(dut_channel().address, 107);
    InstrEntry* e = inventory();
    while (e && *e->name != "Dut") e = e->next;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->address, 7);
    EXPECT_EQ(gpib::g_time_limit, 15000);
}

TEST_F(DutChannel, SearchWithSecondaryAddresses) {
    g_config(block("Dut", "vdx540", 1, 1, "n/a", "ISADDRESS \"2\""));
    EventDut moved(4, 9);
    attach(moved);
    ASSERT_GE(DutWrite("*CLS"), 0) << last_error();
    EXPECT_EQ(dut_channel().address, static_cast<int16_t>(104 + (9 + 0x60) * 256));
    EXPECT_EQ(inventory()->address, 4);
    EXPECT_EQ(inventory()->secondary, 9);
}

TEST_F(DutChannel, RefusedBoardSettingIsTheReason) {
    attach(dut);
    env("GPIB1", "PC2A 1 7 99999");
    clear_error();
    EXPECT_EQ(DutWrite("*RST"), -1);
    EXPECT_EQ(last_error(), "MOSK ERROR-> GPIB1 SWITCH SETTING <99999> IS OUT OF RANGE");
    env("GPIB1", "PC2A 1 7 1");
    EXPECT_GE(DutWrite("*RST"), 0) << last_error();
}

TEST_F(DutChannel, NoDutOnTheBus) {
    clear_error();
    EXPECT_EQ(DutWrite("*RST"), -1);
    EXPECT_EQ(last_error(), "DUT I/O ERROR->  NO DUT FOUND ON THE BUS");
}

TEST_F(DutChannel, StatusModeFollowsTheStbReply) {
    struct Case {
        const char* stb;
        int16_t mode;
    } cases[] = {{"0\n", 2}, {"A\n", 2}, {"", 1}, {" 0\n", 1}, {"#\n", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stb);
        dut_channel_reset_all();
        EventDut d(1);
        d.stb_reply = c.stb;
        attach(d);
        ASSERT_GE(DutWrite("*CLS"), 0) << last_error();
        EXPECT_EQ(dut_channel().status_mode, c.mode);
        // The status value of a wait: the *ESR? reply in mode 2, the
        // serial-poll byte (RQS set) in mode 1.
        d.set_status(0x20);
        DutSrqOK();
        d.queue("402,\"Operation complete\"");
        int16_t event = 0;
        EXPECT_EQ(DutWait(&event, 5), c.mode == 2 ? 1 : 0x60);
        EXPECT_EQ(event, 402);
        DutSrqNOK();
        board1().bus().detach(d);
    }
}

TEST_F(DutChannel, EventReplyForms) {
    attach(dut);
    ASSERT_GE(DutWrite("*CLS"), 0);
    struct Case {
        const char* reply;
        int16_t code;
        const char* message;
    } cases[] = {
        {"402,\"Operation complete\"", 402, "Operation complete"},
        {"402", 0, "02"},
        {"\"Power on\"", 0, "Power on"},
        {"2202,\"Unable to measure", 2202, "Unable to measure"},
        {":EVENT 402,\"Operation complete\"", 0, "Operation complete"},
        {"401 \"Power on\"", 0, "Power on"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        dut.events = {c.reply};
        std::string message = "stale";
        EXPECT_EQ(d_event(&message), c.code);
        EXPECT_EQ(message, c.message);
    }
    dut.faults.mute = true;
    std::string message;
    clear_error();
    EXPECT_EQ(d_event(&message), -1);
    EXPECT_EQ(message, "(Event query failed)");
    EXPECT_EQ(last_error(), "DUT I/O ERROR-> EVENT QUERY FAILED");
}

TEST_F(DutChannel, WaitPollsAtLeastOnce) {
    attach(dut);
    ASSERT_GE(DutWrite("*CLS"), 0);
    DutSrqOK();
    int16_t event = 7;
    const int64_t t0 = plat::clock_us();
    EXPECT_EQ(DutWait(&event, 0), 0);
    EXPECT_EQ(event, -1);
    EXPECT_LT(plat::clock_us() - t0, 1000);  // no pause: the deadline had come
    dut.queue("402,\"Operation complete\"");
    EXPECT_EQ(DutWait(&event, 0), 1);
    EXPECT_EQ(event, 402);
    EXPECT_EQ(DutWait(&event, 3), 0);
    EXPECT_GE(plat::clock_us() - t0, 3000000);
    clear_error();
    EXPECT_EQ(DutWait(&event, -1), -1);
    EXPECT_EQ(last_error(), "DUT I/O ERROR-> NEGATIVE TIMEOUT VALUE SPECIFIED");
    // An SRQ whose event cannot be read is an error, not a status.
    dut.queue("402,\"x\"");
    dut.faults.mute = true;
    EXPECT_EQ(DutWait(&event, 1), -1);
    // Nor can the drain clear it: it shows the failed poll three times and
    // gives up instead of holding the operator for ever.
    DutSrqNOK();
    EXPECT_EQ(popups_with("Spurious SRQ, status=-1, event=-1 (SRQ poll failed)"), 3);
    EXPECT_TRUE(saw("DUT I/O ERROR-> SERIAL POLL OF THE DUT FAILED"));
}

TEST_F(DutChannel, IgnoredEventsOfARequestingDutDoNotEndTheWait) {
    attach(dut);
    ASSERT_GE(DutWrite("*CLS"), 0);
    DutSrqOK();
    dut.set_status(0x20);
    dut.queue("547,\"Calibration incomplete\"");
    dut.queue("541,\"x\"");
    dut.queue("402,\"Operation complete\"");
    int16_t event = 0;
    EXPECT_GT(DutWait(&event, 5), 0);
    EXPECT_EQ(event, 402);
    EXPECT_TRUE(dut.events.empty());
    DutSrqNOK();
    EXPECT_EQ(popups_with("Spurious SRQ"), 0);
}

TEST_F(DutChannel, NestedSrqExpectationDrainsAtTheOutermostEnd) {
    attach(dut);
    ASSERT_GE(DutWrite("*CLS"), 0);
    DutSrqOK();
    DutSrqOK();
    dut.queue("402,\"Operation complete\"");
    DutSrqNOK();
    EXPECT_TRUE(dut_channel().srq_expected);
    ASSERT_GE(DutWrite("*CLS"), 0);  // the pending SRQ stays for a wait
    EXPECT_EQ(dut.events.size(), 1u);
    DutSrqNOK();
    EXPECT_FALSE(dut_channel().srq_expected);
    EXPECT_TRUE(dut.events.empty());
    EXPECT_TRUE(saw("Spurious SRQ, status=1, event=402"));
    EXPECT_TRUE(saw("Operation complete"));
    // A NOK without an OK changes nothing.
    EXPECT_EQ(DutSrqNOK(), 0);
    EXPECT_EQ(dut_channel().srq_nesting, 0);
}

TEST_F(DutChannel, SpuriousSrqIsShownAndCleared) {
    attach(dut);
    ASSERT_GE(DutWrite("*CLS"), 0);
    dut.queue("2202,\"Unable to measure\"");
    dut.queue("350,\"Queue overflow\"");
    char buf[80];
    dut.reply("1\n");
    EXPECT_GE(DutRead(buf, sizeof buf), 0);
    EXPECT_EQ(popups_with("Spurious SRQ, status=1, event=2202"), 1);
    EXPECT_TRUE(saw("Unable to measure"));
    EXPECT_TRUE(saw("Spurious SRQ, status=1, event=350"));
    EXPECT_TRUE(dut.events.empty());
    // Ignored codes are spurious too when the DUT did not request service.
    dut.set_status(0);
    DutIgnore(nullptr);
    EXPECT_EQ(dut_ignore_list(), nullptr);
    EXPECT_EQ(dut_ignored(547), 0);
}

TEST_F(DutChannel, IgnoreListIsACopy) {
    attach(dut);
    int16_t codes[] = {10, 20, -5, 30};
    ASSERT_EQ(DutIgnore(codes), 0);
    codes[0] = 11;
    EXPECT_EQ(dut_ignored(10), 1);
    EXPECT_EQ(dut_ignored(20), 1);
    EXPECT_EQ(dut_ignored(30), 0);
    EXPECT_EQ(dut_ignore_list()[2], -5);
}

TEST_F(DutChannel, FailedWritePostsBothMessagesInTurn) {
    attach(dut);
    ASSERT_GE(DutWrite("*CLS"), 0);
    board1().bus().detach(dut);
    clear_error();
    EXPECT_EQ(DutWrite("*CLS"), -1);
    EXPECT_EQ(last_error(), "DUT I/O ERROR-> WRITE FAILED");
    char buf[80];
    EXPECT_EQ(DutRead(buf, sizeof buf), -1);
    EXPECT_EQ(last_error(), "DUT I/O ERROR-> CANNOT READ STRING FROM DUT!");
    EXPECT_STREQ(buf, "");
}

TEST_F(DutChannel, InitFailures) {
    struct Case {
        const char* rst_event;
        const char* message;
    } cases[] = {
        {"", "TEST ERROR->(init_dut) TIMED OUT DURING INIT"},
        {"401,\"Power on\"", "TEST ERROR->(init_dut) UNEXPECTED EVENT DURING INIT <401>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rst_event);
        dut_channel_reset_all();
        EventDut d(1);
        d.rst_event = c.rst_event;
        attach(d);
        clear_error();
        EXPECT_EQ(DutWrite("*CLS"), -1);
        EXPECT_EQ(last_error(), c.message);
        EXPECT_EQ(dut_channel().srq_nesting, 0);
        EXPECT_FALSE(dut_channel().srq_expected);
        board1().bus().detach(d);
    }
}

TEST_F(DutChannel, ResetChannelInitialisesAgain) {
    attach(dut);
    ASSERT_GE(DutWrite("*CLS"), 0);
    ASSERT_EQ(dut_init(), 0);  // an open channel is initialised again
    EXPECT_EQ(std::count(dut.messages.begin(), dut.messages.end(), "*RST;*OPC"), 2);
    dut_reset_channel();
    EXPECT_EQ(dut_init(), 0);  // a closed one is left alone
    EXPECT_EQ(std::count(dut.messages.begin(), dut.messages.end(), "*RST;*OPC"), 2);
    ASSERT_GE(DutWrite("*CLS"), 0);
    EXPECT_EQ(std::count(dut.messages.begin(), dut.messages.end(), "*RST;*OPC"), 3);
}

}  // namespace
