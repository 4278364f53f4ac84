// The port space: the PC's I/O ports (GPIB boards, the 8237 DMA controller)
// and the memory path of DMA transfers.
//
// The GPIB driver reaches its hardware only through these calls, so the same
// driver runs on the simulated station and on a host's real ports. MOSKPORTS
// picks the backend: "sim" (the default) is the simulated station, "io" the
// host's real I/O ports where the host allows them.
//
// DMA memory. A DMA controller moves bytes to and from 24-bit bus addresses
// (what segment * 16 + offset was on the PC). Host memory has no such address,
// so a buffer is mapped first: dma_map gives its bus address for as long as
// the mapping lasts, and the backend's DMA controller turns bus addresses back
// into host memory. A backend that cannot do DMA to host memory (real ports)
// gives no address; the driver then moves those bytes by programmed I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace plat {

class PortSpace {
public:
    virtual ~PortSpace() = default;
    virtual uint8_t in(uint16_t port) = 0;
    virtual void out(uint16_t port, uint8_t value) = 0;
    // The bus address of `len` bytes at `p`, or nothing when the backend has
    // no DMA path to host memory. The mapping lasts until dma_unmap(p).
    virtual std::optional<uint32_t> dma_map(void* p, size_t len) = 0;
    virtual void dma_unmap(void* p) = 0;
    // CPU interrupts around the DMA controller's registers.
    virtual void interrupts(bool enable) { (void)enable; }
};

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);
std::optional<uint32_t> dma_map(void* p, size_t len);
void dma_unmap(void* p);
void disable_interrupts();
void enable_interrupts();

// Keeps a buffer mapped for DMA for the lifetime of the guard.
class DmaMapping {
public:
    DmaMapping(void* p, size_t len) : p_(p), bus_(dma_map(p, len)) {}
    ~DmaMapping() {
        if (bus_) dma_unmap(p_);
    }
    DmaMapping(const DmaMapping&) = delete;
    DmaMapping& operator=(const DmaMapping&) = delete;
    const std::optional<uint32_t>& bus() const { return bus_; }

private:
    void* p_;
    std::optional<uint32_t> bus_;
};

// Backend selection.
//
// The program registers how to build the simulated station (the system code
// knows nothing of it), then opens the port space once at start-up. Until a
// backend is open every port reads as an empty ISA port (0xFF).
using PortFactory = std::unique_ptr<PortSpace> (*)();
void set_sim_ports(PortFactory factory);
// Opens the backend MOSKPORTS names. Returns "" on success, otherwise why the
// port space cannot be had; the port space then stays empty.
std::string ports_open();
// Puts `ports` (not owned; nullptr: the empty port space) in place of the
// current backend and returns the one it replaces. For tests and benchmarks.
PortSpace* use_ports(PortSpace* ports);
PortSpace* current_ports();

// The host's real I/O ports: opens them, or explains why the host refuses.
std::unique_ptr<PortSpace> open_io_ports(std::string& why);

}  // namespace plat
