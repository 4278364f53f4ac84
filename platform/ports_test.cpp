#include "platform/ports.h"

#include <gtest/gtest.h>

#include "platform/env.h"

namespace {

class CountingPorts final : public plat::PortSpace {
public:
    uint8_t in(uint16_t port) override { return static_cast<uint8_t>(port); }
    void out(uint16_t, uint8_t v) override { last = v; }
    std::optional<uint32_t> dma_map(void*, size_t) override { return 0x123456; }
    void dma_unmap(void*) override { ++unmapped; }
    int last = -1;
    int unmapped = 0;
};

std::unique_ptr<plat::PortSpace> make_counting() { return std::make_unique<CountingPorts>(); }

TEST(PortSpace, EmptyUntilABackendIsInPlace) {
    plat::use_ports(nullptr);
    EXPECT_EQ(plat::inb(0x2E1), 0xFF);
    EXPECT_FALSE(plat::dma_map(nullptr, 4).has_value());
    CountingPorts ports;
    EXPECT_EQ(plat::use_ports(&ports), nullptr);
    EXPECT_EQ(plat::inb(0x12), 0x12);
    plat::outb(0x0A, 5);
    EXPECT_EQ(ports.last, 5);
    int buf[4];
    {
        plat::DmaMapping map(buf, sizeof buf);
        EXPECT_EQ(map.bus(), 0x123456u);
    }
    EXPECT_EQ(ports.unmapped, 1);
    EXPECT_EQ(plat::use_ports(nullptr), &ports);
}

TEST(PortSpace, SelectionByMoskports) {
    plat::set_sim_ports(nullptr);
    plat::env_unset("MOSKPORTS");
    EXPECT_EQ(plat::ports_open(), "MOSKPORTS=sim: this program has no simulated station");

    plat::set_sim_ports(&make_counting);
    EXPECT_EQ(plat::ports_open(), "");
    EXPECT_EQ(plat::inb(0x34), 0x34);

    plat::env_set("MOSKPORTS", "isa");
    EXPECT_EQ(plat::ports_open(), "MOSKPORTS=isa: unknown port space (use sim or io)");
    EXPECT_EQ(plat::inb(0x35), 0x35);  // the open backend stays

    // The host's real ports: open only where the host allows them.
    plat::env_set("MOSKPORTS", "io");
    std::string why;
    std::unique_ptr<plat::PortSpace> io = plat::open_io_ports(why);
    if (!io) {
        EXPECT_EQ(plat::ports_open(), "MOSKPORTS=io: " + why);
        EXPECT_FALSE(why.empty());
    }
    plat::env_unset("MOSKPORTS");
    plat::use_ports(nullptr);
    plat::set_sim_ports(nullptr);
}

}  // namespace
