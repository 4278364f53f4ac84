// The station's own files as the simulated bench reads them: which
// instruments stand on the bench (g_config) and how the router's paths are
// made (r_config). The bench is built from the same files the station runs
// with, found the same way (the MOSKFILES folder first, then \kovmosk\), so
// a station file that changes changes the bench with it.
//
// These readers are the bench's own and forgiving: what they cannot read
// they pass over (the station reports its files' faults itself).
//
//   std::vector<sim::StationInstrument> inv = sim::read_station_inventory(1);
//   sim::RouterWiring w = sim::read_router_wiring();
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct StationInstrument {
    std::string cls;     // INAME without a leading "*"
    std::string driver;  // IDDRIVER
    int unit = 0;
    int address = 0;     // IADDRESS as a device address word: board * 100 + primary
                         // (the DUT's entry gives its primary address on board 1)
    int secondary = -1;  // ISADDRESS
    bool manual = false; // INAME began with "*"
    int board() const { return address / 100; }
    int primary() const { return address % 100; }
};

// The blocks of g_config for `station`, in file order; empty when the file
// cannot be found.
std::vector<StationInstrument> read_station_inventory(int station);
// The same from the text of a file (tests).
std::vector<StationInstrument> parse_station_inventory(std::string_view text, int station);

struct RouterPortDef {
    int number = 0;
    std::string name;  // upper-cased
    std::string text;
};

struct RouterConnDef {
    int number = 0;
    char type = 'C';          // 'C' cable or direct, 'M' a control
    int port_a = 0, port_b = 0;
    std::string setting;      // 'M'
    std::string description;  // cable or control name
};

// One relay item of a relay command: unit, "C" or "O", relay numbers.
struct RelayItem {
    int unit = 0;
    bool close = true;
    std::vector<int> relays;
};

struct RouterPathDef {
    std::string first, second;           // upper-cased labels
    std::vector<RelayItem> close_items;  // the relay command that closes it
    std::vector<int> close_list;         // connections made by closing it
};

struct RouterWiring {
    bool found = false;
    std::vector<RouterPortDef> ports;
    std::vector<RouterConnDef> connections;
    std::vector<RouterPathDef> paths;  // file order
    const RouterPortDef* port(int number) const;
    const RouterConnDef* connection(int number) const;
};

RouterWiring read_router_wiring();
RouterWiring parse_router_wiring(std::string_view text);

// Parses a relay command text ("1:C101,601;O3_2:C5"); items it cannot read
// are left out.
std::vector<RelayItem> parse_relay_command(std::string_view text);

// Opens a station file as the station's file search does; the host path,
// or nullopt when it is not there.
std::optional<std::string> find_station_file(std::string_view name);

}  // namespace sim
