// The shipped inventory as far as the simulated station models it: a bus
// instrument without a simulated twin is left out of g_config (the reset
// before each test would stop at it); manual entries and the DUT stay.
//
//   const fs::path files = drives.lay_station();
//   mosk_test::keep_modelled_instruments(files / "g_config");
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "sim/instruments/twin.h"

namespace mosk_test {

inline void keep_modelled_instruments(const std::filesystem::path& g_config) {
    std::ifstream in(g_config);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::regex block(R"re(CEDAT \([^)]*\))re");
    const std::regex driver(R"re(IDDRIVER "([^"]*)")re");
    std::string out;
    auto at = text.cbegin();
    for (std::sregex_iterator i(text.begin(), text.end(), block), end; i != end; ++i) {
        out.append(at, text.cbegin() + i->position());
        const std::string b = i->str();
        std::smatch d;
        const bool bus = b.find("INAME \"*") == std::string::npos && b.find("INAME \"Dut") == std::string::npos;
        if (!bus || (std::regex_search(b, d, driver) && sim::has_twin(d[1].str()))) out += b;
        at = text.cbegin() + i->position() + i->length();
    }
    out.append(at, text.cend());
    std::ofstream(g_config) << out;
}

}  // namespace mosk_test
