// The simulated operator: reads what the station shows and, when an
// instruction is acknowledged, carries it out on the simulated bench.
//
// It watches the keyboard (plat::set_key_watch): at each key the program
// reads it looks at the screen, and the Return that acknowledges a shown
// instruction makes it act --
//   - a router message of r_config: CONNECT ... TO ... [USING ...] plugs that
//     cable, REMOVE ... pulls it, "Set the <control> to ..." sets the control;
//   - "CHANGE NV RAM Switch to (UN)PROTECTED Mode" moves the DUT's switch;
//     "INCORRECT SCOPE MODE, CHECK MODE SWITCH" puts its mode switch to
//     normal;
//   - "SET: <supply> (PS unit n) OUTPUT|VOLTAGE|CURRENT Control to ..." sets
//     a supply that is not on the bus;
//   - "CYCLE DUT POWER" switches the DUT off and on again (no key is asked
//     for: it acts as soon as it sees the message, once per showing).
// The same operator serves a person at a real terminal: the person reads
// and presses Return, the simulated hands do the plugging.
//
// Later instruction readers (manual generators, a careless operator) plug
// in with add_reader.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sim {

class Bench;

class Operator {
public:
    explicit Operator(Bench& bench);

    // The rows of the screen as the operator reads them: each row without
    // its frame characters and outer blanks.
    using Screen = std::vector<std::string>;
    // A reader sees the screen at every key read (`key` >= 0) and while the
    // program waits (-1).
    using Reader = std::function<void(const Screen& screen, int key)>;
    void add_reader(Reader reader);

    // The keyboard watch calls this (through the installed bench).
    void look(int key);
    // For tests: look at a screen given as rows.
    void look_at(const Screen& screen, int key);

    // What the operator has done, one line each ("plugged 50 OHM BNC CABLE W1").
    const std::vector<std::string>& log() const { return log_; }
    void note(const std::string& what);

    // Whether the rows hold `lines` one after another; the lowest row where
    // they begin, or -1.
    static bool shows(const Screen& screen, const std::vector<std::string>& lines);
    static int find(const Screen& screen, const std::vector<std::string>& lines);
    // The screen of the window kit, cleaned as above.
    static Screen read_screen();

private:
    struct Instruction {
        int connection;
        bool make;
        std::vector<std::string> lines;
        std::string what;
    };
    void router_messages(const Screen& s, int key);
    void power_cycle(const Screen& s);
    void switches_and_supplies(const Screen& s, int key);
    bool manual_supply(const std::string& row);

    Bench& bench_;
    std::vector<Instruction> instructions_;
    std::vector<Reader> readers_;
    std::vector<std::string> log_;
    bool cycle_shown_ = false;
};

}  // namespace sim
