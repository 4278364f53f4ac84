// The NV RAM: constants through the bus, the password and the protect
// switch, the error log, keeping it from one run to the next, and a file
// that a crash never leaves half written.
#include "sim/vdx540/nvram.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "sim/bench/bench_file.h"
#include "sim/bench/bench.h"
#include "sim/vdx540/dut_fixture.h"
#include "sim/vdx540/errlog.h"

namespace {

class Nv : public sim_test::DutBench {
protected:
    void SetUp() override {
        DutBench::SetUp();
        attach();
        write("HEADER OFF;*ESE 255;*SRE 32");
        query("*ESR?");
        query("evmsg?");  // the power-on event
    }
    // The codes of the events that ask for service, as the station drains them.
    std::vector<int> events() {
        std::vector<int> codes;
        while (srq() && codes.size() < 40) {
            poll();
            query("*ESR?");
            codes.push_back(std::stoi(query("evmsg?")));
        }
        return codes;
    }
    int event() {
        const std::vector<int> e = events();
        return e.empty() ? 0 : e.back();
    }
};

TEST_F(Nv, ConstantsOfEveryType) {
    write("PASSWORD JUNIPER");
    struct Case {
        const char* write;
        const char* query;
        const char* value;
    } cases[] = {
        {"WORDCONSTANT:ATOFFSET 4300,2,1234", "WORDCONSTANT:ATOFFSET? 4300,2", "1234"},
        {"WORDCONSTANT:AT 4300,77", "WORDCONSTANT:AT? 4300", "77"},
        {"WORDCONSTANT:AT 4302,-1", "WORDCONSTANT:ATOFFSET? 4300,1", "65535"},
        {"LONGCONSTANT:AT 4800, -2345", "LONGCONSTANT:AT? 4800", "-2345"},
        {":LONGCONSTANT:AT 4100, 552", "LONGCONSTANT:AT? 4100", "552"},
        {"FLOATCONST:ATOFFSET 4200, 3, 1.00712", "FLOATCONST:ATOFFSET? 4200,3", "1.00712E+0"},
        {"FLOATCONST:AT 4760, 4.2e-09", "FLOATCONST:AT? 4760", "4.2E-9"},
        {":BYTECONSTANT:AT 4400, 37.5", "BYTECONSTANT:AT? 4400", "38"},
        {"bytec:at 4400, 23.4", ":BYTECONSTANT:AT? 4400", "23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        write(c.write);
        EXPECT_EQ(query(c.query), c.value);
        EXPECT_EQ(event(), 0);
    }
    // A fresh unit's constants are the design defaults.
    EXPECT_EQ(query("FLOATCONST:ATOFFSET? 4200,1"), "1.0E-2");
    EXPECT_EQ(query("LONGCONSTANT:AT? 4108"), "547");
    EXPECT_EQ(query("WORDCONSTANT:ATOFFSET? 4540,13"), "2048");
}

TEST_F(Nv, RefusedWritesChangeNothing) {
    struct Case {
        const char* message;
        std::vector<int> events;
    } cases[] = {
        {"LONGCONSTANT:AT 4100, 1", {200}},                    // no password yet
        {"PASSWORD OAK;LONGCONSTANT:AT 4100, 1", {200, 200}},  // a wrong one, and still locked
        {"PASSWORD juniper;WORDCONSTANT:AT 4100,70000", {222}},
        {"BYTECONSTANT:AT 4100, 256", {222}},
        {"BYTECONSTANT:AT 4100, -1", {222}},
        {"LONGCONSTANT:AT 8190, 1", {222}},  // beyond the constants
        {"LONGCONSTANT:AT -4, 1", {222}},
        {"LONGCONSTANT:AT 4100", {109}},
        {"LONGCONSTANT:AT 4100, ON", {104}},
        {"LONGCONSTANT:AT? 9000", {222}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        write(c.message);
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(query("LONGCONSTANT:AT? 4100"), "547");
    }
}

// The station's test for protection (nvram_protect): read, write 555, read,
// write the first value back, read; protected when the last two agree.
TEST_F(Nv, ProtectSwitchAsTheStationSeesIt) {
    write("PASSWORD JUNIPER");
    for (bool protect : {true, false}) {
        SCOPED_TRACE(protect);
        dut().set_nvram_switch(protect);
        const std::string first = query("LONGCONSTANT:AT? 4100");
        write("LONGCONSTANT:AT 4100, 555");
        const std::string second = query("LONGCONSTANT:AT? 4100");
        write("LONGCONSTANT:AT 4100, " + first);
        const std::string third = query("LONGCONSTANT:AT? 4100");
        EXPECT_EQ(third == second, protect);
        EXPECT_EQ(third, first);
        EXPECT_EQ(event(), 0);  // no event either way
    }
    // The refused writes left one entry in the log, an OK-listed text.
    const std::vector<std::string> log = dut().error_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("NV RAM write protected, ", 0), 0u);
}

TEST_F(Nv, ErrorLog) {
    EXPECT_EQ(query("ERRLOG:FIRST?"), "\"\"");
    write("ERRLOG:ADD \"dc_gains, Mon Nov 14 10:22:05 1994\n\"");
    write("ERRLOG:ADD \"say \"\"hello\"\"\"");
    EXPECT_EQ(query("ERRLOG:FIRST?"), "\"dc_gains, Mon Nov 14 10:22:05 1994\n\"");
    EXPECT_EQ(query("ERRLOG:NEXT?"), "\"say \"\"hello\"\"\"");
    EXPECT_EQ(query("ERRLOG:NEXT?"), "\"\"");
    // The log outlives a power cycle; CLEAR empties it.
    dut().power_off();
    dut().power_on();
    pass(sim::Vdx540::kBootUs + 1000);
    write("HEADER OFF");
    EXPECT_EQ(dut().error_log().size(), 2u);
    write("ERRLOG CLEAR");
    EXPECT_EQ(query("ERRLOG:FIRST?"), "\"\"");
    // A full log keeps what it has.
    const std::string line(200, 'x');
    for (int i = 0; i < 10; ++i) write("ERRLOG:ADD \"" + line + "\"");
    EXPECT_EQ(dut().error_log().size(), 5u);
    EXPECT_EQ(event(), 0);
}

TEST_F(Nv, DiagnosticsAndTheirLogEntry) {
    sim::UnitSpec u = sim::unit_preset("default", 1);
    u.failing_diagnostics = {"Front panel", "Acquisition CH2"};
    attach(u);
    write("HEADER OFF");
    const std::string diag = query("DIAG:RESULT:LOG?");
    EXPECT_NE(diag.find("Front panel          FAIL\n"), std::string::npos);
    EXPECT_NE(diag.find("Acquisition CH2      FAIL\n"), std::string::npos);
    EXPECT_NE(diag.find("Processor            pass\n"), std::string::npos);
    ASSERT_EQ(dut().error_log().size(), 1u);
    EXPECT_EQ(dut().error_log()[0].rfind("pu_diag: ", 0), 0u);
}

TEST_F(Nv, ServiceModeLogsThePowerOnSequence) {
    sim::UnitSpec u = sim::unit_preset("default", 1);
    u.service_mode = true;
    attach(u);
    ASSERT_EQ(dut().error_log().size(), 1u);
    EXPECT_NE(dut().error_log()[0].find("Power-On Sequence"), std::string::npos);
}

// What a unit keeps, the next unit built on the same state folder has:
// a constant written in one run of the station reads back in the next.
TEST_F(Nv, ConstantsLastFromOneRunToTheNext) {
    plat::env_set("MOSKSIM", dir_.path().string());
    sim::set_bench_builder(&sim::build_station_bench);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto ports = sim::make_station_ports();
        ASSERT_NE(ports, nullptr);
        plat::use_ports(ports.get());
        for (auto& b : gpib::g_board) b = gpib::BoardSlot{};
        gpib_online(-2);
        write("HEADER OFF;PASSWORD JUNIPER");
        if (run == 0) write("WORDCONSTANT:ATOFFSET 4300,1,1999;:ERRLOG:ADD \"kept\"");
        EXPECT_EQ(query("WORDCONSTANT:ATOFFSET? 4300,1"), "1999");
        EXPECT_EQ(query("ERRLOG:FIRST?"), "\"kept\"");
        plat::use_ports(nullptr);
    }
    sim::set_bench_builder(nullptr);
    plat::env_unset("MOSKSIM");
    plat::use_ports(&st_);
    // "nvram = fresh" starts from the preset every time.
    std::ofstream(dir_.path() / "bench.toml") << "[unit]\nnvram = \"fresh\"\n";
    sim::Vdx540 fresh(1, sim::read_bench(dir_.path()).unit, dir_.path());
    EXPECT_EQ(fresh.nvram().get(sim::NvType::Word, 4302), 2048);
}

// A file that is not a whole image of the unit's memory: the unit comes up
// with its factory constants, logs it, and its diagnostics show it.
TEST_F(Nv, DamagedFileGivesFactoryConstantsAndSaysSo) {
    write("PASSWORD JUNIPER;LONGCONSTANT:AT 4100, 548");
    const std::filesystem::path f = dut().nvram_path();
    dut_.reset();
    std::string bytes;
    {
        std::ifstream in(f, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes[100] ^= 0x40;
    std::ofstream(f, std::ios::binary) << bytes;
    attach();
    write("HEADER OFF");
    EXPECT_EQ(query("LONGCONSTANT:AT? 4100"), "547");
    EXPECT_NE(query("DIAG:RESULT:LOG?").find("NV RAM checksum      FAIL"), std::string::npos);
    const std::vector<std::string> log = dut().error_log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("NV RAM checksum error", 0), 0u);
    EXPECT_EQ(log[1].rfind("pu_diag: ", 0), 0u);
}

TEST(NvImage, EveryBitIsChecked) {
    sim::NvRam nv;
    nv.put(sim::NvType::Long, 4100, 548);
    const std::string img = sim::NvFile::image(nv);
    sim::NvRam back;
    std::string why;
    ASSERT_TRUE(sim::NvFile::from_image(img, back, why));
    EXPECT_TRUE(back == nv);
    for (size_t at : {size_t{0}, size_t{20}, img.size() / 2, img.size() - 1}) {
        std::string bad = img;
        bad[at] ^= 1;
        EXPECT_FALSE(sim::NvFile::from_image(bad, back, why)) << at;
    }
    EXPECT_FALSE(sim::NvFile::from_image(img.substr(0, img.size() - 1), back, why));
}

// A process killed at any moment of its saves leaves the old file or the new
// one, whole. The child saves an ever larger counter; after every kill the
// file must read as one of the counters it saved, never less than the last
// seen.
TEST(NvImage, KilledInTheMiddleOfSavesLeavesAWholeFile) {
    sim_test::TempDir dir;
    const sim::NvFile file(dir.path() / "nvram-K.bin");
    std::string why;
    ASSERT_TRUE(file.save(sim::NvRam{}, why)) << why;
    std::mt19937 rng(12345);
    int64_t last = 0;
    int kills = 0;
    for (int round = 0; round < 150; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sim::NvRam nv;
            std::string w;
            if (file.load(nv, w) != sim::NvFile::Loaded::Ok) ::_exit(2);
            // Every byte of the constants changes with the counter, so a
            // mixed file could not pass as either.
            for (int64_t n = static_cast<int64_t>(nv.get(sim::NvType::Long, 0)) + 1;; ++n) {
                for (int64_t a = 0; a + 4 <= sim::NvRam::kConstants; a += 4) nv.put(sim::NvType::Long, a, n);
                if (!file.save(nv, w)) ::_exit(3);
            }
        }
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(200, 3000)(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        kills += WIFSIGNALED(status) ? 1 : 0;
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving process ended by itself: " << status;
        sim::NvRam nv;
        ASSERT_EQ(file.load(nv, why), sim::NvFile::Loaded::Ok) << "after kill " << round << ": " << why;
        const auto n = static_cast<int64_t>(nv.get(sim::NvType::Long, 0));
        EXPECT_GE(n, last);
        EXPECT_EQ(nv.get(sim::NvType::Long, sim::NvRam::kConstants - 4), n);
        last = n;
    }
    EXPECT_EQ(kills, 150);
    EXPECT_GT(last, 0);  // saves went through between the kills
    // The temporary files the killed writers left are cleared by the next
    // unit that opens the file.
    file.remove_stale_temporaries();
    int left = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left += e.path() != file.path();
    EXPECT_EQ(left, 0);
}

TEST(ErrorLogStore, EntriesWithAnyBytes) {
    sim::NvRam nv;
    sim::ErrorLog log(nv);
    EXPECT_TRUE(log.add("one"));
    EXPECT_TRUE(log.add(std::string("two\nlines\0x", 11)));
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"one", std::string("two\nlines\0x", 11)}));
    EXPECT_EQ(log.first(), "one");
    EXPECT_EQ(log.next(), std::string("two\nlines\0x", 11));
    EXPECT_EQ(log.next(), std::nullopt);
    EXPECT_EQ(log.used(), 14u);
}

}  // namespace
