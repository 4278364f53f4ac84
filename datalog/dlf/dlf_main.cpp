// dlf: turns the station's data-log files into JSON, CSV or an HTML report.
//
//   dlf B012345.DLF                 JSON on standard output
//   dlf --csv -o steps.csv *.DLF    one row per step
//   dlf --html -o report.html B012345.DLF
//
// Files made on the old PC (carriage return and line feed) read as well. A
// run that ends before its sequence footer is given as far as it goes, marked
// incomplete, and named on standard error. Exit status: 0 when every file
// was read, 1 when one could not be (or the arguments were wrong).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "datalog/dlf/dlf_out.h"

namespace {

constexpr const char* kUsage =
    "usage: dlf [--json | --csv | --html] [-o FILE] DATALOG.DLF...\n"
    "  --json   one object per run with its tests, steps and equipment (the default)\n"
    "  --csv    one row per step (RFC 4180)\n"
    "  --html   a report with a plot of every test's steps against their limits\n"
    "  -o FILE  write to FILE instead of standard output\n";

}  // namespace

int main(int argc, char** argv) {
    enum { Json, Csv, Html } format = Json;
    std::string out_path;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--json") format = Json;
        else if (a == "--csv") format = Csv;
        else if (a == "--html") format = Html;
        else if (a == "-o" && i + 1 < argc) out_path = argv[++i];
        else if (a == "-h" || a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::cerr << "dlf: unknown option " << a << "\n" << kUsage;
            return 1;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) {
        std::cerr << kUsage;
        return 1;
    }

    int status = 0;
    std::vector<dlf::Input> inputs;
    for (const std::string& path : paths) {
        std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
        if (!f) {
            std::cerr << "dlf: " << path << ": " << std::strerror(errno) << "\n";
            status = 1;
            continue;
        }
        dlf::LineReader reader(f);
        dlf::Input in{path, dlf::read_log(reader)};
        if (f != stdin) std::fclose(f);
        if (in.log.read_error) {
            std::cerr << "dlf: " << path << ": read error; what was read is given\n";
            status = 1;
        }
        for (size_t r = 0; r < in.log.runs.size(); ++r) {
            const dlf::Run& run = in.log.runs[r];
            if (!run.complete)
                std::cerr << "dlf: " << path << ": " << run.name(r + 1)
                          << " could not be read to its end: " << run.problem << "\n";
        }
        inputs.push_back(std::move(in));
    }

    std::ofstream file;
    if (!out_path.empty()) {
        file.open(out_path, std::ios::binary);
        if (!file) {
            std::cerr << "dlf: " << out_path << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }
    std::ostream& out = out_path.empty() ? std::cout : file;
    switch (format) {
    case Json: dlf::write_json(out, inputs); break;
    case Csv: dlf::write_csv(out, inputs); break;
    case Html: dlf::write_html(out, inputs); break;
    }
    out.flush();
    if (!out) {
        std::cerr << "dlf: cannot write the output\n";
        return 1;
    }
    return status;
}
