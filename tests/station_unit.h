// A unit of the bench file's choosing on the simulated station built from
// the shipped station files, for tests that run the station's procedures on
// it one by one, as a sequence would: the unit is set up for the sequence,
// its calibration groups are read, and before each test every instrument
// and the DUT are reset.
//
//   class Cal : public mosk_test::StationUnit {};
//   TEST_F(Cal, Something) {
//       build("[unit]\npreset = \"detuned\"\n", "CAL");
//       EXPECT_EQ(run("cvr", cvr_calibration), 0) << last_error();
//       EXPECT_TRUE(failed().empty());            // descriptions of failed steps
//       dut().nvram() ...                         // what the unit holds now
//   }
//
// Every wait for a key is answered as a careful operator would: RETURN,
// and the bench's room temperature and humidity when asked. The data log
// is off; its observer keeps every step line (steps()).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/r_config.h"
#include "control/cntl_interface.h"
#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_run_proc.h"
#include "gpib/dutio.h"
#include "help/help.h"
#include "instruments/init_instr.h"
#include "instruments/os_route.h"
#include "platform/key_watch.h"
#include "sim/bench/bench.h"
#include "sim/instruments/twin.h"
#include "sim/vdx540/vdx540.h"
#include "testlib/cal_status.h"
#include "testlib/setup_dut.h"
#include "testlib/testmalloc.h"
#include "tests/bus_fixture.h"

namespace mosk_test {

// The step lines the data log is handed, by the test that logged them.
struct StepLog : DataLogObserver {
    std::string test;
    std::vector<std::pair<std::string, std::string>> lines;  // (test, "P;1;...")
    void call(std::string_view op, std::string_view arg) override {
        if (op == "Logd" || op == "Logc" || op == "Logi") lines.emplace_back(test, std::string(arg));
    }
};

// Text replacements made to VDX540.CON before a build.
using ControlEdits = std::vector<std::pair<std::string, std::string>>;

class StationUnit : public BusScenario {
protected:
    StationUnit() {
        gpib_set_timeout(30000);
        dut_channel_reset_all();
    }
    ~StationUnit() override {
        set_datalog_observer(nullptr);
        LogMode = LOG_ON;
        init_cntlfile();
        cntl_setup();
        cntl_free();
        free_r_config();
        plat::set_key_watch(nullptr);
        dut_channel_reset_all();
        g_test_name.clear();
    }

    // Lays the station files (with `edits` made to VDX540.CON: each text
    // replaced by the other, every one of them present), writes the bench
    // file, builds the bench and sets the unit up for `sequence` (setup_dut,
    // then cal_start).
    using Edits = ControlEdits;
    void build(const std::string& bench_toml, const std::string& sequence = "CAL", const Edits& edits = {}) {
        station_files();
        without_unmodelled_instruments();
        if (!edits.empty()) edit_control(edits);
        std::filesystem::create_directories(drives.root() / "sim");
        std::ofstream(drives.root() / "sim" / "bench.toml") << bench_toml;
        keys().responder = [](const std::string& screen, plat::ScriptedKeys& k) {
            if (screen.find("TEMPERATURE IN DEGREES") != std::string::npos) k.text("23\n");
            else if (screen.find("HUMIDITY PERCENTAGE") != std::string::npos) k.text("45\n");
            else k.add(plat::keys::RETURN);
        };
        sim::install_station_bench();
        sim::build_station_bench(station());
        bench_ = sim::station_bench();
        ASSERT_NE(bench_, nullptr);
        ASSERT_NE(bench_->dut(), nullptr);
        ASSERT_EQ(read_r_config(), 0) << last_error();
        router_forget();
        g_run.dut_name = "VDX540";
        g_run.sequence_name = sequence;
        ASSERT_EQ(open_cntlfile(), 0) << last_error();
        // The device's help topics, as choosing the device loads them.
        ASSERT_EQ(load_topic_index("VDX540"), 0) << last_error();
        set_datalog_observer(&log_);
        LogMode = LOG_OFF;
        ASSERT_EQ(setup_dut(), 0) << last_error();
        ASSERT_EQ(cal_start(), 0) << last_error();
        clear_error();
    }

    // Runs one test as the sequence would: every instrument and the DUT
    // reset first, the test's control-file memory freed after it.
    int16_t run(const std::string& test, int16_t (*procedure)()) {
        g_test_name = test;
        log_.test = test;
        clear_error();
        if (reset_all() != 0) {
            ADD_FAILURE() << "reset before " << test << ": " << last_error();
            return -1;
        }
        const int16_t rc = procedure();
        if (rc != 0) last_error_ = last_error();
        cntl_free();
        free_test_memory();
        return rc;
    }

    // Forgets the step lines logged so far.
    void forget_steps() { log_.lines.clear(); }
    // The step lines of `test` (all tests when empty).
    std::vector<std::string> steps(const std::string& test = "") const {
        std::vector<std::string> out;
        for (const auto& [t, line] : log_.lines)
            if (test.empty() || t == test) out.push_back(line);
        return out;
    }
    // The descriptions of the steps of `test` that failed.
    std::vector<std::string> failed(const std::string& test) const {
        std::vector<std::string> out;
        for (const std::string& line : steps(test))
            if (line.rfind("F;", 0) == 0) out.push_back(field(line, 8));
        return out;
    }
    // The measured value of the step of `test` whose description is `description`.
    double value(const std::string& test, const std::string& description) const {
        for (const std::string& line : steps(test))
            if (field(line, 8) == description) return std::stod(field(line, 2));
        ADD_FAILURE() << test << " logged no step " << description;
        return 0;
    }
    // Field k (0-based) of a ";"-separated step line.
    static std::string field(const std::string& line, int k) {
        size_t at = 0;
        for (int i = 0; i < k && at != std::string::npos; ++i) {
            at = line.find(';', at);
            if (at != std::string::npos) ++at;
        }
        if (at == std::string::npos) return "";
        return line.substr(at, line.find(';', at) - at);
    }

    void edit_control(const Edits& edits) {
        const std::filesystem::path path = drives.host("KOVMOSK/FILES/VDX540.CON");
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const auto& [from, to] : edits) {
            const size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << "VDX540.CON has no " << from;
            text.replace(at, from.size(), to);
        }
        std::ofstream(path) << text;
    }

    // Leaves out of g_config the bus instruments the simulated station has
    // no model for yet: the reset before every test would stop at them.
    void without_unmodelled_instruments() {
        const std::filesystem::path path = drives.host("KOVMOSK/FILES/g_config");
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string out;
        size_t at = 0;
        for (size_t b; (b = text.find("CEDAT (", at)) != std::string::npos;) {
            const size_t e = text.find(")", b);
            const std::string cedat = text.substr(b, e + 1 - b);
            out += text.substr(at, b - at);
            const size_t d = cedat.find("IDDRIVER \"");
            const std::string driver = cedat.substr(d + 10, cedat.find('"', d + 10) - d - 10);
            const bool bus = cedat.find("INAME \"*") == std::string::npos && cedat.find("INAME \"Dut") == std::string::npos;
            if (!bus || sim::has_twin(driver)) out += cedat;
            at = e + 1;
        }
        out += text.substr(at);
        std::ofstream(path) << out;
    }

    sim::Bench& bench() { return *bench_; }
    sim::Vdx540& dut() { return *bench_->dut(); }
    // The text the last failing run left posted.
    const std::string& run_error() const { return last_error_; }

private:
    sim::Bench* bench_ = nullptr;
    StepLog log_;
    std::string last_error_;
};

}  // namespace mosk_test
