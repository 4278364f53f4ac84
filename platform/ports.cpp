#include "platform/ports.h"

#include "platform/env.h"

namespace plat {

namespace {

// What a PC bus shows where no card answers.
class EmptyPorts final : public PortSpace {
public:
    uint8_t in(uint16_t) override { return 0xFF; }
    void out(uint16_t, uint8_t) override {}
    std::optional<uint32_t> dma_map(void*, size_t) override { return std::nullopt; }
    void dma_unmap(void*) override {}
};

EmptyPorts g_empty;
PortSpace* g_current = &g_empty;
std::unique_ptr<PortSpace> g_owned;
PortFactory g_sim_factory = nullptr;

}  // namespace

uint8_t inb(uint16_t port) { return g_current->in(port); }
void outb(uint16_t port, uint8_t value) { g_current->out(port, value); }
std::optional<uint32_t> dma_map(void* p, size_t len) { return g_current->dma_map(p, len); }
void dma_unmap(void* p) { g_current->dma_unmap(p); }
void disable_interrupts() { g_current->interrupts(false); }
void enable_interrupts() { g_current->interrupts(true); }

void set_sim_ports(PortFactory factory) { g_sim_factory = factory; }

std::string ports_open() {
    const std::string which = env_get("MOSKPORTS").value_or("sim");
    std::unique_ptr<PortSpace> opened;
    if (which == "sim" || which.empty()) {
        if (!g_sim_factory) return "MOSKPORTS=sim: this program has no simulated station";
        opened = g_sim_factory();
        if (!opened) return "MOSKPORTS=sim: the simulated station could not be built";
    } else if (which == "io") {
        std::string why;
        opened = open_io_ports(why);
        if (!opened) return "MOSKPORTS=io: " + why;
    } else {
        return "MOSKPORTS=" + which + ": unknown port space (use sim or io)";
    }
    g_owned = std::move(opened);
    g_current = g_owned.get();
    return "";
}

PortSpace* use_ports(PortSpace* ports) {
    PortSpace* old = g_current == &g_empty ? nullptr : g_current;
    g_current = ports ? ports : &g_empty;
    return old;
}

PortSpace* current_ports() { return g_current == &g_empty ? nullptr : g_current; }

}  // namespace plat
