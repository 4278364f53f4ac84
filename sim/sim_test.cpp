#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/env.h"
#include "sim/scripted_device.h"
#include "sim/station.h"

namespace {

class Dma : public ::testing::Test {
protected:
    // Programs channel c as the driver does: address, count - 1, page, mode.
    void program(int c, uint32_t bus, uint16_t count_minus_1, uint8_t mode) {
        st.out(0x0A, static_cast<uint8_t>(4 + c));
        st.out(0x0C, 0);
        st.out(static_cast<uint16_t>(2 * c), static_cast<uint8_t>(bus));
        st.out(static_cast<uint16_t>(2 * c), static_cast<uint8_t>(bus >> 8));
        st.out(static_cast<uint16_t>(2 * c + 1), static_cast<uint8_t>(count_minus_1));
        st.out(static_cast<uint16_t>(2 * c + 1), static_cast<uint8_t>(count_minus_1 >> 8));
        const uint16_t page[4] = {0x87, 0x83, 0x81, 0x82};
        st.out(page[c], static_cast<uint8_t>(bus >> 16));
        st.out(0x0B, static_cast<uint8_t>(mode + c));
    }
    sim::Station st;
};

TEST_F(Dma, RegistersGoThroughTheFlipFlop) {
    program(2, 0x12ABCD, 0x0102, 0x44);
    EXPECT_EQ(st.dma().address(2), 0xABCD);
    EXPECT_EQ(st.dma().count(2), 0x0102);
    EXPECT_EQ(st.dma().page(2), 0x12);
    EXPECT_TRUE(st.dma().masked(2));
    st.out(0x0C, 0);
    EXPECT_EQ(st.in(4), 0xCD);
    EXPECT_EQ(st.in(4), 0xAB);
    EXPECT_EQ(st.in(5), 0x02);
    EXPECT_EQ(st.in(5), 0x01);
    EXPECT_EQ(st.in(0x81), 0x12);
}

// A board on channel 1 and a talker: the device's bytes go to memory.
TEST_F(Dma, TransferStopsAtTerminalCountAndAtThePageEnd) {
    sim::Board& b = st.add_board(sim::Layout::PCIIA, 0, 1);
    sim::ScriptedDevice dev(5);
    b.bus().attach(dev);
    std::vector<std::string> trace;
    st.trace().set_sink([&](std::string_view l) { trace.emplace_back(l); });
    auto reg = [&](int k) { return b.port(k); };
    // On line, controller in charge, board listens to 5.
    st.out(reg(5), 0x00);
    st.out(reg(6), 30);
    st.out(reg(5), 0x1E);
    for (uint8_t c : {0x3F, 0x3E, 0x45}) st.out(reg(0), c);
    st.out(reg(2), 0x10);  // DMA on DI
    st.out(reg(5), 0x10);  // standby
    dev.reply("0123456789");

    std::vector<uint8_t> mem(16, '.');
    st.dma_memory().place(mem.data(), mem.size(), 0x3FFFC);
    program(1, 0x3FFFC, 7, 0x44);  // 8 bytes, but only 4 left in page 3
    st.out(0x0A, 1);
    EXPECT_EQ(std::string(mem.begin(), mem.begin() + 5), "0123.");
    EXPECT_TRUE(st.dma().stopped_at_page_end(1));
    EXPECT_EQ(st.in(0x08) & 0x02, 0);  // no terminal count
    const std::vector<std::string> tail(trace.end() - 2, trace.end());
    const std::vector<std::string> want = {"dma ch1 stopped at the end of 64 KiB page 03, 4 bytes left",
                                           "gpib0 DAT 34 '4'"};  // the chip takes the next byte in
    EXPECT_EQ(tail, want);

    program(1, 0x40000, 2, 0x44);  // 3 bytes from page 4
    std::vector<uint8_t> mem2(8, '.');
    st.dma_memory().place(mem2.data(), mem2.size(), 0x40000);
    st.out(0x0A, 1);
    EXPECT_EQ(std::string(mem2.begin(), mem2.begin() + 4), "456.");
    EXPECT_EQ(st.in(0x08) & 0x02, 0x02);  // terminal count, cleared by the read
    EXPECT_EQ(st.in(0x08) & 0x02, 0);
    EXPECT_TRUE(st.dma().masked(1));
    EXPECT_EQ(st.dma().count(1), 0xFFFF);
}

TEST(DmaMemory, MapsPlacedAndFreshBuffers) {
    sim::DmaMemory m;
    uint8_t a[32], b[8];
    m.place(a, sizeof a, 0x1FFF0);
    EXPECT_EQ(m.map(a + 4, 8), 0x1FFF4u);  // inside a placed buffer: its address
    const uint32_t bb = m.map(b, sizeof b);
    EXPECT_EQ(m.at(bb + 3), b + 3);
    EXPECT_EQ(m.at(0x1FFF0 + 31), a + 31);
    m.unmap(b);
    EXPECT_EQ(m.at(bb + 3), nullptr);
    m.unplace(a);
    EXPECT_EQ(m.at(0x1FFF0), nullptr);
}

// The analyser shows every byte but the calibration password's: a trace
// file is no place for it.
TEST(Bus, TraceHidesThePasswordArgument) {
    sim::Bus bus(1);
    sim::Trace trace;
    std::string seen;
    trace.set_sink([&](std::string_view l) { seen.append(l).push_back('\n'); });
    bus.set_trace(&trace);
    sim::ScriptedDevice dut(1);
    bus.attach(dut);
    for (uint8_t c : {0x5E, 0x3F, 0x21}) ASSERT_TRUE(bus.command(c));
    bus.set_atn(false);
    auto send = [&](std::string_view text) {
        for (size_t i = 0; i < text.size(); ++i) ASSERT_TRUE(bus.send(text[i], i + 1 == text.size()));
    };
    send(":password  Juniper;*OPC\n");
    send("PASSWORD SECRET\n");
    send("FLOATCONST 4201, 1.0\n");
    EXPECT_EQ(seen.find("'J'"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("'u'"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("'E'"), std::string::npos) << seen;  // of SECRET
    EXPECT_NE(seen.find("'O'"), std::string::npos);  // PASSWORD itself and *OPC are shown
    EXPECT_NE(seen.find("'*'"), std::string::npos);
    EXPECT_NE(seen.find("'F'"), std::string::npos);   // the next message is shown whole
    EXPECT_NE(seen.find("** hidden"), std::string::npos);
    EXPECT_EQ(dut.messages().size(), 3u);              // the device still gets every byte
}

TEST(Bus, AddressingIfcAndDeviceClear) {
    sim::Bus bus(0);
    sim::ScriptedDevice plain(4), ext(4, 1);
    bus.attach(plain);
    bus.attach(ext);
    bus.set_ren(true);
    for (uint8_t c : {0x5E, 0x3F, 0x24}) ASSERT_TRUE(bus.command(c));
    EXPECT_TRUE(plain.listening());
    EXPECT_FALSE(ext.listening());  // waits for its secondary address
    EXPECT_TRUE(plain.remote());
    ASSERT_TRUE(bus.command(0x61));
    EXPECT_TRUE(ext.listening());
    ASSERT_TRUE(bus.send('X', true));
    EXPECT_EQ(plain.messages().at(0), "X");
    EXPECT_EQ(ext.messages().at(0), "X");
    bus.set_ifc(true);
    bus.set_ifc(false);
    EXPECT_FALSE(plain.listening());
    EXPECT_FALSE(bus.send('Y', true));  // nobody listens after IFC
    plain.reply("left over\n");
    ASSERT_TRUE(bus.command(0x14));      // DCL
    EXPECT_EQ(plain.output_pending(), 0u);
    EXPECT_EQ(plain.clears(), 1);
    EXPECT_EQ(ext.clears(), 1);
    bus.set_ren(false);
    EXPECT_FALSE(plain.remote());
}

// A model that answers in its own time: a timer and the on_talk hook.
class Slow : public sim::Device {
public:
    Slow() : Device(3) {}
    void on_message(std::string_view) override { wake_at(now_us() + 5000); }
    void on_timer() override {
        request_service();
        ready = true;
    }
    void on_talk() override {
        if (ready) reply("DONE\n");
    }
    bool ready = false;
};

TEST(Bus, DeviceTimersRunAsProgramTimePasses) {
    plat::set_fast_clock(true);
    sim::Bus bus(1);
    Slow dev;
    bus.attach(dev);
    for (uint8_t c : {0x5E, 0x3F, 0x23}) bus.command(c);
    bus.send('G', true);
    bus.service_timers();
    EXPECT_FALSE(bus.srq());
    plat::sleep_us(6000);
    bus.service_timers();
    EXPECT_TRUE(bus.srq());
    for (uint8_t c : {0x3F, 0x3E, 0x43}) bus.command(c);
    bus.set_atn(false);
    uint8_t b = 0;
    bool eoi = true;
    ASSERT_TRUE(bus.peek(b, eoi));
    EXPECT_EQ(b, 'D');
    EXPECT_FALSE(eoi);
}

TEST(BoardSetting, ParsedAsTheDriverReadsIt) {
    const std::string v1 = "PC2 1 5 87", v2 = "PC2A", v3 = "PC2AX 2 7 3";
    sim::BoardSetting s = sim::parse_board_setting(nullptr);
    EXPECT_EQ(s.layout, sim::Layout::PCIIA);
    EXPECT_EQ(s.dma_channel, 1);
    s = sim::parse_board_setting(&v1);
    EXPECT_EQ(s.layout, sim::Layout::PCII);
    EXPECT_EQ(s.switch_setting, 87);
    EXPECT_EQ(sim::board_port(s.layout, s.switch_setting, 7), 0x2BF);
    s = sim::parse_board_setting(&v2);
    EXPECT_EQ(s.switch_setting, 0);
    s = sim::parse_board_setting(&v3);
    EXPECT_EQ(s.layout, sim::Layout::PCIIA);
    EXPECT_EQ(sim::board_port(s.layout, s.switch_setting, 1), 0x2E1 + 3 * 0x2000 + 0x400);
}

}  // namespace

namespace {

// A bus trace that was asked for but cannot be written builds no station,
// and says why; an empty MOSKSIMTRACE asks for none.
TEST(ProgramStation, UnwritableTraceFileBuildsNoStation) {
    const std::string dir = ::testing::TempDir() + "no_such_folder_for_a_trace";
    struct Case {
        std::string trace;
        bool built;
    } cases[] = {
        {dir + "/bus.txt", false},
        {::testing::TempDir(), false},  // a folder
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("MOSKSIMTRACE=" + c.trace);
        plat::env_set("MOSKSIMTRACE", c.trace);
        std::unique_ptr<plat::PortSpace> ports = sim::make_station_ports();
        EXPECT_EQ(ports != nullptr, c.built);
        if (c.built) {
            EXPECT_EQ(sim::station_build_error(), "");
        } else {
            EXPECT_EQ(sim::station_build_error().rfind("MOSKSIMTRACE=" + c.trace + ": ", 0), 0u)
                << sim::station_build_error();
        }
    }
    plat::env_unset("MOSKSIMTRACE");
}

}  // namespace
