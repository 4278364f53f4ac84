// Tests of the simulated VDX540 through the station's own GPIB driver: a
// station with board 1 (a PCIIA on DMA channel 1), the unit at primary
// address 1, a fresh state folder, and the fast clock.
//
//   class MyTest : public sim_test::DutBench {};
//   TEST_F(MyTest, Something) {
//       write("*ESR?");
//       EXPECT_EQ(read(), "128");
//   }
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "sim/bench/signal_net.h"
#include "sim/station.h"
#include "sim/vdx540/vdx540.h"

namespace sim_test {

// A fresh folder, removed at the end: in memory (/dev/shm) where there is
// one, so that the unit's flushes to the disk cost the tests nothing, or
// under the system's temporary folder.
class TempDir {
public:
    explicit TempDir(bool in_memory = true) {
        std::error_code ec;
        const std::filesystem::path base = in_memory && std::filesystem::is_directory("/dev/shm", ec)
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::string t = (base / "mosk-dut-XXXXXX").string();
        path_ = ::mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class DutBench : public ::testing::Test {
protected:
    static constexpr int16_t kAddr = 101;

    void SetUp() override {
        plat::set_fast_clock(true);
        plat::env_set("GPIB1", "PC2A 1 7 0");
        for (auto& b : gpib::g_board) b = gpib::BoardSlot{};
        gpib_set_timeout(30000);
        board_ = &st_.add_board(sim::Layout::PCIIA, 0, 1, 1);
        plat::use_ports(&st_);
        gpib_online(-2);
    }
    void TearDown() override {
        dut_.reset();
        plat::use_ports(nullptr);
        plat::env_unset("GPIB1");
    }

    // Puts a unit of `spec` on the bus (replacing the one there).
    sim::Vdx540& attach(const sim::UnitSpec& spec) {
        dut_.reset();
        dut_ = std::make_unique<sim::Vdx540>(1, spec, dir_.path(), &net_);
        board_->bus().attach(*dut_);
        attached_us_ = plat::clock_us();
        return *dut_;
    }
    sim::Vdx540& attach(const char* preset = "default") { return attach(sim::unit_preset(preset, 1)); }
    sim::Vdx540& dut() { return *dut_; }

    // A message as the station writes it (LF with EOI).
    bool write(const std::string& text) { return gpib_write_string(text + "\n", kAddr) != 0; }
    // One whole reply ("" after a time-out).
    std::string read() {
        static char buf[4096];
        if (!gpib_read_string(buf, sizeof buf - 1, kAddr)) return "";
        return buf;
    }
    std::string query(const std::string& text) {
        write(text);
        return read();
    }
    bool srq() { return (gpib_board_status(-2) & GPIB_SRQ) != 0; }
    int poll() {
        int16_t s = -1;
        gpib_serial_poll(kAddr, &s);
        return s;
    }
    // Lets `us` of program time pass, as the station's waits do.
    void pass(int64_t us) {
        const int64_t end = plat::clock_us() + us;
        while (plat::clock_us() < end) {
            plat::sleep_us(std::min<int64_t>(end - plat::clock_us(), 100'000));
            gpib_board_status(-2);
        }
    }

    // Bytes of one whole reply (a block may hold NULs).
    std::string read_raw() {
        static char buf[65535];
        const int n = gpib_read(kAddr, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    }

    TempDir dir_;
    int64_t attached_us_ = 0;
    sim::SignalNet net_;
    sim::Station st_;
    sim::Board* board_ = nullptr;
    std::unique_ptr<sim::Vdx540> dut_;
};

}  // namespace sim_test
