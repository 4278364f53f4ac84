// A scenario on the simulated bench built from the shipped station files:
// the instruments of g_config on board 0, the DUT on board 1, the wiring of
// r_config and the operator, with the instrument layer started (without the
// reset of every instrument) and the DUT channel ready to be opened.
//
//   class MyTest : public mosk_test::StationBench {};
//   TEST_F(MyTest, Something) {
//       ASSERT_EQ(Route("CLOSE SG_OUT:CH1"), 0);
//       net().signal_at(term("DUT.CH1"));
//   }
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "config/config.h"
#include "config/r_config.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "gpib/dutio.h"
#include "instruments/classes.h"
#include "instruments/os_route.h"
#include "platform/key_watch.h"
#include "sim/bench/bench.h"
#include "tests/bus_fixture.h"

namespace mosk_test {

class StationBench : public BusScenario {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(drives.host("KOVMOSK/FILES/r_config"))) station_files();
        std::filesystem::create_directories(drives.root() / "sim");
        sim::install_station_bench();
        sim::build_station_bench(station());
        bench = sim::station_bench();
        ASSERT_NE(bench, nullptr);
        ASSERT_EQ(read_r_config(), 0) << last_error();
        router_forget();
        // The layer as after init_instr, without the reset of every
        // instrument (the generators' drivers are not all there yet).
        ASSERT_EQ(load_inventory(), 0) << last_error();
        set_instr_layer_started(true);
        ASSERT_GE(gpib_online(-1), 0);
        clear_error();
        gpib_set_timeout(30000);
        dut_channel_reset_all();
        g_run.event_query = "evmsg?";
    }
    void TearDown() override {
        dut_channel_reset_all();
        free_r_config();
        plat::set_key_watch(nullptr);
    }

    sim::SignalNet& net() { return bench->net(); }
    sim::SignalNet::Terminal term(const char* name) {
        const auto t = net().find(name);
        EXPECT_NE(t, sim::SignalNet::kNone) << name;
        return t;
    }
    double dmm() {
        double v = 0;
        EXPECT_EQ(Dm("MODE DCV;RANGE AUTO;SEND", &v, 1), 0) << last_error();
        return v;
    }

    sim::Bench* bench = nullptr;
};

}  // namespace mosk_test
