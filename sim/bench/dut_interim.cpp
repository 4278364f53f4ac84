// INTERIM: see dut_interim.h.
#include "sim/bench/dut_interim.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "platform/dos_path.h"
#include "platform/env.h"
#include "sim/bench/bench_file.h"
#include "sim/vdx540/attach.h"

namespace sim {

namespace {

// The DUT entry's primary address in g_config, read roughly: the first
// block naming a "Dut..." instrument and its IADDRESS.
int dut_primary_from_inventory() {
    const auto files = plat::env_get("MOSKFILES");
    std::ifstream in(plat::host_path((files ? *files + "\\" : std::string("\\kovmosk\\")) + "g_config"));
    if (!in) return 1;
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    static const std::regex block(R"(CEDAT\s*\(([^)]*)\))");
    static const std::regex name(R"(INAME\s*"Dut)");
    static const std::regex addr(R"(IADDRESS\s*"\s*(\d+)\s*")");
    for (std::sregex_iterator it(text.begin(), text.end(), block), end; it != end; ++it) {
        const std::string b = (*it)[1];
        std::smatch m;
        if (!std::regex_search(b, name) || !std::regex_search(b, m, addr)) continue;
        const int a = std::stoi(m[1]) % 100;
        return a <= 30 ? a : 1;
    }
    return 1;
}

}  // namespace

void build_dut_only_bench(Station& st) {
    Board* b1 = st.board(1);
    if (!b1) return;
    const BenchSpec bench = read_bench(sim_state_dir());
    attach_vdx540(b1->bus(), bench, sim_state_dir(), dut_primary_from_inventory());
}

}  // namespace sim
