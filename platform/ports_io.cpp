// The host's real I/O ports.
//
// On an x86 Linux host a process with the right privilege can reach the ISA
// port space directly (iopl) or through /dev/port. ISA DMA into a process's
// memory is not possible from user space, so this backend maps no buffers:
// the driver moves every byte by programmed I/O. Interrupts cannot be masked
// from user space either; the driver's short critical sequences simply run.
#include <cerrno>
#include <cstring>

#include "platform/ports.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#include <fcntl.h>
#include <sys/io.h>
#include <unistd.h>
#define MOSK_HAVE_X86_PORTS 1
#endif

namespace plat {

#ifdef MOSK_HAVE_X86_PORTS

namespace {

class IoplPorts final : public PortSpace {
public:
    uint8_t in(uint16_t port) override { return ::inb(port); }
    void out(uint16_t port, uint8_t value) override { ::outb(value, port); }
    std::optional<uint32_t> dma_map(void*, size_t) override { return std::nullopt; }
    void dma_unmap(void*) override {}
};

class DevPortPorts final : public PortSpace {
public:
    explicit DevPortPorts(int fd) : fd_(fd) {}
    ~DevPortPorts() override { ::close(fd_); }
    uint8_t in(uint16_t port) override {
        uint8_t v = 0xFF;
        if (::pread(fd_, &v, 1, port) != 1) return 0xFF;
        return v;
    }
    void out(uint16_t port, uint8_t value) override {
        [[maybe_unused]] ssize_t n = ::pwrite(fd_, &value, 1, port);
    }
    std::optional<uint32_t> dma_map(void*, size_t) override { return std::nullopt; }
    void dma_unmap(void*) override {}

private:
    int fd_;
};

}  // namespace

std::unique_ptr<PortSpace> open_io_ports(std::string& why) {
    if (::iopl(3) == 0) return std::make_unique<IoplPorts>();
    const std::string iopl_err = std::strerror(errno);
    const int fd = ::open("/dev/port", O_RDWR | O_CLOEXEC);
    if (fd >= 0) return std::make_unique<DevPortPorts>(fd);
    why = "the host does not allow access to its I/O ports (iopl: " + iopl_err +
          "; /dev/port: " + std::strerror(errno) + ")";
    return nullptr;
}

#else

std::unique_ptr<PortSpace> open_io_ports(std::string& why) {
    why = "this host has no x86 I/O ports";
    return nullptr;
}

#endif

}  // namespace plat
