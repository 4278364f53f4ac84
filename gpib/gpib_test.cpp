#include "gpib/gpib.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "executive/os_err.h"
#include "gpib/gpib_internal.h"
#include "platform/brk.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "sim/scripted_device.h"
#include "sim/station.h"

namespace {

using Lines = std::vector<std::string>;

Lines data_lines(const Lines& l) {
    Lines d;
    for (const std::string& s : l)
        if (s.find(" DAT ") != std::string::npos) d.push_back(s);
    return d;
}

// Board 0: a PCII at 0x2B8 without DMA; board 1: a PCIIA at 0x22E1 on DMA
// channel 1. Both buses trace into `trace`.
class Gpib : public ::testing::Test {
protected:
    void SetUp() override {
        plat::set_fast_clock(true);
        plat::env_set("GPIB0", "PC2 0 5 87");
        plat::env_set("GPIB1", "PC2A 1 7 1");
        plat::env_unset("GPIB2");
        for (auto& b : gpib::g_board) b = gpib::BoardSlot{};
        gpib_set_timeout(1000);
        b0 = &st.add_board(sim::Layout::PCII, 87, 0, 0);
        b1 = &st.add_board(sim::Layout::PCIIA, 1, 1, 1);
        plat::use_ports(&st);
        st.trace().set_sink([this](std::string_view l) { trace.emplace_back(l); });
    }
    void TearDown() override {
        plat::use_ports(nullptr);
        plat::env_unset("GPIB0");
        plat::env_unset("GPIB1");
        gpib_set_timeout(30000);
    }
    sim::Board& board(int b) { return b == 0 ? *b0 : *b1; }
    int16_t status(int b) { return static_cast<int16_t>(gpib::g_board[b].status); }
    // The trace lines written by `f`.
    template <class F>
    Lines traced(F f) {
        trace.clear();
        f();
        return trace;
    }

    sim::Station st;
    sim::Board* b0 = nullptr;
    sim::Board* b1 = nullptr;
    Lines trace;
};

// The same behaviour through programmed I/O (board 0) and DMA (board 1).
class GpibTransfer : public Gpib, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        Gpib::SetUp();
        bn = GetParam();
        dev = std::make_unique<sim::ScriptedDevice>(5);
        board(bn).bus().attach(*dev);
        gpib_online(handle());
        trace.clear();
    }
    int16_t addr(int a = 5) const { return static_cast<int16_t>(bn * 100 + a); }
    int16_t handle() const { return static_cast<int16_t>(-1 - bn); }
    std::string g(const std::string& s) const { return "gpib" + std::to_string(bn) + " " + s; }

    int bn = 0;
    std::unique_ptr<sim::ScriptedDevice> dev;
};

