// The DC calibration and its checks on simulated units.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "procedures/procedures.h"
#include "testlib/dut_helpers.h"
#include "tests/station_unit.h"

namespace {

class DcCalibration : public mosk_test::StationUnit {};

TEST_F(DcCalibration, Explore) {
    build("[unit]\npreset = \"detuned\"\nnvram = \"fresh\"\n");
    if (getenv("TRACEFILE")) station().trace().open_file(getenv("TRACEFILE"));
    struct T { const char* name; int16_t (*p)(); } tests[] = {
        {"dcgain", dc_gains}, {"offset", offset_accuracy}, {"dcbal", dc_balances},
        {"warm", cold_start}, {"cvr", cvr_calibration}, {"selfcal", spc}, {"lfcal", lf_cal},
        {"dcbal", dc_balances}, {"dcgain", dc_gains}, {"offset", offset_accuracy}};
    for (const T& t : tests) {
        const auto t0 = std::chrono::steady_clock::now();
        const int rc = run(t.name, t.p);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::cout << t.name << " rc=" << rc << " " << s << " s " << (rc ? run_error() : "") << "\n";
    }
    for (const auto& l : steps()) std::cout << l << "\n";

}

TEST_F(DcCalibration, ExploreLf) {
    build("[unit]\npreset = \"detuned\"\nnvram = \"fresh\"\n");
    ASSERT_EQ(run("warm", cold_start), 0);
    ASSERT_EQ(run("selfcal", spc), 0);
    ASSERT_EQ(reset_all(), 0);
    ASSERT_EQ(Route("CLOSE PG_OUT:CH1"), 0) << last_error();
    for (const char* c : {":HORIZONTAL:MAIN:SCALE 1e-6", ":HORIZONTAL:TRIGGER:POSITION 5", ":ACQUIRE:MODE AVERAGE",
                          ":ACQUIRE:NUMAVG 200", ":SELECT:CH1 OFF;CH2 OFF;CH3 OFF;CH4 OFF;", ":SELECT:CH1 ON",
                          ":CH1:SCALE 0.1;IMPEDANCE FIFTY;COUPLING DC", ":TRIGGER:MAIN:EDGE:SOURCE CH1;COUPLING DC",
                          ":TRIGGER:MAIN:LEVEL -0.15", ":TRIGGER:MAIN:EDGE:SLOPE RISE", ":DATA:SOURCE CH1",
                          "CH1:POSITION 0", "CH1:OFFSET 0"})
        ASSERT_GE(DutWrite(c), 0);
    for (int dac : {0, 2048, 4095}) {
        char cmd[40];
        std::snprintf(cmd, sizeof cmd, "setdac 20, %d", dac);
        DutWrite(cmd);
        ASSERT_EQ(doacquire(10), 0) << last_error();
        static int16_t buf[522];
        ASSERT_EQ(cent_wfm(buf, 1, sizeof buf), 0) << last_error();
        std::cout << "dac " << dac << ":";
        for (int i = 0; i < wfm_point_count(); i += 5) std::cout << " " << buf[i];
        std::cout << "\n";
    }
    for (const auto& n : bench().wiring().controls()) std::cout << n.first << " = " << n.second << "\n";
    auto& net = bench().net();
    const auto t = net.find("DUT.CH1");
    std::cout << "fifty=" << dut().front(0).set.fifty << " rsrc=" << net.source_resistance(t) << "\n";
    const sim::Signal sig = net.signal_at(t);
    for (auto& p : sig.pulses) std::cout << "pulse " << p.low << " " << p.high << "\n";
}

}  // namespace
