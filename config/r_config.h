// The router configuration file r_config: the station's ports, the
// connections between them (cables and direct plug-ins the operator makes,
// controls the operator sets), the paths procedures ask for by a pair of
// names, and the relay-scanner commands that make or break each path.
//
//   if (read_r_config() != 0) system_error();     // at start-up
//   RouterPath* p = find_path("CH1", "PS_OUT");    // either order
//   for (const RouterPath& q : router_paths()) ...  // list order: last line first
//
// The file: each "####" line starts the next section: 1 ports, 2
// connections, 3 paths, 4 relay commands (lines before the first "####" line
// are ports too; sections after the fourth are ignored). Lines beginning with "#" are comments; the
// first RCS revision keyword in a comment is the file's revision, and a
// definition before any revision ends the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Connection states.
enum ConnState : int16_t {
    CONN_UNDETERMINED = 1,  // after loading, and when a request was cut short
    CONN_OPEN = 3,          // broken
    CONN_MADE = 4,
};

// What a path does at a router reset.
enum ResetCode : int16_t { RESET_OPEN = 3, RESET_CLOSE = 4, RESET_LEAVE = 5 };

struct RouterPort {
    int16_t number = 0;
    std::string name;  // upper-cased
    std::string text;  // shown to the operator
};

struct RouterConnection {
    int16_t number = 0;
    char type = 'C';                 // 'C' a cable or direct plug-in, 'M' a manual control
    std::vector<int16_t> exclusive;  // connections broken when this one is made
    std::string setting;             // 'M': the position to set the control to
    std::string second_setting;      // 'M': kept, not used
    std::string description;         // 'C': the cable, or "DIRECT"; 'M': the control's name
    int16_t port_a = 0, port_b = 0;  // 'C'
    int16_t state = CONN_UNDETERMINED;
};

struct RouterPath {
    std::string first, second;  // upper-cased labels
    int16_t close_number = 0;   // relay command that closes the path (0 none)
    int16_t open_number = 0;    // relay command that opens it (0 none)
    std::optional<std::string> close_command, open_command;  // attached from section 4
    std::vector<int16_t> close_list;  // connections to make when closing
    std::vector<int16_t> open_list;   // connections to break when opening
    int16_t reset_code = RESET_LEAVE;
};

// Reads r_config into the router's lists: 0, or -1 with the reason posted
// (the lists are then empty). Info string 2 becomes the file's revision, 3
// the path tried.
int16_t read_r_config();
// Releases the lists.
void free_r_config();

// The lists in list order (the last line of the file first).
const std::vector<RouterPort>& router_ports();
std::vector<RouterConnection>& router_connections();
const std::vector<RouterPath>& router_paths();

// Look-ups of the router. Each posts its "ROUTER-> ..." message when the
// record is not there.
RouterConnection* find_connection(int16_t number);   // INVALID CONN. (%d) SPECIFIED TO ROUTE()
const RouterPath* find_path(const std::string& a, const std::string& b);  // either order
const RouterPort* find_port(int16_t number);         // INVALID PORT (%d) SPECIFIED TO ROUTE()
// The connection's state, or -1 after "ROUTER-> REFERENCE (%d) IS NOT LISTED
// IN R_CONFIG FILE".
int16_t connection_state(int16_t number);
