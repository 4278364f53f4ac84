// Program codes as the older bus instruments take them (HP generators and
// meters, the Fluke 6060 family): a code's letters, an optional number and
// the number's unit letters, one code after another with or without
// commas and blanks between them:
//
//   "AP-120DB,FR1MZ,RO0"  ->  {AP, -120, DB} {FR, 1, MZ} {RO, 0, ""}
//   "FU1FR1000HZAM1VO"     ->  {FU, 1} {FR, 1000, HZ} {AM, 1, VO}
//
// Letters are taken up to the first digit, sign or point; a code without a
// number ends at the next code's letters only when the caller's list of
// code names says where ("APOF" is AP followed by OF).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct ProgramCode {
    std::string name;             // upper case
    std::optional<double> value;  // the number, when one follows
    std::string unit;             // the letters after the number
};

// Splits `text`; `names` are the model's code names, longest first where
// one begins another. False when a part is no code of `names` or its number
// is malformed.
bool split_program_codes(std::string_view text, const std::vector<std::string>& names,
                         std::vector<ProgramCode>& out);

// A unit's multiplier from a table of (unit, factor); nullopt when the unit
// is not in it. An empty unit is found as "".
std::optional<double> unit_factor(const std::string& unit,
                                  const std::vector<std::pair<std::string, double>>& units);

}  // namespace sim
