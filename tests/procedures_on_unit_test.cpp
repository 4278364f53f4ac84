// The first procedures against the simulated VDX540 with the station's own
// control file: the unit's warm-up and cold start, its internal calibration,
// and its calibration temperature kept in its NV RAM for the next run.
#include <gtest/gtest.h>

#include <memory>

#include "control/cntl_interface.h"
#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "gpib/dutio.h"
#include "help/help.h"
#include "procedures/procedures.h"
#include "config/config.h"
#include "sim/scripted_device.h"
#include "sim/vdx540/dut_fixture.h"
#include "sim/vdx540/vdx540.h"
#include "testlib/cal_const.h"
#include "testlib/cal_status.h"
#include "testlib/errlog.h"
#include "testlib/tmode.h"
#include "tests/bus_fixture.h"

namespace {

struct Steps : DataLogObserver {
    std::vector<std::string> lines;
    void call(std::string_view op, std::string_view arg) override {
        if (op == "Logd" || op == "Logc") lines.emplace_back(arg);
    }
};

class OnTheUnit : public mosk_test::BusScenario {
protected:
    void SetUp() override {
        gpib_set_timeout(30000);
        station_files();
        g_run.dut_name = "VDX540";
        g_run.sequence_name = "CAL";
        g_run.event_query = "evmsg?";
        ASSERT_EQ(open_cntlfile(), 0) << last_error();
        ASSERT_EQ(load_topic_index("system"), 0) << last_error();
        ASSERT_EQ(load_topic_index("VDX540"), 0) << last_error();
        dut_channel_reset_all();
        errlog_forget();
        read_tmode();
        LogMode = LOG_OFF;
        set_datalog_observer(&steps);
        // The router's reset reaches the relay scanner; nothing else of the
        // bench is asked for.
        set_instr_layer_started(true);
        ASSERT_EQ(load_inventory(), 0) << last_error();
        board0().bus().attach(scanner);
        place();
    }
    void TearDown() override {
        set_datalog_observer(nullptr);
        LogMode = LOG_ON;
        dut_channel_reset_all();
        if (dut_) board1().bus().detach(*dut_);
        init_cntlfile();
        cntl_setup();
        cntl_free();
        g_test_name.clear();
    }
    // The unit, as it comes on (again) with the NV RAM of its state folder.
    void place() {
        if (dut_) board1().bus().detach(*dut_);
        dut_channel_reset_all();
        dut_ = std::make_unique<sim::Vdx540>(1, sim::unit_preset("default", 1), dir_.path());
        board1().bus().attach(*dut_);
    }
    int16_t run(const char* test, int16_t (*procedure)()) {
        g_test_name = test;
        steps.lines.clear();
        clear_error();
        // As the executive does before every test.
        if (dut_init() != 0) return -1;
        const int16_t rc = procedure();
        cntl_free();
        return rc;
    }
    int32_t constant(const std::string& query) {
        char buf[80] = {};
        if (DutWrite(query) < 0 || DutRead(buf, sizeof buf) < 0) return -1;
        return std::atoi(buf);
    }
    sim_test::TempDir dir_;
    std::unique_ptr<sim::Vdx540> dut_;
    sim::ScriptedDevice scanner{7};
    Steps steps;
};

TEST_F(OnTheUnit, ColdStartThenInternalCalibrationPass) {
    ASSERT_EQ(run("warm", cold_start), 0) << last_error();
    EXPECT_EQ(steps.lines, std::vector<std::string>{"P;1;;;;;;;cold start;"});
    EXPECT_EQ(constant("LONGCONSTANT:AT? 4108"), 547);

    ASSERT_EQ(run("selfcal", spc), 0) << last_error();
    EXPECT_EQ(steps.lines, std::vector<std::string>{"P;1;;;;;;;signal path compensation;"});
    EXPECT_EQ(constant("LONGCONSTANT:AT? 4108"), 548);
    EXPECT_FALSE(saw("Spurious SRQ"));

    // What the unit keeps in its NV RAM is there after it is switched on again.
    place();
    EXPECT_EQ(constant("LONGCONSTANT:AT? 4108"), 548);
}

TEST_F(OnTheUnit, TheCalibrationTemperatureIsKeptForTheNextRun) {
    ASSERT_EQ(run("tempset", temperature_set), 0) << last_error();
    const int32_t stored = constant("BYTECONSTANT:AT? 4400");
    EXPECT_GT(stored, 15);
    EXPECT_LT(stored, 60);
    place();
    EXPECT_EQ(constant("BYTECONSTANT:AT? 4400"), stored);
}

// The calibration groups' statuses are written at the end of the sequence,
// after the cold start has locked the unit's constants again (its COLDSTART
// clears the password, as *RST does): the writes still take.
TEST_F(OnTheUnit, GroupStatusesAreWrittenAfterTheColdStartLockedTheConstants) {
    // The operator moves the NV RAM switch as told.
    keys().responder = [this](const std::string& screen, plat::ScriptedKeys& k) {
        if (screen.find("to UNPROTECTED Mode") != std::string::npos) dut_->set_nvram_switch(false);
        if (screen.find("to PROTECTED Mode") != std::string::npos) dut_->set_nvram_switch(true);
        k.add(plat::keys::RETURN);
    };
    dut_->set_nvram_switch(true);
    ASSERT_EQ(dut_init(), 0) << last_error();
    ASSERT_EQ(cal_start(), 0) << last_error();
    ASSERT_FALSE(dut_->nvram_protected());
    ASSERT_EQ(run("warm", cold_start), 0) << last_error();
    for (const auto& [name, address] : cal_groups()) {
        ASSERT_EQ(name, "VERT");
        ASSERT_EQ(address, 4100);
    }
    ASSERT_EQ(calteststatus("cvr", kCalStarted), 0) << last_error();
    ASSERT_EQ(calteststatus("cvr", kCalTestPassed), 0);
    ASSERT_EQ(calteststatus("lfcal", kCalTestPassed), 0);
    ASSERT_EQ(dut_init(), 0);  // *RST before the next test
    ASSERT_EQ(cal_end(), 0) << last_error();
    EXPECT_TRUE(dut_->nvram_protected());
    EXPECT_FALSE(saw("Spurious SRQ"));
    place();
    EXPECT_EQ(constant("LONGCONSTANT:AT? 4100"), 548);
}

}  // namespace
