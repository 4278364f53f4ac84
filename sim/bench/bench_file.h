// The bench file: MOSKSIM/bench.toml, the simulated bench's own settings.
//
// It says which unit stands on the bench (a preset, its identity, its
// switches, any parameter of its physics) and, in tables of their own, what
// the instruments and the operator do. read_bench reads it whole and checks
// every table before anything is built from it:
//
//   sim::BenchSpec bench = sim::read_bench(sim::sim_state_dir());  // throws sim::BenchFileError
//   ... bench.unit.preset, bench.unit.serial ...
//
// No file is the default bench. A damaged file -- bad TOML, a table or key
// that no reader knows, a value of the wrong kind or out of its range -- is
// refused whole with its file, line and column; nothing of it is used.
//
// A new table of the file gets a reader: a function that takes the table as
// a BenchTable (typed look-ups whose refusals name the place in the file)
// and fills its own part of BenchSpec. It is listed in kSections of
// bench_file.cpp; every listed reader runs on every read, also when its
// table is missing (it then fills in its defaults).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bench/bench_sections.h"
#include "sim/vdx540/unit.h"

namespace sim {

// A refused bench file; what() names the file, line and column.
class BenchFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct BenchDoc;  // the parsed file (bench_file.cpp)

// One table of the bench file. Look-ups give nothing for a missing key and
// throw BenchFileError, naming the key's place, for a value of the wrong kind
// or out of range. A missing table reads as an empty one.
class BenchTable {
public:
    // `name` is the table's dotted name in the file ("unit").
    BenchTable(std::shared_ptr<const BenchDoc> doc, const void* table, std::string name);

    const std::string& name() const { return name_; }
    bool present() const { return table_ != nullptr; }
    bool has(std::string_view key) const;
    std::vector<std::string> keys() const;

    // Refuses the first key that is not in `known`.
    void allow_only(std::initializer_list<std::string_view> known) const;
    void allow_only(const std::vector<std::string_view>& known) const;

    std::optional<std::string> text(std::string_view key) const;
    // One of `words`, compared without regard to case; the word as listed.
    std::optional<std::string> word(std::string_view key, std::initializer_list<std::string_view> words) const;
    std::optional<std::string> word(std::string_view key, const std::vector<std::string_view>& words) const;
    // An integer or a float within lo..hi.
    std::optional<double> number(std::string_view key, double lo, double hi) const;
    std::optional<int64_t> integer(std::string_view key, int64_t lo, int64_t hi) const;
    std::optional<bool> flag(std::string_view key) const;
    // A value per channel: one number for all four, an array of four, or a
    // table of some of ch1..ch4 (the others keep `base`).
    std::optional<std::array<double, 4>> per_channel(std::string_view key, double lo, double hi,
                                                     const std::array<double, 4>& base) const;
    // A list of texts (an array of strings).
    std::optional<std::vector<std::string>> texts(std::string_view key) const;
    // A list of whole numbers, each within lo..hi.
    std::optional<std::vector<int64_t>> integers(std::string_view key, int64_t lo, int64_t hi) const;
    // An array of exactly `count` numbers within lo..hi.
    std::optional<std::vector<double>> numbers(std::string_view key, size_t count, double lo, double hi) const;
    // A sub-table, or an array of tables ([[name.key]]).
    BenchTable table(std::string_view key) const;
    std::vector<BenchTable> tables(std::string_view key) const;

    // Refuses the file at the key (at the table when the key is missing).
    [[noreturn]] void refuse(std::string_view key, const std::string& what) const;
    // "<file>: line L, column C" of the key, or of the table.
    std::string where(std::string_view key = {}) const;

private:
    const void* node(std::string_view key) const;
    [[noreturn]] void refuse_node(const void* node, std::string_view key, const std::string& what) const;
    std::string dotted(std::string_view key) const;

    std::shared_ptr<const BenchDoc> doc_;
    const void* table_;  // toml::table, or nullptr for a missing table
    std::string name_;
};

// What the bench file says, every table read and checked.
struct BenchSpec {
    std::filesystem::path file;  // where the file was looked for
    bool found = false;          // false: the default bench
    UnitSpec unit;               // [unit]
    InstrumentsSpec instruments; // [instruments] (bench_sections.h)
    OperatorSpec operator_spec;  // [operator]
};

// The simulated station's state folder: MOSKSIM, else mosk/sim in the
// user's data folder.
std::filesystem::path sim_state_dir();

// Reads dir/bench.toml (see above). Throws BenchFileError.
BenchSpec read_bench(const std::filesystem::path& dir);
// The same for the text of a file (tests); `file` names it in messages.
BenchSpec read_bench_text(std::string_view text, const std::filesystem::path& file);

}  // namespace sim
