#include "sim/vdx540/parser.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace sim {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string upper_of(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = upper(c);
    return u;
}

// Event texts hold no double quote (the station's reply parser ends the text
// at the next one).
std::string printable(std::string_view s) {
    std::string o;
    for (char c : s) o += (c == '"') ? '\'' : (static_cast<unsigned char>(c) < 32 ? ' ' : c);
    if (o.size() > 60) o = o.substr(0, 57) + "...";
    return o;
}

// NRf: an optional sign, digits with an optional point (or a point and
// digits), an optional exponent.
bool is_number(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t e = 0;
        while (i < s.size() && digit(s[i])) ++i, ++e;
        if (e == 0) return false;
    }
    return i == s.size();
}

bool is_word(std::string_view s) {
    if (s.empty() || !alpha(s[0])) return false;
    for (char c : s) {
        if (!alpha(c) && !digit(c) && c != '_') return false;
    }
    return true;
}

// Finds the child that `word` names; nullptr when none does.
const HeaderNode* find_child(const HeaderNode& parent, std::string_view word, int& suffix) {
    size_t d = word.size();
    while (d > 0 && digit(word[d - 1])) --d;
    const std::string_view letters = word.substr(0, d);
    const std::string_view number = word.substr(d);
    const HeaderNode* exact = nullptr;
    const HeaderNode* abbreviated = nullptr;
    int exact_suffix = 0;
    int abbreviated_suffix = 0;
    for (const HeaderNode& n : parent.children) {
        std::string_view w = word;
        int s = 0;
        if (n.suffix_max > 0) {
            w = letters;
            if (number.empty()) {
                if (n.suffix_needed) continue;
                s = 1;
            } else {
                if (number.size() > 2) continue;
                s = std::atoi(std::string(number).c_str());
                if (s < 1 || s > n.suffix_max) continue;
            }
        }
        if (!mnemonic_matches(w, n.name, n.short_len)) continue;
        if (w.size() == std::string_view(n.name).size()) {
            if (!exact) exact = &n, exact_suffix = s;
        } else if (!abbreviated) {
            abbreviated = &n, abbreviated_suffix = s;
        }
    }
    if (exact) {
        suffix = exact_suffix;
        return exact;
    }
    suffix = abbreviated_suffix;
    return abbreviated;
}

// Splits `s` at `sep` outside double or single quotes.
std::vector<std::string_view> split_outside_quotes(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    char quote = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;  // a doubled quote closes and opens again
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == sep) {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(s.substr(start));
    return out;
}

}  // namespace

bool mnemonic_matches(std::string_view word, std::string_view name, int short_len) {
    if (word.size() < static_cast<size_t>(short_len) || word.size() > name.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (upper(word[i]) != name[i]) return false;
    }
    return true;
}

std::vector<std::string_view> split_commands(std::string_view message) {
    return split_outside_quotes(message, ';');
}

std::vector<std::string_view> split_messages(std::string_view text) {
    std::vector<std::string_view> out = split_outside_quotes(text, '\n');
    for (std::string_view& m : out) {
        if (!m.empty() && m.back() == '\r') m.remove_suffix(1);
    }
    return out;
}

void Call::refuse(int code, const std::string& why) const {
    throw CommandError{code, why + " - " + printable(header)};
}

void Call::want_args(size_t lo, size_t hi) const {
    if (args.size() < lo) refuse(err::kMissingParam, "Missing parameter");
    if (args.size() > hi) refuse(err::kParamNotAllowed, "Parameter not allowed");
}

double Call::number(size_t i) const {
    if (i >= args.size()) refuse(err::kMissingParam, "Missing parameter");
    if (args[i].kind != Arg::Number) refuse(err::kDataType, "Data type error; a number is wanted");
    return args[i].value;
}

double Call::number(size_t i, double lo, double hi) const {
    const double v = number(i);
    if (!(v >= lo && v <= hi)) refuse(err::kOutOfRange, "Data out of range");
    return v;
}

int64_t Call::integer(size_t i, int64_t lo, int64_t hi) const {
    const double v = number(i);
    if (!(v >= static_cast<double>(lo) - 0.5 && v < static_cast<double>(hi) + 0.5))
        refuse(err::kOutOfRange, "Data out of range");
    return static_cast<int64_t>(std::llround(v));
}

size_t Call::word(size_t i, std::initializer_list<std::pair<const char*, int>> words) const {
    if (i >= args.size()) refuse(err::kMissingParam, "Missing parameter");
    if (args[i].kind != Arg::Word) refuse(err::kDataType, "Data type error; a word is wanted");
    size_t k = 0;
    for (const auto& [name, short_len] : words) {
        if (mnemonic_matches(args[i].text, name, short_len)) return k;
        ++k;
    }
    refuse(err::kIllegalValue, "Illegal parameter value " + args[i].text);
}

