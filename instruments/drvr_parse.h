// The station's instrument command language and the frame every driver runs
// on: a command text is upper-cased and split at ";" into sub-commands; the
// first word of each is its keyword, looked up in the driver's command table,
// and the handler of that row gets the words.
//
//   int16_t send(const Words& w);                        // w[0] "SEND", w[1] or nullptr
//   constexpr CommandRow kTable[] = {{"SEND", send}, {"NATIVE", native_command}};
//   return run_driver("HP 3456A", "mode dcv;send 2", kTable);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The words of one sub-command: word 0 is the keyword, then the arguments.
// An absent word reads as nullptr. The texts live as long as the run_driver
// call that hands them out.
class Words {
public:
    static constexpr size_t MAX = 15;  // words used of one sub-command

    const char* operator[](size_t i) const { return i < count_ ? word_[i] : nullptr; }
    size_t size() const { return count_; }
    const char* keyword() const { return (*this)[0]; }
    // Appends a word; false when the sub-command already holds MAX words.
    bool add(const char* word);

private:
    const char* word_[MAX] = {};
    size_t count_ = 0;
};

using Handler = int16_t (*)(const Words& words);

// One row of a driver's command table: a keyword and its handler.
struct CommandRow {
    const char* keyword;
    Handler handler;
};

// Most sub-commands one command text may hold.
constexpr size_t MAX_SUBCOMMANDS = 25;

// Runs a command text through a command table, sub-command by sub-command,
// stopping at the first that fails. `label` names the instrument in the
// messages; the label "ROUTER" separates arguments by commas only, every
// other label by blanks, tabs, carriage returns and line feeds. The result
// of the last sub-command run, or -1 (posted).
int16_t run_driver(const char* label, const char* command, std::span<const CommandRow> table);

// The handler of "NATIVE" in every driver table: the arguments, each followed
// by one blank, written to the current instrument. 0 or -1 (posted).
int16_t native_command(const Words& words);

// Longest text NATIVE writes.
constexpr size_t NATIVE_MAX = 99;
