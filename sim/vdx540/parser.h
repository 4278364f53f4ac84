// The unit's command parser: a program message becomes commands, each with
// its header resolved in the command tree and its arguments typed.
//
// The language is the unit's own, in the IEEE 488.2 manner: headers of
// mnemonics joined by ":" (any case; each mnemonic from its short form up to
// its full word, "HORIZ" for HORIZONTAL, some with a number, "CH2"), "?" for a
// query, arguments after a blank separated by ",". ";" joins commands; a
// header without a leading ":" after ";" is relative to the previous
// header's parent, and common commands ("*OPC") stand alone:
//
//   "DATA:START 1;STOP 500"    ->  :DATA:START 1   then :DATA:STOP 500
//   "CH1:POSITION 0; OFFSET 0" ->  :CH1:POSITION 0 then :CH1:OFFSET 0
//
// A command that cannot be parsed or resolved is refused on its own with a
// command error (the rest of the message still runs).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class Vdx540;
struct Call;

using Handler = void (*)(Vdx540& dut, Call& call);

// One mnemonic of the command tree.
struct HeaderNode {
    const char* name;   // full word, upper case ("HORIZONTAL", "*ESR")
    int short_len;      // letters of its short form ("HOR": 3)
    int suffix_max = 0; // takes a number 1..suffix_max ("CH": 4); 0: none
    bool suffix_needed = true;  // false: no number means 1 ("SOURCE" = "SOURCE1")
    Handler set = nullptr;      // the command
    Handler query = nullptr;    // the query
    bool bare = false;          // its replies never carry a header
    std::vector<HeaderNode> children = {};
    bool secret = false;        // its argument is never repeated in an event text
};

// A refusal; `code` is the event the unit queues for it.
struct CommandError {
    int code;
    std::string text;
};

// Event codes of the errors the parser and the commands raise.
namespace err {
constexpr int kSyntax = 102;           // "Syntax error"
constexpr int kDataType = 104;         // "Data type error"
constexpr int kParamNotAllowed = 108;  // "Parameter not allowed"
constexpr int kMissingParam = 109;     // "Missing parameter"
constexpr int kUndefinedHeader = 113;  // "Undefined header"
constexpr int kNumericData = 120;      // "Numeric data error"
constexpr int kExecution = 200;        // "Execution error"
constexpr int kSettingsConflict = 221; // "Settings conflict"
constexpr int kOutOfRange = 222;       // "Data out of range"
constexpr int kIllegalValue = 224;     // "Illegal parameter value"
constexpr int kQueryInterrupted = 410; // "Query INTERRUPTED"
}  // namespace err

struct Arg {
    enum Kind { Number, Word, String } kind;
    std::string text;   // a word upper-cased; a string without its quotes
    double value = 0;   // a number's value
};

// One command with its header resolved.
struct Call {
    std::string header;         // as sent, for messages
    const HeaderNode* node = nullptr;
    std::string path;           // the full header, ":CH1:VOLTS" (replies with HEADER ON)
    std::vector<int> suffixes;  // the numbers of the path's mnemonics, in order
    bool query = false;
    std::vector<Arg> args;
    std::string reply;          // what a query answers (without header)

    // The suffix of the last numbered mnemonic ("CH2" gives 2).
    int suffix() const { return suffixes.empty() ? 1 : suffixes.back(); }

    // Argument checks; each throws CommandError.
    void want_args(size_t lo, size_t hi) const;
    double number(size_t i) const;
    double number(size_t i, double lo, double hi) const;
    int64_t integer(size_t i, int64_t lo, int64_t hi) const;  // a number rounded to a whole one
    // One of `words` (full words, upper case, each from `short_len` letters:
    // "SEQ" for SEQUENCE). Returns its index.
    size_t word(size_t i, std::initializer_list<std::pair<const char*, int>> words) const;
    bool on_off(size_t i) const;  // ON, OFF, or a number (nonzero: on)
    const std::string& text(size_t i) const;  // a string argument
    [[noreturn]] void refuse(int code, const std::string& why) const;
};

// Does `word` (any case) name `name` from its short form of `short_len`
// letters up to the full word?
bool mnemonic_matches(std::string_view word, std::string_view name, int short_len);

// A program message's commands. The parser keeps the current header level
// from one command to the next within the message.
class MessageParser {
public:
    MessageParser(const HeaderNode& root, std::string_view message);
    // The next command; false at the end of the message. A command that cannot
    // be parsed throws CommandError (next() then goes on with the one after it).
    // Empty commands (";;", a trailing ";") are passed over.
    bool next(Call& call);

private:
    Call parse(std::string_view text);
    const HeaderNode& root_;
    std::vector<std::string_view> parts_;
    size_t at_ = 0;
    std::vector<const HeaderNode*> level_;  // the current level: nodes from the root
    std::vector<int> level_suffixes_;
};

// Splits a message at ";" outside quotes (exposed for tests).
std::vector<std::string_view> split_commands(std::string_view message);
// Splits the bytes the unit received at line feeds outside quotes: each piece
// is one program message.
std::vector<std::string_view> split_messages(std::string_view text);

}  // namespace sim
