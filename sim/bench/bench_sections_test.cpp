#include "sim/bench/bench_sections.h"

#include <gtest/gtest.h>

#include "sim/bench/bench_file.h"

namespace {

sim::BenchSpec read(const std::string& text) { return sim::read_bench_text(text, "/sim/bench.toml"); }

TEST(BenchSections, InstrumentFaultsAndTheOperator) {
    const sim::BenchSpec b = read(R"(
[instruments]
seed = 9
[instruments.Dm1]
fault = "slow"
delay = 40
[instruments.Ps2]
fault = "Off_Bus"
[instruments.Rt1]
stuck_open = [101, 601]
[instruments.Dut1]
address = 7
[operator]
behaviour = "careful"
)");
    EXPECT_EQ(b.instruments.seed, 9u);
    EXPECT_EQ(b.instruments.faults.at("Dm1").bus.reply_delay_us, 40000000);
    EXPECT_TRUE(b.instruments.faults.at("Ps2").bus.off_bus);
    EXPECT_EQ(b.instruments.faults.at("Rt1").stuck_open, (std::set<int>{101, 601}));
    EXPECT_EQ(b.instruments.faults.at("Rt1").address, -1);
    EXPECT_EQ(b.instruments.faults.at("Dut1").address, 7);
    EXPECT_EQ(read("").instruments.faults.size(), 0u);
    EXPECT_EQ(read("[instruments.Dm1]\nfault = \"slow\"\n").instruments.faults.at("Dm1").bus.reply_delay_us, 60000000);
}

TEST(BenchSections, WrongEntriesAreRefusedWithTheirPlace) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[instruments.DMM]\n", "/sim/bench.toml: line 1, column 1: instruments.DMM: an instrument is named"},
        {"[instruments.Dm1]\nfault = \"broken\"\n", "/sim/bench.toml: line 2, column 9: instruments.Dm1.fault: \"broken\""},
        {"[instruments.Dm1]\ndelay = 5\n", "/sim/bench.toml: line 2, column 9: instruments.Dm1.delay: a delay belongs"},
        {"[instruments.Rt1]\nstuck_open = [101, 1000]\n", "/sim/bench.toml: line 2, column 20: instruments.Rt1.stuck_open: 1000 is outside"},
        {"[instruments.Rt1]\nstuck = [1]\n", "/sim/bench.toml: line 2, column 1: instruments.Rt1.stuck: no such setting"},
        {"[instruments.Dut1]\naddress = 31\n", "/sim/bench.toml: line 2, column 11: instruments.Dut1.address: 31 is outside"},
        {"[operator]\nbehaviour = \"sleepy\"\n", "/sim/bench.toml: line 2, column 13: operator.behaviour: \"sleepy\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string got = "(accepted)";
        try {
            read(c.text);
        } catch (const sim::BenchFileError& e) {
            got = e.what();
        }
        EXPECT_EQ(got.substr(0, std::string(c.message).size()), c.message);
    }
}

}  // namespace