bool Call::on_off(size_t i) const {
    if (i < args.size() && args[i].kind == Arg::Number) return args[i].value != 0;
    return word(i, {{"OFF", 3}, {"ON", 2}}) == 1;
}

const std::string& Call::text(size_t i) const {
    if (i >= args.size()) refuse(err::kMissingParam, "Missing parameter");
    if (args[i].kind != Arg::String) refuse(err::kDataType, "Data type error; a quoted string is wanted");
    return args[i].text;
}

MessageParser::MessageParser(const HeaderNode& root, std::string_view message)
    : root_(root), parts_(split_commands(message)) {}

bool MessageParser::next(Call& call) {
    while (at_ < parts_.size()) {
        const std::string_view text = trim(parts_[at_++]);
        if (text.empty()) continue;
        call = parse(text);
        return true;
    }
    return false;
}

Call MessageParser::parse(std::string_view text) {
    Call c;
    size_t i = 0;
    while (i < text.size() && !blank(text[i])) ++i;
    c.header = std::string(text.substr(0, i));
    const std::string_view rest = trim(text.substr(i));
    std::string_view h = c.header;

    if (!h.empty() && h.back() == '?') {
        c.query = true;
        h.remove_suffix(1);
    }
    const bool common = !h.empty() && h[0] == '*';
    const bool rooted = !common && !h.empty() && h[0] == ':';
    if (rooted) h.remove_prefix(1);

    std::vector<std::string_view> words;
    if (common) {
        if (h.size() < 2 || !is_word(h.substr(1))) c.refuse(err::kUndefinedHeader, "Undefined header");
        words.push_back(h);
    } else {
        words = split_outside_quotes(h, ':');
        for (std::string_view w : words) {
            if (!is_word(w)) c.refuse(err::kUndefinedHeader, "Undefined header");
        }
    }

    // Resolve: common commands and rooted headers from the root, others from
    // the current level.
    std::vector<const HeaderNode*> nodes;
    std::vector<int> suffixes;
    if (!common && !rooted) {
        nodes = level_;
        suffixes = level_suffixes_;
    }
    const HeaderNode* at = nodes.empty() ? &root_ : nodes.back();
    for (std::string_view w : words) {
        int s = 0;
        const HeaderNode* n = find_child(*at, w, s);
        if (!n) c.refuse(err::kUndefinedHeader, "Undefined header");
        nodes.push_back(n);
        suffixes.push_back(s);
        at = n;
    }
    if ((c.query ? at->query : at->set) == nullptr) c.refuse(err::kUndefinedHeader, "Undefined header");

    c.node = at;
    for (size_t k = 0; k < nodes.size(); ++k) {
        c.path += ':';
        c.path += nodes[k]->name;
        if (nodes[k]->suffix_max > 0) {
            c.path += std::to_string(suffixes[k]);
            c.suffixes.push_back(suffixes[k]);
        }
    }
    if (common) c.path.erase(0, 1);

    // Arguments.
    if (!rest.empty()) {
        for (std::string_view a : split_outside_quotes(rest, ',')) {
            a = trim(a);
            if (a.empty()) c.refuse(err::kSyntax, "Syntax error; an argument is missing");
            Arg arg{Arg::Word, {}, 0};
            if (a[0] == '"' || a[0] == '\'') {
                const char q = a[0];
                size_t k = 1;
                bool closed = false;
                while (k < a.size()) {
                    if (a[k] == q) {
                        if (k + 1 < a.size() && a[k + 1] == q) {
                            arg.text += q;
                            k += 2;
                            continue;
                        }
                        closed = true;
                        ++k;
                        break;
                    }
                    arg.text += a[k++];
                }
                if (!closed || k != a.size()) c.refuse(err::kSyntax, "Syntax error in a string");
                arg.kind = Arg::String;
            } else if (is_number(a)) {
                arg.kind = Arg::Number;
                arg.text = std::string(a);
                arg.value = std::strtod(arg.text.c_str(), nullptr);
                if (!std::isfinite(arg.value)) c.refuse(err::kNumericData, "Numeric data error");
            } else if (is_word(a)) {
                arg.text = upper_of(a);
            } else {
                c.refuse(err::kSyntax, at->secret ? std::string("Syntax error; invalid character in the argument")
                                                  : "Syntax error; invalid character in " + std::string(a));
            }
            c.args.push_back(std::move(arg));
        }
    }

    // The next relative header starts at this one's parent.
    if (!common) {
        nodes.pop_back();
        suffixes.pop_back();
        level_ = std::move(nodes);
        level_suffixes_ = std::move(suffixes);
    }
    return c;
}

}  // namespace sim