INSTANTIATE_TEST_SUITE_P(PioAndDma, GpibTransfer, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Pio" : "Dma"; });

TEST_F(Gpib, BoardVariablesGivePortsAndDmaChannel) {
    // No GPIB1: a PCIIA at switch 0 (0x2E1 ...) on DMA channel 1.
    plat::env_unset("GPIB1");
    sim::Board& dflt = st.add_board(sim::Layout::PCIIA, 0, 1, 7);
    EXPECT_GE(gpib_online(-2), 0);
    const gpib::BoardSlot& s1 = gpib::g_board[1];
    EXPECT_STREQ(s1.type, "PC2A");
    EXPECT_EQ(s1.dma, 1);
    EXPECT_EQ(s1.irq, 7);
    const uint16_t pc2a[8] = {0x2E1, 0x6E1, 0xAE1, 0xEE1, 0x12E1, 0x16E1, 0x1AE1, 0x1EE1};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(s1.port[k], pc2a[k]);
    EXPECT_FALSE(dflt.chip().in_reset());

    // "PC2 1 5 87": a PCII at 0x2B8..0x2BF on DMA channel 1.
    plat::env_set("GPIB0", "PC2 1 5 87");
    EXPECT_GE(gpib_online(-1), 0);
    const gpib::BoardSlot& s0 = gpib::g_board[0];
    EXPECT_STREQ(s0.type, "PC2");
    EXPECT_EQ(s0.dma, 1);
    EXPECT_EQ(s0.irq, 5);
    EXPECT_EQ(s0.switch_setting, 87);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(s0.port[k], 0x2B8 + k);
}

TEST_F(Gpib, ShortOrOddBoardVariables) {
    struct Case {
        const char* value;
        const char* type;
        int sw;
        int dma;  // after gpib_online; -1: no board answers there
    } cases[] = {
        {"PC2", "PC2", 0, -1},             // missing tokens keep their defaults (no board at 0)
        {"PC2\n0 5\n87", "PC2", 87, 0},    // newlines separate like blanks
        {"PC2AXY 2 7 1", "PC2A", 1, 2},    // a long type keeps four characters
        {"PC2 9 5 87", "PC2", 87, 0},      // no such DMA channel: programmed I/O
        {"PC2\t0\t5 \t87\r", "PC2", 87, 0},  // tabs and CR separate too
    };
    for (const Case& c : cases) {
        plat::env_set("GPIB0", c.value);
        gpib_offline(-1);
        const gpib::BoardSlot& s = gpib::g_board[0];
        EXPECT_STREQ(s.type, c.type) << c.value;
        EXPECT_EQ(s.switch_setting, c.sw) << c.value;
        EXPECT_EQ(s.dma, -1) << c.value;  // off line
        const uint16_t w = static_cast<uint16_t>(gpib_online(-1));
        EXPECT_EQ(s.dma, c.dma) << c.value;
        EXPECT_EQ(w & 0x8400, c.dma < 0 ? 0x8400 : 0) << c.value;
    }
    EXPECT_EQ(gpib_configure(-1, 0x0A, 0, 1, 1, 0), -1);  // a board handle names no device
}

TEST_F(Gpib, BoardVariablesNoBoardCanHaveAreRefusedAtBringUp) {
    struct Case {
        const char* value;
        const char* message;
    } cases[] = {
        {"PC2 1 5 99999999999", "MOSK ERROR-> GPIB0 SWITCH SETTING <99999999999> IS OUT OF RANGE"},
        {"PC2 1 5 -6145", "MOSK ERROR-> GPIB0 SWITCH SETTING <-6145> IS OUT OF RANGE"},
        {"PC2 1 5 8192", "MOSK ERROR-> GPIB0 SWITCH SETTING <8192> IS OUT OF RANGE"},
        {"PC2A 1 7 8", "MOSK ERROR-> GPIB0 SWITCH SETTING <8> IS OUT OF RANGE"},
        {"PC2 1 70000 87", "MOSK ERROR-> GPIB0 INTERRUPT LEVEL <70000> IS OUT OF RANGE"},
        {"PC2 one 5 87", "MOSK ERROR-> GPIB0 DMA CHANNEL <one> IS OUT OF RANGE"},
        {"nonsense", "MOSK ERROR-> GPIB0 BOARD TYPE <nonsense> IS NOT PC2 OR PC2A"},
        {"pc2 0 5 87", "MOSK ERROR-> GPIB0 BOARD TYPE <pc2> IS NOT PC2 OR PC2A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        plat::env_set("GPIB0", c.value);
        gpib::g_board[0] = gpib::BoardSlot{};
        clear_error();
        const uint16_t w = static_cast<uint16_t>(gpib_online(-1));
        EXPECT_EQ(w & 0x8400, 0x8400);
        EXPECT_EQ(last_error(), c.message);
        EXPECT_EQ(gpib_write(5, "X", 1), -1);
    }
    // The same line made good brings the board up.
    plat::env_set("GPIB0", "PC2 0 5 87");
    EXPECT_EQ(static_cast<uint16_t>(gpib_online(-1)) & 0x8000, 0);
}

TEST_F(Gpib, MissingBoardFailsEveryOperation) {
    plat::env_set("GPIB0", "PC2 0 5 40");  // nothing at 0x140
    EXPECT_EQ(static_cast<uint16_t>(gpib_online(-1)) & 0x8400, 0x8400);
    EXPECT_EQ(gpib::g_board[0].dma, -1);
    EXPECT_EQ(gpib_write(5, "X", 1), -1);
    EXPECT_EQ(static_cast<uint16_t>(status(0)) & 0x8400, 0x8400);
    char buf[8];
    EXPECT_EQ(gpib_read(5, buf, 4), -1);
    EXPECT_EQ(gpib_command(-1, "_?", 2), -1);
    int16_t sb = 0;
    gpib_serial_poll(5, &sb);
    EXPECT_EQ(sb, -1);
    EXPECT_EQ(static_cast<uint16_t>(gpib_board_status(-1)) & 0x8400, 0x8400);
    EXPECT_EQ(gpib::g_board[0].dma, -1);
    // Slot 2 has no board at all: taking it off line is harmless.
    EXPECT_EQ(gpib_close_all(), 0);
}

// A designator's low byte is read as a signed byte: board = low / 100,
// primary = low % 100. What that gives for odd words decides which board
// the error bits land on.
TEST_F(Gpib, BadAddressesFailWithoutBusTraffic) {
    sim::ScriptedDevice dev(5);
    b0->bus().attach(dev);
    gpib_online(-1);
    gpib_online(-2);
    const auto w = [](int v) { return static_cast<int16_t>(v); };
    struct Case {
        int16_t address;
        int board;
        uint16_t bits;
    } cases[] = {
        {30, 0, 0x9000},
        {130, 1, 0x9000},
        {99, 0, 0x9000},               // primary 99: no entry of its own either
        {w(0x5005), 0, 0x8800},        // secondary byte 0x50
        {w(0x5F05), 0, 0x8800},        // 0x5F, just below secondary 0
        {w(0x8005), 0, 0x8800},        // secondary byte 0x80 reads negative
        {157, 0, 0x9000},              // -99: board 0, primary -99
        {200, 0, 0x9000},              // -56
        {255, 0, 0x9000},              // -1
        {w(-1), 0, 0x9000},            // a board handle is no device: low byte 0xFF
        {w(-2), 0, 0x9000},
        {w(-7), 0, 0x9000},
        {128, 1, 0x9000},              // -128..-100 name no board; 128..156 stay on board 1
        {156, 1, 0x9000},
    };
    for (const Case& c : cases) {
        char buf[8];
        int16_t sb = 0;
        const Lines l = traced([&] {
            EXPECT_EQ(gpib_write(c.address, "X", 1), -1) << c.address;
            EXPECT_EQ(status(c.board) & 0xF800, c.bits) << c.address;
            EXPECT_EQ(gpib_read(c.address, buf, 4), -1) << c.address;
            EXPECT_EQ(status(c.board) & 0xF800, c.bits) << c.address;
            gpib_serial_poll(c.address, &sb);
            EXPECT_EQ(sb, -1) << c.address;
            EXPECT_EQ(status(c.board) & 0xF800, c.bits) << c.address;
        });
        EXPECT_TRUE(l.empty()) << c.address;
        for (int b = 0; b < 3; ++b) {
            if (b == c.board) continue;
            EXPECT_EQ(status(b) & 0xF800, 0) << c.address << " board " << b;
        }
        gpib_board_status(static_cast<int16_t>(-1 - c.board));
    }
    EXPECT_TRUE(dev.messages().empty());

    // 0x60, secondary 0, is an address like any other.
    sim::ScriptedDevice sec0(6, 0);
    b0->bus().attach(sec0);
    sec0.answer("Q?", "A\n");
    char buf[8] = {};
    int16_t sb = -1;
    EXPECT_EQ(gpib_write(w(0x6006), "Q?", 2), 2);
    EXPECT_EQ(gpib_read(w(0x6006), buf, 4), 2);
    EXPECT_STREQ(buf, "A\n");
    EXPECT_GE(gpib_serial_poll(w(0x6006), &sb), 0);
    EXPECT_EQ(sb, 0);
    EXPECT_EQ(sec0.messages(), (Lines{"Q?"}));
}

// Device settings exist for primary addresses 0..30 of boards 0 and 1.
TEST_F(Gpib, ConfigureTakesOnlyAddressesThatHaveSettings) {
    struct Case {
        int16_t address;
        int result;
    } cases[] = {{5, 0}, {127, 0}, {30, 0}, {130, -1}, {31, -1}, {99, -1}, {200, -1}, {-1, -1},
                 {128, -1}, {static_cast<int16_t>(0x6305), 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(gpib_configure(c.address, 'N', 0x0D, 0, 0, 1), c.result) << c.address;
    }
    const gpib::DeviceSettings& d = gpib::g_board[1].dev[27];
    EXPECT_EQ(d.terminator, 'N');
    EXPECT_EQ(d.eos, 0x0D);
    EXPECT_EQ(d.flags, gpib::NO_APPEND | gpib::NO_EOI | gpib::EOS_END);
    EXPECT_EQ(gpib::g_board[0].dev[5].flags, gpib::NO_APPEND | gpib::NO_EOI | gpib::EOS_END);
    // The last entry stored is the current one at once.
    gpib_configure(105, 0x0D, 0x41, 1, 0, 0);
    EXPECT_EQ(gpib::g_current.terminator, 0x0D);
    EXPECT_EQ(gpib::g_current.eos, 0x41);
    EXPECT_TRUE(gpib::g_current.append);
    EXPECT_FALSE(gpib::g_current.eoi);
    EXPECT_FALSE(gpib::g_current.eos_end);
}

TEST_P(GpibTransfer, WriteSendsDataThenLfWithEoi) {
    const Lines l = traced([&] { EXPECT_EQ(gpib_write(addr(), "*CLS", 4), 4); });
    const Lines want = {g("ATN 5E TAD 30 (board)"), g("ATN 3F UNL"), g("ATN 25 LAD 5"),
                        g("DAT 2A '*'"), g("DAT 43 'C'"), g("DAT 4C 'L'"), g("DAT 53 'S'"),
                        g("DAT 0A LF EOI")};
    EXPECT_EQ(l, want);
    ASSERT_EQ(dev->raw_messages().size(), 1u);
    EXPECT_EQ(dev->raw_messages()[0], "*CLS\n");
    EXPECT_EQ(gpib_write_string("*RST", addr()), 'T');
    EXPECT_EQ(dev->messages().back(), "*RST");
}

TEST_P(GpibTransfer, WriteFollowsDeviceSettings) {
    struct Case {
        uint8_t term;
        int append, eoi;
        Lines data;  // the data lines of a write of "AB"
    } cases[] = {
        {0x0A, 0, 1, {"DAT 41 'A'", "DAT 42 'B' EOI"}},  // the power meter's settings
        {'N', 1, 1, {"DAT 41 'A'", "DAT 42 'B'", "DAT 0D CR", "DAT 0A LF EOI"}},
        {0x0D, 1, 0, {"DAT 41 'A'", "DAT 42 'B'", "DAT 0D CR"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(gpib_configure(addr(), c.term, 0x0D, c.append, c.eoi, 1), 0);
        const Lines l = traced([&] { EXPECT_EQ(gpib_write(addr(), "AB", 2), 2); });
        const Lines data = data_lines(l);
        Lines want;
        for (const std::string& s : c.data) want.push_back(g(s));
        EXPECT_EQ(data, want) << int(c.term);
    }
    // A one-byte write goes by programmed I/O with its terminator.
    gpib_configure(addr(), 0x0A, 0, 1, 1, 0);
    const Lines l = traced([&] { EXPECT_EQ(gpib_write(addr(), "Z", 1), 1); });
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2], g("DAT 5A 'Z'"));
    EXPECT_EQ(l.back(), g("DAT 0A LF EOI"));
}

TEST_P(GpibTransfer, ReadEndsOnEoiAndTerminates) {
    dev->answer("V?", "1.5\n");
    ASSERT_EQ(gpib_write_string("V?", addr()), '?');
    char buf[64];
    std::memset(buf, 'x', sizeof buf);
    const Lines l = traced([&] { EXPECT_EQ(gpib_read(addr(), buf, 60), 4); });
    EXPECT_STREQ(buf, "1.5\n");
    EXPECT_EQ(status(bn) & GPIB_NO_END, 0);
    const Lines want = {g("ATN 3F UNL"), g("ATN 3E LAD 30 (board)"), g("ATN 45 TAD 5"),
                        g("DAT 31 '1'"), g("DAT 2E '.'"), g("DAT 35 '5'"), g("DAT 0A LF EOI")};
    EXPECT_EQ(l, want);

    dev->answer_next("OK\n");
    gpib_write_string("Q", addr());
    EXPECT_EQ(gpib_read_string(buf, 60, addr()), buf);
    EXPECT_STREQ(buf, "OK\n");
}

TEST_P(GpibTransfer, ReadEndsOnEosWhenConfigured) {
    gpib_configure(addr(), 0x0A, 0x0D, 0, 1, 1);
    dev->send("12\r34\r", false);
    char buf[32];
    EXPECT_EQ(gpib_read(addr(), buf, 30), 3);
    EXPECT_STREQ(buf, "12\r");
    EXPECT_EQ(gpib_read(addr(), buf, 30), 3);
    EXPECT_STREQ(buf, "34\r");
    // A read that stops at its count holds off on every byte; the byte that
    // the next read's finish handshake lets come is judged by that read's
    // mode, so the EOS byte alone still ends it.
    dev->send("5\r", false);
    EXPECT_EQ(gpib_read(addr(), buf, 1), 1);
    EXPECT_EQ(gpib_read(addr(), buf, 30), 1);
    EXPECT_STREQ(buf, "\r");
    EXPECT_EQ(status(bn) & GPIB_NO_END, 0);
}

TEST_P(GpibTransfer, TwoReadsContinueTheStream) {
    dev->reply("ABCDEFGH\n");
    char buf[32];
    const Lines first = traced([&] { EXPECT_EQ(gpib_read(addr(), buf, 4), 4); });
    EXPECT_STREQ(std::string(buf, 4).c_str(), "ABCD");
    EXPECT_EQ(status(bn) & GPIB_NO_END, GPIB_NO_END);
    EXPECT_TRUE(board(bn).chip().holding_off());
    // The held-off handshake keeps the fifth byte on the device's side.
    EXPECT_EQ(first.back(), g("DAT 44 'D'"));
    EXPECT_EQ(dev->output_pending(), 5u);

    const Lines second = traced([&] { EXPECT_EQ(gpib_read(addr(), buf, 30), 5); });
    EXPECT_STREQ(buf, "EFGH\n");
    EXPECT_EQ(status(bn) & GPIB_NO_END, 0);
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(second[2], g("ATN 45 TAD 5"));
    EXPECT_EQ(second[3], g("DAT 45 'E'"));
}

TEST_P(GpibTransfer, ReadOfOneAndTwoBytes) {
    dev->reply("XYZ\n");
    char buf[8];
    const Lines l = traced([&] { EXPECT_EQ(gpib_read(addr(), buf, 1), 1); });
    EXPECT_EQ(buf[0], 'X');
    EXPECT_EQ(data_lines(l), Lines{g("DAT 58 'X'")});
    EXPECT_EQ(gpib_read(addr(), buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "YZ");
    EXPECT_EQ(gpib_read(addr(), buf, 2), 1);
    EXPECT_STREQ(buf, "\n");
    // The one-byte reads went by programmed I/O: the DMA channel never moved.
    EXPECT_EQ(st.dma().address(1), 0);
    EXPECT_EQ(st.dma().count(1), 0);
}

TEST_P(GpibTransfer, ReadOfCountZeroGivesTheStatusWord) {
    dev->reply("A\n");
    char buf[4] = {'x', 'x', 'x', 'x'};
    const Lines l = traced([&] { EXPECT_EQ(gpib_read(addr(), buf, 0), 0); });
    // Addressing, then standby: the chip takes the first byte in and holds it.
    const Lines want = {g("ATN 3F UNL"), g("ATN 3E LAD 30 (board)"), g("ATN 45 TAD 5"),
                        g("DAT 41 'A'")};
    EXPECT_EQ(l, want);
    EXPECT_EQ(buf[0], 'x');
    dev->request_service();
    EXPECT_EQ(gpib_read(addr(), buf, 0), GPIB_SRQ);
}

TEST_P(GpibTransfer, ReadTimeOutsFollowTheClock) {
    struct Case {
        bool mute;
        int64_t delay_us;
        bool no_eoi;
        int count;
        int result;
        const char* got;
        bool garbage = false;
    } cases[] = {
        {true, 0, false, 10, -1, ""},          // never answers
        {false, 500000, false, 10, 3, "42\n"},  // answers within the limit
        {false, 3000000, false, 10, -1, ""},    // answers too late
        {false, 0, true, 10, -1, "42\n"},       // no EOI: bytes stay, time runs out
        {false, 0, true, 3, 3, "42\n"},         // no EOI: the count ends it
        {false, 0, false, 10, 3, "##\n", true}, // answers garbage
        {false, 0, true, 4, -1, "42\n"},       // no EOI, one byte short: nothing past the count
    };
    gpib_set_timeout(2000);
    for (const Case& c : cases) {
        dev->clear_output();
        dev->faults = sim::Faults{};
        dev->faults.mute = c.mute;
        dev->faults.reply_delay_us = c.delay_us;
        dev->faults.no_eoi = c.no_eoi;
        dev->faults.garbage = c.garbage;
        dev->reply("42\n");
        char buf[16];
        std::memset(buf, 'x', sizeof buf);
        const int64_t t0 = plat::clock_us();
        EXPECT_EQ(gpib_read(addr(), buf, c.count), c.result) << c.delay_us;
        EXPECT_EQ(std::string(buf, std::strlen(c.got)), c.got);
        EXPECT_EQ(buf[c.count], 'x') << c.count;
        // A read that times out leaves what it got NUL-terminated.
        if (c.result < 0) {
            EXPECT_EQ(buf[std::strlen(c.got)], '\0') << c.count;
        }
        const int64_t spent = plat::clock_us() - t0;
        if (c.result < 0) {
            EXPECT_EQ(static_cast<uint16_t>(status(bn)) & 0xC002, 0xC002);
            EXPECT_GE(spent, 2000000);
            EXPECT_LT(spent, 2100000);
        } else {
            EXPECT_GE(status(bn), 0);
        }
        gpib_board_status(handle());
    }
}

// The timer runs on the time of day and carries on past midnight.
TEST_F(Gpib, TimerAcrossMidnight) {
    const plat::DateTime saved = plat::clock_now();
    for (int start_hundredths : {0, 50, 99}) {
        plat::clock_set_time(23, 59, 59, start_hundredths);
        gpib::timer_start();
        plat::sleep_us(1500000);
        EXPECT_NEAR(gpib::timer_elapsed(), 1500, 10) << start_hundredths;
        gpib_set_timeout(1400);
        EXPECT_TRUE(gpib::time_up());
        gpib_set_timeout(1600);
        EXPECT_FALSE(gpib::time_up());
    }
    plat::clock_set(saved);
}

TEST_P(GpibTransfer, WriteWithoutListenerFails) {
    dev->faults.off_bus = true;
    sim::ScriptedDevice other(9);
    board(bn).bus().attach(other);
    const Lines l = traced([&] { EXPECT_EQ(gpib_write(addr(), "ABC", 3), -1); });
    EXPECT_EQ(static_cast<uint16_t>(status(bn)) & 0xE000, 0xA000);
    EXPECT_EQ(l.at(3), g("DAT 41 'A'  ERR: no listener"));
    EXPECT_EQ(gpib_write_string("ABC", addr()), 0);
    // An empty bus takes no interface message either.
    other.faults.off_bus = true;
    EXPECT_EQ(gpib_command(handle(), "_?", 2), -1);
    EXPECT_EQ(static_cast<uint16_t>(status(bn)) & 0xE000, 0xA000);
}

// A write that found no device on the bus at all (the instrument switched
// off) leaves nothing behind that fails the next write once it is back.
TEST_P(GpibTransfer, EmptyBusThenTheDeviceIsBack) {
    dev->faults.off_bus = true;
    EXPECT_EQ(gpib_write_string("A\n", addr()), 0);
    dev->faults.off_bus = false;
    gpib_board_status(handle());
    EXPECT_EQ(gpib_write_string("BC", addr()), 'C');
    EXPECT_EQ(dev->messages(), (Lines{"BC"}));
}

// The final bytes of a write all go out even when no one takes them; the
// status is refreshed before the error bits are added.
TEST_P(GpibTransfer, LastByteWithoutListener) {
    sim::ScriptedDevice other(9);
    board(bn).bus().attach(other);
    other.request_service();
    gpib_board_status(handle());  // SRQ is now a level, not a fresh event
    dev->faults.off_bus = true;
    const Lines l = traced([&] { EXPECT_EQ(gpib_write(addr(), "Q", 1), -1); });
    const Lines want = {g("DAT 51 'Q'  ERR: no listener"), g("DAT 0A LF EOI  ERR: no listener")};
    EXPECT_EQ(data_lines(l), want);
    EXPECT_EQ(static_cast<uint16_t>(status(bn)) & 0xE001, 0xA001);
    EXPECT_EQ(gpib_write_string("Q", addr()), 0);
}

TEST_P(GpibTransfer, SerialPoll) {
    dev->set_status(0x01);
    dev->request_service();
    EXPECT_EQ(gpib_board_status(handle()) & GPIB_SRQ, GPIB_SRQ);
    int16_t sb = 0;
    const Lines l = traced([&] { EXPECT_GE(gpib_serial_poll(addr(), &sb), 0); });
    EXPECT_EQ(sb, 0x41);
    const Lines want = {g("ATN 3F UNL"), g("ATN 3E LAD 30 (board)"), g("ATN 18 SPE"),
                        g("ATN 45 TAD 5"), g("DAT 41 'A'  status byte of 5 (RQS)"), g("SRQ off"),
                        g("ATN 19 SPD"), g("ATN 5F UNT")};
    EXPECT_EQ(l, want);
    EXPECT_EQ(dev->polls(), 1);
    EXPECT_EQ(gpib_board_status(handle()) & GPIB_SRQ, 0);
    gpib_serial_poll(addr(), &sb);
    EXPECT_EQ(sb, 0x01);
    // The next read starts with the handshake released.
    dev->reply("R\n");
    char buf[4];
    EXPECT_EQ(gpib_read(addr(), buf, 3), 2);
}

// The poll's one-byte read ends on the EOS byte of whichever device was
// addressed or configured last: it is the current setting, not the polled
// device's.
TEST_P(GpibTransfer, SerialPollReadsWithTheCurrentSettings) {
    dev->set_status(0x01);  // with RQS: 0x41 'A'
    struct Case {
        uint8_t eos;
        int eos_end;
        uint16_t no_end;  // bit 0x0002 of the poll's status word
    } cases[] = {{0x41, 1, 0}, {0x41, 0, GPIB_NO_END}, {0x01, 1, GPIB_NO_END}};
    const auto poll = [&] {
        gpib_board_status(handle());
        dev->request_service();
        int16_t sb = 0;
        const uint16_t w = static_cast<uint16_t>(gpib_serial_poll(addr(), &sb));
        EXPECT_EQ(sb, 0x41);
        return w & GPIB_NO_END;
    };
    for (const Case& c : cases) {
        gpib_configure(addr(7), 0x0A, c.eos, 1, 1, c.eos_end);
        EXPECT_EQ(poll(), c.no_end) << int(c.eos) << " " << c.eos_end;
    }
    // Addressing the board's own address fails, but only after its settings
    // were taken. (Board 1 has no word for it: 130 reads as -126.)
    if (bn != 0) return;
    gpib_configure(addr(30), 0x0A, 0x41, 1, 1, 1);
    gpib_configure(addr(7), 0x0A, 0, 1, 1, 0);
    char buf[4];
    EXPECT_EQ(gpib_read(addr(30), buf, 3), -1);
    EXPECT_EQ(poll(), 0);
}

TEST_P(GpibTransfer, SerialPollWhoseReadTimesOut) {
    dev->faults.mute = true;
    int16_t sb = 0;
    const uint16_t w = static_cast<uint16_t>(gpib_serial_poll(addr(), &sb));
    EXPECT_EQ(sb, -1);
    EXPECT_EQ(w & 0xC000, 0xC000);  // kept across the SPD, UNT that follow
    const Lines want = {g("ATN 3F UNL"), g("ATN 3E LAD 30 (board)"), g("ATN 18 SPE"),
                        g("ATN 45 TAD 5"), g("ATN 19 SPD"), g("ATN 5F UNT")};
    EXPECT_EQ(trace, want);
}

TEST_P(GpibTransfer, ClearAndTrigger) {
    sim::ScriptedDevice other(9);
    board(bn).bus().attach(other);
    dev->reply("stale\n");
    EXPECT_EQ(traced([&] { EXPECT_GE(gpib_clear(addr()), 0); }).back(), g("ATN 04 SDC"));
    EXPECT_EQ(dev->clears(), 1);
    EXPECT_EQ(other.clears(), 0);
    EXPECT_EQ(dev->output_pending(), 0u);
    EXPECT_EQ(traced([&] { EXPECT_GE(gpib_clear(handle()), 0); }).back(), g("ATN 14 DCL"));
    EXPECT_EQ(dev->clears(), 2);
    EXPECT_EQ(other.clears(), 1);
    EXPECT_EQ(traced([&] { EXPECT_GE(gpib_trigger(addr()), 0); }).back(), g("ATN 08 GET"));
    EXPECT_EQ(dev->triggers(), 1);
    EXPECT_EQ(other.triggers(), 0);
    // GET to the present listeners: both addressed by hand.
    const uint8_t listen[] = {0x3F, 0x25, 0x29};
    gpib_command(handle(), listen, 3);
    gpib_trigger(handle());
    EXPECT_EQ(dev->triggers(), 2);
    EXPECT_EQ(other.triggers(), 1);
    EXPECT_EQ(gpib_command(handle(), "_?", 2), 2);
}

TEST_P(GpibTransfer, StatusWordShowsTheSrqLine) {
    // The refresh tells the line in both of its branches: after a write the
    // board is talker, after a read it is listener.
    dev->answer("Q", "A\n");
    for (bool srq : {false, true, false}) {
        if (srq) dev->request_service(); else dev->withdraw_service();
        ASSERT_NE(gpib_write_string("Q", addr()), 0);
        EXPECT_EQ(status(bn) & GPIB_SRQ, srq ? GPIB_SRQ : 0);
        char buf[4];
        ASSERT_EQ(gpib_read(addr(), buf, 3), 2);
        EXPECT_EQ(status(bn) & GPIB_SRQ, srq ? GPIB_SRQ : 0);
        EXPECT_EQ(gpib_board_status(handle()) & GPIB_SRQ, srq ? GPIB_SRQ : 0);
        EXPECT_EQ(status(bn), 0);  // cleared by gpib_board_status
    }
    // A device that raises SRQ without cause.
    dev->faults.spurious_srq = true;
    gpib_write_string("X", addr());
    EXPECT_EQ(gpib_board_status(handle()) & GPIB_SRQ, GPIB_SRQ);
}

TEST_P(GpibTransfer, SecondaryAddresses) {
    sim::ScriptedDevice s2(7, 2), s3(7, 3);
    board(bn).bus().attach(s2);
    board(bn).bus().attach(s3);
    const int16_t a = static_cast<int16_t>(addr(7) | (0x62 << 8));
    const Lines l = traced([&] { EXPECT_EQ(gpib_write(a, "HI", 2), 2); });
    EXPECT_EQ(l.at(2), g("ATN 27 LAD 7"));
    EXPECT_EQ(l.at(3), g("ATN 62 SAD 2"));
    ASSERT_EQ(s2.messages().size(), 1u);
    EXPECT_EQ(s2.messages()[0], "HI");
    EXPECT_TRUE(s3.messages().empty());
    s3.reply("three\n");
    char buf[16];
    EXPECT_EQ(gpib_read(static_cast<int16_t>(addr(7) | (0x63 << 8)), buf, 15), 6);
    EXPECT_STREQ(buf, "three\n");
}

TEST_P(GpibTransfer, OnlineOfADeviceResetsIt) {
    EXPECT_EQ(gpib_online(addr()), 4);
    EXPECT_EQ(dev->messages().back(), "*RST");
}

TEST_P(GpibTransfer, CloseAllLeavesChipsInResetAndTheNextUseReinitialises) {
    EXPECT_EQ(gpib_close_all(), 0);
    EXPECT_TRUE(board(bn).chip().in_reset());
    EXPECT_EQ(gpib::g_board[bn].dma, -1);
    EXPECT_FALSE(board(bn).bus().ren());
    const Lines l = traced([&] { EXPECT_EQ(gpib_write(addr(), "A", 1), 1); });
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[0], g("REN on"));
    EXPECT_EQ(l[1], g("IFC"));
    EXPECT_TRUE(dev->remote());
}

TEST_P(GpibTransfer, BreakInAWaitLeavesTheBoardSane) {
    dev->faults.mute = true;
    std::vector<char> buf(100);
    plat::break_raise(SIGINT);
    EXPECT_THROW(gpib_read(addr(), buf.data(), 100), plat::Break);
    EXPECT_TRUE(st.dma().masked(1));
    // The next read works and the board is not left holding off.
    dev->faults.mute = false;
    dev->reply("ok\n");
    EXPECT_EQ(gpib_read(addr(), buf.data(), 100), 3);
}

// DMA chunks and the 64 KiB pages.
TEST_F(Gpib, DmaReadStraddlingA64KiBBoundary) {
    sim::ScriptedDevice dev(5);
    b1->bus().attach(dev);
    std::string data;
    for (int i = 0; i < 64; ++i) data += static_cast<char>('0' + i);
    dev.reply(data);
    std::vector<uint8_t> buf(65);
    st.dma_memory().place(buf.data(), buf.size(), 0x1FFF0);  // 16 bytes before page 2
    gpib_online(-2);
    const Lines l = traced([&] { EXPECT_EQ(gpib_read(105, buf.data(), 64), 64); });
    const Lines d = data_lines(l);
    ASSERT_EQ(d.size(), 64u);
    EXPECT_EQ(d[16], "gpib1 DAT 40 '@'");
    EXPECT_EQ(d.back(), "gpib1 DAT 6F 'o' EOI");
    EXPECT_EQ(l.size(), 3 + 64u);  // addressing, the bytes, nothing else
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 64), data);
    EXPECT_EQ(status(1) & GPIB_NO_END, 0);
    EXPECT_FALSE(st.dma().stopped_at_page_end(1));
    // The second chunk ran in page 2 and moved bytes 16..62; byte 63 came last by itself.
    EXPECT_EQ(st.dma().page(1), 0x02);
    EXPECT_EQ(st.dma().address(1), 0x002F);
    EXPECT_EQ(st.dma().count(1), 0xFFFF);
}

// Where the 64 KiB page boundary falls and where the reply ends decide the
// chunks: each case reads into a buffer `before` bytes short of page 2.
TEST_F(Gpib, DmaReadChunksAtPagesAndEnd) {
    sim::ScriptedDevice dev(5);
    b1->bus().attach(dev);
    gpib_online(-2);
    struct Case {
        const char* what;
        uint32_t before;
        int count;
        int reply;   // bytes the device sends, EOI on the last
        int result;
    } cases[] = {
        {"one-byte second chunk", 16, 18, 30, 18},
        {"one-byte second chunk, END on the final byte", 16, 18, 18, 18},
        {"one-byte first chunk", 1, 5, 10, 5},
        {"final byte alone in the next page", 16, 17, 20, 17},
        {"END on the first chunk's last byte", 16, 40, 16, 16},
        {"END on the only chunk's last byte", 0, 7, 6, 6},
        {"END on the second chunk's last byte", 16, 40, 39, 39},
    };
    for (const Case& c : cases) {
        gpib_board_status(-2);
        dev.clear_output();
        std::string data;
        for (int i = 0; i < c.reply; ++i) data += static_cast<char>('A' + i % 26);
        dev.reply(data);
        std::vector<uint8_t> buf(64, '.');
        st.dma_memory().place(buf.data(), buf.size(), 0x20000 - c.before);
        EXPECT_EQ(gpib_read(105, buf.data(), c.count), c.result) << c.what;
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + c.result), data.substr(0, c.result)) << c.what;
        if (c.result < c.count) {
            EXPECT_EQ(buf[c.result], 0) << c.what;
        }
        EXPECT_EQ(status(1) & GPIB_NO_END, c.result < c.reply ? GPIB_NO_END : 0) << c.what;
        EXPECT_EQ(dev.output_pending(), static_cast<size_t>(c.reply - c.result)) << c.what;
        EXPECT_FALSE(st.dma().stopped_at_page_end(1)) << c.what;
        st.dma_memory().unplace(buf.data());
    }
}

