#include "sim/bench/bench_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/env.h"
#include "sim/bench/bench.h"
#include "sim/vdx540/dut_fixture.h"

namespace {

sim::BenchSpec read(const std::string& text) { return sim::read_bench_text(text, "/sim/bench.toml"); }

std::string refusal(const std::string& text) {
    try {
        read(text);
    } catch (const sim::BenchFileError& e) {
        return e.what();
    }
    return "(accepted)";
}

TEST(BenchFile, MissingFileIsTheDefaultBench) {
    sim_test::TempDir dir;
    const sim::BenchSpec b = sim::read_bench(dir.path());
    EXPECT_FALSE(b.found);
    EXPECT_EQ(b.unit.preset, "default");
    EXPECT_EQ(b.unit.serial, "B010100");
    EXPECT_FALSE(b.unit.nvram_protected);
    EXPECT_EQ(b.unit.truth.get("gain_error_x1", 2), 0.021);
}

TEST(BenchFile, UnitSettingsAndOverrides) {
    const sim::BenchSpec b = read(R"(
[unit]
preset = "Detuned"          # any case
serial = "B099999"
nvram_switch = "protected"
mode_switch = "service"
failing_diagnostics = ["Front panel"]
adc_noise = 0.7                              # every channel
gain_error_x1 = [0.01, 0.02, 0.03, 0.04]     # CH1..CH4
lf_alpha = { ch3 = -0.02 }                   # CH3 only, the others as the preset
cvr_gain_error_x10 = 0.005                   # one for the unit
)");
    EXPECT_EQ(b.unit.preset, "detuned");
    EXPECT_EQ(b.unit.serial, "B099999");
    EXPECT_TRUE(b.unit.nvram_protected);
    EXPECT_TRUE(b.unit.service_mode);
    EXPECT_EQ(b.unit.failing_diagnostics, std::vector<std::string>{"Front panel"});
    EXPECT_EQ(b.unit.truth.get("adc_noise"), (sim::PerChannel{0.7, 0.7, 0.7, 0.7}));
    EXPECT_EQ(b.unit.truth.get("gain_error_x1"), (sim::PerChannel{0.01, 0.02, 0.03, 0.04}));
    EXPECT_EQ(b.unit.truth.get("lf_alpha"), (sim::PerChannel{0.07, -0.07, -0.02, -0.07}));
    EXPECT_EQ(b.unit.truth.get("cvr_gain_error_x10", 0), 0.005);
    ASSERT_TRUE(b.unit.stored_cvr_error);
}

// A damaged file is refused whole, naming the file, line and column.
TEST(BenchFile, DamagedFilesAreRefusedWithTheirPlace) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[unit\npreset = 1\n", "/sim/bench.toml: line 1, column 6: "},
        {"[unit]\npreset = \"nonesuch\"\n",
         "/sim/bench.toml: line 2, column 10: unit.preset: \"nonesuch\" is not one of default, detuned, random, "
         "gain_fault, dead_channel, noisy_channel, lf_fault, nvram_protected"},
        {"[unit]\nadc_nois = 1\n", "/sim/bench.toml: line 2, column 1: unit.adc_nois: no such setting in [unit]"},
        {"[unit]\nadc_noise = \"much\"\n",
         "/sim/bench.toml: line 2, column 13: unit.adc_noise: a number, an array of four or a table of ch1..ch4 is "
         "wanted, not a string"},
        {"[unit]\nadc_noise = [1, 2]\n",
         "/sim/bench.toml: line 2, column 13: unit.adc_noise: an array of four values (CH1 to CH4) is wanted, not 2"},
        {"[unit]\nadc_noise = [1, 2, 99, 1]\n",
         "/sim/bench.toml: line 2, column 20: unit.adc_noise: CH3: 99 is outside 0 to 20"},
        {"[unit]\nlf_alpha = { ch5 = 0 }\n", "/sim/bench.toml: line 2, column 14: unit.lf_alpha.ch5: the channels are ch1 to ch4"},
        {"[unit]\nserial = \"b/../x\"\n",
         "/sim/bench.toml: line 2, column 10: unit.serial: a serial number is 1 to 8 upper-case letters and digits, not "
         "\"b/../x\""},
        // The identity goes into ID? (fields split at ",") and, quoted, into
        // the truth file.
        {"[unit]\nmodel = 'VDX\"540'\n",
         "/sim/bench.toml: line 2, column 9: unit.model: a model is 1 to 20 printable characters"},
        {"[unit]\nmodel = \"VDX\\u0007540\"\n", "/sim/bench.toml: line 2, column 9: unit.model: a model is"},
        {"[unit]\nfirmware = 'FV:1.3\\'\n", "/sim/bench.toml: line 2, column 12: unit.firmware: a firmware text is"},
        {"[unit]\nseed = 1.5\n", "/sim/bench.toml: line 2, column 8: unit.seed: a whole number is wanted, not a number"},
        {"[unit]\nfailing_diagnostics = [\"Coffee\"]\n",
         "/sim/bench.toml: line 2, column 23: unit.failing_diagnostics: \"Coffee\" is no power-up test"},
        {"[units]\n", "/sim/bench.toml: line 1, column 2: [units]: the bench file has no such table (it knows unit, instruments, operator)"},
        {"preset = \"default\"\n",
         "/sim/bench.toml: line 1, column 1: preset: a setting belongs in its table, such as [unit]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string got = refusal(c.text);
        EXPECT_EQ(got.substr(0, std::string(c.message).size()), c.message) << got;
    }
}

// A random unit is the same unit for the same seed, another for another.
TEST(BenchFile, RandomUnitsFollowTheirSeed) {
    const sim::UnitSpec a = read("[unit]\npreset = \"random\"\nseed = 17\n").unit;
    const sim::UnitSpec b = sim::unit_preset("random", 17);
    const sim::UnitSpec c = sim::unit_preset("random", 18);
    EXPECT_EQ(a.truth.get("gain_error_x1"), b.truth.get("gain_error_x1"));
    EXPECT_NE(a.truth.get("gain_error_x1"), c.truth.get("gain_error_x1"));
    EXPECT_NE(a.serial, c.serial);
    for (const sim::UnitParam& p : sim::unit_params()) {
        for (int ch = 0; ch < 4; ++ch) {
            const double v = c.truth.get(p.name, ch);
            EXPECT_GE(v, std::min(p.random_lo, p.standard[ch])) << p.name;
            EXPECT_LE(v, std::max(p.random_hi, p.standard[ch])) << p.name;
        }
    }
}

TEST(BenchFile, FaultUnitsPutTheirFaultOnTheChannelAsked) {
    const sim::UnitSpec u = read("[unit]\npreset = \"dead_channel\"\nfault_channel = 3\n").unit;
    EXPECT_EQ(u.truth.get("dead"), (sim::PerChannel{0, 0, 1, 0}));
    const sim::UnitSpec g = sim::unit_preset("gain_fault", 1);
    EXPECT_EQ(g.truth.get("gain_error_x10", 0), 0.15);
}

// The station cannot start on a damaged bench file, and says why; with a
// good one the unit's truth lies beside it and reads back as the same unit.
TEST(BenchFile, StationStartRefusesADamagedFileAndWritesTheTruth) {
    sim_test::TempDir dir;
    plat::env_set("MOSKSIM", dir.path().string());
    plat::env_set("GPIB1", "PC2A 1 7 0");
    sim::set_bench_builder(&sim::build_station_bench);
    {
        std::ofstream(dir.path() / "bench.toml") << "[unit]\nseed = \"x\"\n";
        EXPECT_EQ(sim::make_station_ports(), nullptr);
        EXPECT_EQ(sim::station_build_error(),
                  (dir.path() / "bench.toml").string() + ": line 2, column 8: unit.seed: a whole number is wanted, not a string");
    }
    {
        std::ofstream(dir.path() / "bench.toml") << "[unit]\npreset = \"random\"\nseed = 5\n";
        auto ports = sim::make_station_ports();
        ASSERT_NE(ports, nullptr);
        const sim::BenchSpec truth = sim::read_bench_text(
            [&] {
                std::ifstream in(dir.path() / "unit-truth.toml");
                return std::string(std::istreambuf_iterator<char>(in), {});
            }(),
            "unit-truth.toml");
        EXPECT_EQ(truth.unit.truth.get("lf_tau"), sim::unit_preset("random", 5).truth.get("lf_tau"));
        EXPECT_TRUE(std::filesystem::exists(dir.path() / ("nvram-" + truth.unit.serial + ".bin")));
    }
    sim::set_bench_builder(nullptr);
    plat::env_unset("MOSKSIM");
    plat::env_unset("GPIB1");
}

}  // namespace

namespace {

// The README's example of the unit's table is a bench file the station takes.
TEST(BenchFile, ReadmeExampleIsAcceptedAsWritten) {
    std::ifstream in(std::string(MOSK_SOURCE_DIR) + "/README.md");
    const std::string readme(std::istreambuf_iterator<char>(in), {});
    const size_t at = readme.find("```toml\n[unit]");
    ASSERT_NE(at, std::string::npos);
    const size_t end = readme.find("```", at + 7);
    const std::string text = readme.substr(at + 8, end - at - 8);
    const sim::UnitSpec u = sim::read_bench_text(text, "README.md").unit;
    EXPECT_EQ(u.preset, "detuned");
    EXPECT_EQ(u.truth.get("lf_alpha", 2), 0.18);
}

}  // namespace
