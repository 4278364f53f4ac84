// Fuzz target of the data-log reader: any bytes as a data-log file, read as
// dlf reads it (runs, JSON, CSV, HTML) and as the report generator reads it
// (the run search, then each record's formatter).
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "datalog/dlf/dlf_out.h"
#include "datalog/report.h"
#include "executive/os_err.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* f = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    {
        dlf::LineReader in(f);
        std::vector<dlf::Input> inputs = {{"fuzz.DLF", dlf::read_log(in)}};
        std::ostringstream out;
        dlf::write_json(out, inputs);
        dlf::write_csv(out, inputs);
        dlf::write_html(out, inputs);
    }
    std::rewind(f);
    {
        dlf::LineReader in(f);
        findlastseq(in, "");
        in.seek(0);
        std::string_view line;
        std::string text;
        bool passed = false;
        while (in.next(line)) {
            const dlf::DlfLine l = dlf::parse_dlf_line(line);
            if (!l.opens) continue;
            if (l.tag == "SQHDR") formatseqhdr(in, text);
            else if (l.tag == "SQFTR") formatseqftr(in, text);
            else if (l.tag == "TSHDR") formattesthdr(in, text, &passed);
            else if (l.tag == "TSFTR") formattestftr(in, text);
            else if (l.tag == "SEDAT") formatsec(in, text);
            else if (l.tag == "SPDAT") formatstep(in, text, &passed);
            format_dlf_date(l.value);
        }
    }
    std::fclose(f);
    clear_error();
    return 0;
}