// The largest count a transfer holds is 65535; an empty text writes nothing.
TEST_F(Gpib, CountsOutsideATransfer) {
    sim::ScriptedDevice dev(5);
    b1->bus().attach(dev);
    gpib_online(-2);
    std::vector<char> buf(70000);
    Lines l = traced([&] {
        EXPECT_EQ(gpib_write(105, buf.data(), 65536), -1);
        EXPECT_EQ(gpib_read(105, buf.data(), 65536), -1);
        EXPECT_EQ(gpib_read(105, buf.data(), -1), -1);
    });
    EXPECT_TRUE(data_lines(l).empty());
    EXPECT_LT(status(1), 0);
    gpib_board_status(-2);
    l = traced([&] { EXPECT_EQ(gpib_write_string("", 105), 0); });
    const Lines want = {"gpib1 ATN 5E TAD 30 (board)", "gpib1 ATN 3F UNL", "gpib1 ATN 25 LAD 5"};
    EXPECT_EQ(l, want);
    EXPECT_EQ(status(1) & 0x8000, 0);
    EXPECT_TRUE(dev.raw_messages().empty());
}

TEST_F(Gpib, DmaWriteStraddlingA64KiBBoundary) {
    sim::ScriptedDevice dev(5);
    b1->bus().attach(dev);
    std::string data(40, 'w');
    data[0] = 'a';
    data[39] = 'z';
    st.dma_memory().place(data.data(), data.size(), 0x3FFFB);
    EXPECT_EQ(gpib_write(105, data.data(), 40), 40);
    ASSERT_EQ(dev.raw_messages().size(), 1u);
    EXPECT_EQ(dev.raw_messages()[0], data + "\n");
    EXPECT_EQ(st.dma().page(1), 0x04);
    EXPECT_FALSE(st.dma().stopped_at_page_end(1));
}

