#include "sim/bench/bench_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <toml++/toml.h>

#include "platform/env.h"
#include "sim/durable_file.h"

namespace sim {

struct BenchDoc {
    std::string file;  // as messages name it
    toml::table root;
};

namespace {

// Every table of the bench file and its reader (see bench_file.h).
struct Section {
    const char* name;
    void (*read)(const BenchTable& table, BenchSpec& spec);
};

void read_unit(const BenchTable& t, BenchSpec& spec) { read_unit_table(t, spec.unit); }

const Section kSections[] = {
    {"unit", &read_unit},
    {"instruments", &read_instruments_table},
    {"operator", &read_operator_table},
};

const toml::table* as_table(const void* p) { return static_cast<const toml::table*>(p); }
const toml::node* as_node(const void* p) { return static_cast<const toml::node*>(p); }

std::string place(const std::string& file, const toml::source_region& r) {
    if (r.begin.line == 0) return file;
    return file + ": line " + std::to_string(r.begin.line) + ", column " + std::to_string(r.begin.column);
}

bool same_word(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string listed(const std::vector<std::string_view>& words) {
    std::string s;
    for (size_t i = 0; i < words.size(); ++i) {
        s += i ? ", " : "";
        s += words[i];
    }
    return s;
}

std::string show(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

const char* kind_of(const toml::node& n) {
    switch (n.type()) {
        case toml::node_type::table: return "a table";
        case toml::node_type::array: return "an array";
        case toml::node_type::string: return "a string";
        case toml::node_type::integer: return "an integer";
        case toml::node_type::floating_point: return "a number";
        case toml::node_type::boolean: return "true or false";
        default: return "a date or time";
    }
}

std::optional<double> number_of(const toml::node& n) {
    if (n.is_integer()) return static_cast<double>(n.as_integer()->get());
    if (n.is_floating_point()) return n.as_floating_point()->get();
    return std::nullopt;
}

}  // namespace

BenchTable::BenchTable(std::shared_ptr<const BenchDoc> doc, const void* table, std::string name)
    : doc_(std::move(doc)), table_(table), name_(std::move(name)) {}

const void* BenchTable::node(std::string_view key) const {
    if (!table_) return nullptr;
    return as_table(table_)->get(key);
}

bool BenchTable::has(std::string_view key) const { return node(key) != nullptr; }

std::vector<std::string> BenchTable::keys() const {
    std::vector<std::string> k;
    if (!table_) return k;
    for (auto&& [key, value] : *as_table(table_)) k.emplace_back(key.str());
    return k;
}

std::string BenchTable::dotted(std::string_view key) const {
    if (key.empty()) return name_;
    return name_.empty() ? std::string(key) : name_ + "." + std::string(key);
}

std::string BenchTable::where(std::string_view key) const {
    if (const void* n = node(key); n && !key.empty()) return place(doc_->file, as_node(n)->source());
    if (table_) return place(doc_->file, as_table(table_)->source());
    return doc_->file;
}

void BenchTable::refuse_node(const void* n, std::string_view key, const std::string& what) const {
    const std::string at = n ? place(doc_->file, as_node(n)->source()) : where();
    throw BenchFileError(at + ": " + dotted(key) + ": " + what);
}

void BenchTable::refuse(std::string_view key, const std::string& what) const { refuse_node(node(key), key, what); }

void BenchTable::allow_only(std::initializer_list<std::string_view> known) const {
    allow_only(std::vector<std::string_view>(known));
}

void BenchTable::allow_only(const std::vector<std::string_view>& known) const {
    if (!table_) return;
    for (auto&& [key, value] : *as_table(table_)) {
        if (std::find(known.begin(), known.end(), key.str()) != known.end()) continue;
        throw BenchFileError(place(doc_->file, key.source()) + ": " + dotted(key.str()) + ": no such setting in [" +
                             name_ + "]");
    }
}

std::optional<std::string> BenchTable::text(std::string_view key) const {
    const void* n = node(key);
    if (!n) return std::nullopt;
    if (!as_node(n)->is_string()) refuse_node(n, key, std::string("a string is wanted, not ") + kind_of(*as_node(n)));
    return std::string(as_node(n)->as_string()->get());
}

std::optional<std::string> BenchTable::word(std::string_view key, std::initializer_list<std::string_view> words) const {
    return word(key, std::vector<std::string_view>(words));
}

std::optional<std::string> BenchTable::word(std::string_view key, const std::vector<std::string_view>& words) const {
    auto v = text(key);
    if (!v) return std::nullopt;
    for (std::string_view w : words) {
        if (same_word(*v, w)) return std::string(w);
    }
    refuse(key, "\"" + *v + "\" is not one of " + listed(words));
}

std::optional<double> BenchTable::number(std::string_view key, double lo, double hi) const {
    const void* n = node(key);
    if (!n) return std::nullopt;
    auto v = number_of(*as_node(n));
    if (!v) refuse_node(n, key, std::string("a number is wanted, not ") + kind_of(*as_node(n)));
    if (!std::isfinite(*v) || *v < lo || *v > hi)
        refuse_node(n, key, show(*v) + " is outside " + show(lo) + " to " + show(hi));
    return v;
}

std::optional<int64_t> BenchTable::integer(std::string_view key, int64_t lo, int64_t hi) const {
    const void* n = node(key);
    if (!n) return std::nullopt;
    if (!as_node(n)->is_integer())
        refuse_node(n, key, std::string("a whole number is wanted, not ") + kind_of(*as_node(n)));
    const int64_t v = as_node(n)->as_integer()->get();
    if (v < lo || v > hi)
        refuse_node(n, key, std::to_string(v) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
}

std::optional<bool> BenchTable::flag(std::string_view key) const {
    const void* n = node(key);
    if (!n) return std::nullopt;
    if (!as_node(n)->is_boolean()) refuse_node(n, key, std::string("true or false is wanted, not ") + kind_of(*as_node(n)));
    return as_node(n)->as_boolean()->get();
}

std::optional<std::array<double, 4>> BenchTable::per_channel(std::string_view key, double lo, double hi,
                                                             const std::array<double, 4>& base) const {
    const void* n = node(key);
    if (!n) return std::nullopt;
    const toml::node& nd = *as_node(n);
    auto checked = [&](const toml::node& e, const std::string& what) {
        auto v = number_of(e);
        if (!v) refuse_node(&e, key, what + ": a number is wanted, not " + kind_of(e));
        if (!std::isfinite(*v) || *v < lo || *v > hi)
            refuse_node(&e, key, what + ": " + show(*v) + " is outside " + show(lo) + " to " + show(hi));
        return *v;
    };
    std::array<double, 4> out = base;
    if (number_of(nd)) {
        out.fill(checked(nd, "every channel"));
    } else if (const toml::array* a = nd.as_array()) {
        if (a->size() != 4) refuse_node(n, key, "an array of four values (CH1 to CH4) is wanted, not " +
                                                    std::to_string(a->size()));
        for (size_t c = 0; c < 4; ++c) out[c] = checked(*a->get(c), "CH" + std::to_string(c + 1));
    } else if (const toml::table* t = nd.as_table()) {
        for (auto&& [k, v] : *t) {
            const std::string name(k.str());
            int c = -1;
            for (int i = 0; i < 4; ++i) {
                if (same_word(name, "ch" + std::to_string(i + 1))) c = i;
            }
            if (c < 0)
                throw BenchFileError(place(doc_->file, k.source()) + ": " + dotted(key) + "." + name +
                                     ": the channels are ch1 to ch4");
            out[c] = checked(v, "CH" + std::to_string(c + 1));
        }
    } else {
        refuse_node(n, key, std::string("a number, an array of four or a table of ch1..ch4 is wanted, not ") +
                                kind_of(nd));
    }
    return out;
}

std::optional<std::vector<std::string>> BenchTable::texts(std::string_view key) const {
    const void* n = node(key);
    if (!n) return std::nullopt;
    const toml::array* a = as_node(n)->as_array();
    if (!a) refuse_node(n, key, std::string("an array of strings is wanted, not ") + kind_of(*as_node(n)));
    std::vector<std::string> out;
    for (const toml::node& e : *a) {
        if (!e.is_string()) refuse_node(&e, key, std::string("a string is wanted, not ") + kind_of(e));
        out.emplace_back(e.as_string()->get());
    }
    return out;
}

std::optional<std::vector<int64_t>> BenchTable::integers(std::string_view key, int64_t lo, int64_t hi) const {
    const void* n = node(key);
    if (!n) return std::nullopt;
    const toml::array* a = as_node(n)->as_array();
    if (!a) refuse_node(n, key, std::string("an array of whole numbers is wanted, not ") + kind_of(*as_node(n)));
    std::vector<int64_t> out;
    for (const toml::node& e : *a) {
        if (!e.is_integer()) refuse_node(&e, key, std::string("a whole number is wanted, not ") + kind_of(e));
        const int64_t v = e.as_integer()->get();
        if (v < lo || v > hi)
            refuse_node(&e, key, std::to_string(v) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
        out.push_back(v);
    }
    return out;
}

std::optional<std::vector<double>> BenchTable::numbers(std::string_view key, size_t count, double lo,
                                                        double hi) const {
    const void* n = node(key);
    if (!n) return std::nullopt;
    const toml::array* a = as_node(n)->as_array();
    if (!a || a->size() != count)
        refuse_node(n, key, "an array of " + std::to_string(count) + " numbers is wanted");
    std::vector<double> out;
    for (const toml::node& e : *a) {
        const auto v = number_of(e);
        if (!v) refuse_node(&e, key, std::string("a number is wanted, not ") + kind_of(e));
        if (!std::isfinite(*v) || *v < lo || *v > hi)
            refuse_node(&e, key, show(*v) + " is outside " + show(lo) + " to " + show(hi));
        out.push_back(*v);
    }
    return out;
}

BenchTable BenchTable::table(std::string_view key) const {
    const void* n = node(key);
    if (!n) return BenchTable(doc_, nullptr, dotted(key));
    if (!as_node(n)->is_table()) refuse_node(n, key, std::string("a table is wanted, not ") + kind_of(*as_node(n)));
    return BenchTable(doc_, as_node(n)->as_table(), dotted(key));
}

std::vector<BenchTable> BenchTable::tables(std::string_view key) const {
    std::vector<BenchTable> out;
    const void* n = node(key);
    if (!n) return out;
    const toml::array* a = as_node(n)->as_array();
    if (!a || !a->is_array_of_tables())
        refuse_node(n, key, std::string("an array of tables ([[") + dotted(key) + "]]) is wanted");
    for (size_t i = 0; i < a->size(); ++i)
        out.emplace_back(doc_, a->get(i)->as_table(), dotted(key) + "[" + std::to_string(i + 1) + "]");
    return out;
}

std::filesystem::path sim_state_dir() {
    if (auto v = plat::env_get("MOSKSIM"); v && !v->empty()) return *v;
    if (auto x = plat::env_get("XDG_DATA_HOME"); x && !x->empty()) return std::filesystem::path(*x) / "mosk/sim";
    if (auto h = plat::env_get("HOME"); h && !h->empty()) return std::filesystem::path(*h) / ".local/share/mosk/sim";
    return "mosk-sim";
}

BenchSpec read_bench_text(std::string_view text, const std::filesystem::path& file) {
    auto doc = std::make_shared<BenchDoc>();
    doc->file = file.string();
    try {
        doc->root = toml::parse(text, doc->file);
    } catch (const toml::parse_error& e) {
        throw BenchFileError(place(doc->file, e.source()) + ": " + std::string(e.description()));
    }
    BenchSpec spec;
    spec.file = file;
    spec.found = true;
    const BenchTable root(doc, &doc->root, "");
    for (auto&& [key, value] : doc->root) {
        const std::string_view name = key.str();
        const bool known = std::any_of(std::begin(kSections), std::end(kSections),
                                       [name](const Section& s) { return name == s.name; });
        if (known) continue;
        if (!value.is_table())
            throw BenchFileError(place(doc->file, key.source()) + ": " + std::string(key.str()) +
                                 ": a setting belongs in its table, such as [unit]");
        {
            std::vector<std::string_view> names;
            for (const Section& s : kSections) names.emplace_back(s.name);
            throw BenchFileError(place(doc->file, key.source()) + ": [" + std::string(key.str()) +
                                 "]: the bench file has no such table (it knows " + listed(names) + ")");
        }
    }
    for (const Section& s : kSections) s.read(root.table(s.name), spec);
    return spec;
}

BenchSpec read_bench(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / "bench.toml";
    std::string why;
    const std::optional<std::string> text = read_whole_file(file, why);
    if (!text) {
        if (!why.empty()) throw BenchFileError(why);
        // No file: the default bench, every reader filling in its defaults.
        auto doc = std::make_shared<BenchDoc>();
        doc->file = file.string();
        BenchSpec spec;
        spec.file = file;
        for (const Section& s : kSections) s.read(BenchTable(doc, nullptr, s.name), spec);
        return spec;
    }
    return read_bench_text(*text, file);
}

}  // namespace sim
