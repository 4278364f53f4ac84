// What dlf makes of data-log files: JSON (one object per run with its tests,
// steps and equipment), CSV (one row per step, RFC 4180) and an HTML report
// with a plot of every test's steps against their limits.
//
//   std::vector<dlf::Input> in = {{"B012345.DLF", dlf::read_log(reader)}};
//   dlf::write_json(std::cout, in);
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "datalog/dlf/dlf_read.h"

namespace dlf {

struct Input {
    std::string path;
    LogFile log;
};

void write_json(std::ostream& out, const std::vector<Input>& files);
void write_csv(std::ostream& out, const std::vector<Input>& files);
void write_html(std::ostream& out, const std::vector<Input>& files);

// A value of the file as a number: the whole text (blanks around it
// allowed) read as a finite decimal number, or nothing.
std::optional<double> number(const std::string& text);

// One step of a test as the outputs show it.
struct StepView {
    std::string section;  // the section it was logged in
    const Record* record;
};
// The steps (SPDAT) and characterizations (CHDAT) of a test, each with its section.
std::vector<StepView> steps_of(const Test& test, const char* tag = "SPDAT");

}  // namespace dlf