TEST_F(Gpib, LongDmaReadAndWrite) {
    sim::ScriptedDevice dev(5);
    b1->bus().attach(dev);
    std::string block(60000, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    EXPECT_EQ(gpib_write(105, block.data(), static_cast<int>(block.size())), 60000);
    ASSERT_EQ(dev.raw_messages().size(), 1u);
    EXPECT_TRUE(dev.raw_messages()[0] == block + "\n");
    dev.reply(block);
    std::vector<char> buf(60001);
    st.dma_memory().place(buf.data(), buf.size(), 0x7A120);  // crosses into page 8
    EXPECT_EQ(gpib_read(105, buf.data(), 60000), 60000);
    EXPECT_TRUE(std::string(buf.data(), 60000) == block);
}

TEST_F(Gpib, CommandCountsBytesAndSeesSrq) {
    sim::ScriptedDevice dev(5);
    b0->bus().attach(dev);
    gpib_online(-1);
    gpib_set_timeout(500);
    struct Case {
        int16_t handle;
        const char* bytes;
        int count;
        bool srq, hold;
        int result;
        uint16_t bits;  // of the status word, under 0xE001
    } cases[] = {
        {-1, "_?", 2, true, false, 2, GPIB_SRQ},
        {-1, "?", 0, false, false, 0, 0},
        {-4, "?", 1, false, false, -1, 0},
        // A device that holds the handshake: the byte times out.
        {-1, "_?", 2, false, true, -1, GPIB_ERROR | GPIB_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        gpib_board_status(-1);
        if (c.srq) dev.request_service();
        dev.faults.hold_atn = c.hold;
        const int64_t t0 = plat::clock_us();
        EXPECT_EQ(gpib_command(c.handle, c.bytes, c.count), c.result);
        EXPECT_EQ(static_cast<uint16_t>(status(0)) & 0xE001, c.bits);
        if (c.hold) {
            EXPECT_GE(plat::clock_us() - t0, 500000);
        }
        if (c.srq) dev.withdraw_service();
    }
}

TEST_F(Gpib, BusTraceFileOfTheProgramStation) {
    const std::string dir = ::testing::TempDir() + "gpib_trace_test";
    const std::string path = dir + ".txt";
    plat::env_set("MOSKSIMTRACE", path);
    plat::env_unset("GPIB0");
    plat::env_unset("GPIB1");
    sim::set_bench_builder([](sim::Station& prog) {
        prog.board(0)->bus().add(std::make_unique<sim::ScriptedDevice>(5));
    });
    {
        std::unique_ptr<plat::PortSpace> ports = sim::make_station_ports();
        sim::set_bench_builder(nullptr);
        sim::Station* prog = sim::installed_station();
        ASSERT_EQ(prog, ports.get());
        // Neither variable set: both slots name the same PCIIA board.
        ASSERT_EQ(prog->boards().size(), 1u);
        EXPECT_EQ(prog->board(1), prog->board(0));
        // The bench builder put its device on the bus.
        auto* dev = dynamic_cast<sim::ScriptedDevice*>(prog->board(1)->bus().device_at(5));
        ASSERT_NE(dev, nullptr);
        plat::use_ports(prog);
        EXPECT_EQ(gpib_write_string("*CLS", 5), 'S');
        EXPECT_EQ(dev->messages().at(0), "*CLS");
        plat::use_ports(&st);
    }
    plat::env_unset("MOSKSIMTRACE");
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    // Each line: the program time in seconds, then the event.
    Lines events;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        double t = -1;
        int at = 0;
        EXPECT_EQ(std::sscanf(line, "%lf %n", &t, &at), 1) << line;
        EXPECT_GE(t, 0.0) << line;
        std::string e = line + at;
        if (!e.empty() && e.back() == '\n') e.pop_back();
        events.push_back(e);
    }
    std::fclose(f);
    std::remove(path.c_str());
    const Lines want = {"gpib0 REN on", "gpib0 IFC", "gpib0 ATN 5E TAD 30 (board)", "gpib0 ATN 3F UNL",
                        "gpib0 ATN 25 LAD 5", "gpib0 DAT 2A '*'", "gpib0 DAT 43 'C'",
                        "gpib0 DAT 4C 'L'", "gpib0 DAT 53 'S'", "gpib0 DAT 0A LF EOI"};
    EXPECT_EQ(events, want);
}

}  // namespace
