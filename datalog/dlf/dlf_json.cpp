// JSON of data-log runs, and what every output shares.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "datalog/dlf/dlf_out.h"

namespace dlf {

using Json = nlohmann::ordered_json;

std::optional<double> number(const std::string& text) {
    size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return std::nullopt;
    const size_t b = text.find_last_not_of(" \t");
    const std::string t = text.substr(a, b - a + 1);
    // Only decimal numbers: no "inf", "nan" or hexadecimal forms.
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
              c == 'e' || c == 'E'))
            return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::vector<StepView> steps_of(const Test& test, const char* tag) {
    std::vector<StepView> out;
    std::string section;
    for (const Record& r : test.items) {
        if (r.tag == "SEDAT") section = r.text("ESSBL");
        else if (r.tag == tag) out.push_back({section, &r});
    }
    return out;
}

namespace {

Json text_or_null(const Record& r, const char* tag) {
    auto v = r.get(tag);
    return v ? Json(*v) : Json(nullptr);
}

// A number of the file: the number, or null; a text that is no number is
// kept beside it as "<key>_text".
void put_number(Json& j, const char* key, const Record& r, const char* tag) {
    const auto v = r.get(tag);
    const auto n = v ? number(*v) : std::nullopt;
    // Whole numbers written without a point stay whole ("3", not 3.0).
    const bool whole = n && v->find_first_of(".eE") == std::string::npos && std::fabs(*n) < 9e15;
    j[key] = !n ? Json(nullptr) : whole ? Json(static_cast<int64_t>(*n)) : Json(*n);
    if (v && !n && !v->empty()) j[std::string(key) + "_text"] = *v;
}

void put_date(Json& j, const char* key, const Record& r, const char* tag) {
    const auto v = r.get(tag);
    const auto d = v ? parse_log_date(*v) : std::nullopt;
    j[key] = d ? Json(iso_date(*d)) : Json(nullptr);
    j[std::string(key) + "_text"] = v ? Json(*v) : Json(nullptr);
}

void put_status(Json& j, const std::optional<Record>& r, const char* tag) {
    const auto v = r ? r->get(tag) : std::nullopt;
    j["status"] = v ? Json(*v) : Json(nullptr);
    const auto code = v ? status_code(*v) : std::nullopt;
    j["status_code"] = code ? Json(*code) : Json(nullptr);
    j["passed"] = code ? Json(*code == 1) : Json(nullptr);
}

Json fields_of(const Record& r) {
    Json f = Json::object();
    for (const Field& x : r.fields)
        if (!f.contains(x.tag)) f[x.tag] = x.value;
    return f;
}

Json step_json(const StepView& s) {
    const Record& r = *s.record;
    Json j;
    j["section"] = s.section.empty() ? Json(nullptr) : Json(s.section);
    j["kind"] = text_or_null(r, "PSPTY");
    j["result"] = text_or_null(r, "PRSLT");
    const auto result = r.get("PRSLT");
    j["passed"] = result ? Json(*result == "P") : Json(nullptr);
    put_number(j, "step", r, "PSTPN");
    put_number(j, "value", r, "PMSVL");
    j["unit"] = text_or_null(r, "PMSVU");
    put_number(j, "low", r, "PLWSV");
    j["low_unit"] = text_or_null(r, "PLWSU");
    put_number(j, "high", r, "PHISV");
    j["high_unit"] = text_or_null(r, "PHISU");
    j["description"] = text_or_null(r, "PSTPD");
    put_number(j, "advertised_low", r, "PLASV");
    put_number(j, "advertised_high", r, "PHASV");
    j["advertised_unit"] = text_or_null(r, "PLASU");
    j["comment"] = text_or_null(r, "PCMST");
    j["line"] = r.line;
    return j;
}

Json test_json(const Test& t) {
    Json j;
    j["name"] = text_or_null(t.header, "TTSNM");
    put_date(j, "start", t.header, "TTSDT");
    Json blocks = Json::array();
    for (const Field& f : t.header.fields)
        if (f.tag == "TTSBL") blocks.push_back(f.value);
    j["blocks"] = blocks;
    put_status(j, t.footer, "TTSES");
    j["revision"] = t.footer ? text_or_null(*t.footer, "TTSVN") : Json(nullptr);
    if (t.footer) put_date(j, "end", *t.footer, "TTEDT");
    else j["end"] = nullptr;
    Json steps = Json::array();
    for (const StepView& s : steps_of(t)) steps.push_back(step_json(s));
    j["steps"] = steps;
    Json chars = Json::array();
    for (const StepView& s : steps_of(t, "CHDAT")) {
        const Record& r = *s.record;
        Json c;
        c["section"] = s.section.empty() ? Json(nullptr) : Json(s.section);
        c["date"] = text_or_null(r, "HACHD");
        c["due"] = text_or_null(r, "HCHDD");
        c["inventory_revision"] = text_or_null(r, "HGCVN");
        c["inventory_path"] = text_or_null(r, "HGCPA");
        c["data_revision"] = text_or_null(r, "HCDVN");
        c["data_path"] = text_or_null(r, "HCDPA");
        chars.push_back(c);
    }
    j["characterization"] = chars;
    Json other = Json::array();
    for (const Record& r : t.items)
        if (r.tag != "SPDAT" && r.tag != "CHDAT" && r.tag != "SEDAT")
            other.push_back({{"tag", r.tag}, {"fields", fields_of(r)}});
    if (!other.empty()) j["other"] = other;
    j["complete"] = t.footer.has_value();
    return j;
}

Json equipment_json(const Record& r) {
    Json j;
    j["name"] = text_or_null(r, "CEQNM");
    j["model_option"] = text_or_null(r, "CMDOP");
    j["serial"] = text_or_null(r, "CSRLN");
    j["id"] = text_or_null(r, "CIDTN");
    j["type_id"] = text_or_null(r, "CIDTY");
    j["driver"] = text_or_null(r, "CIDDD");
    j["calibrated"] = text_or_null(r, "CACHD");
    j["due"] = text_or_null(r, "CCLDD");  // null: "n/a" in the inventory
    j["version"] = text_or_null(r, "CGCVN");
    j["path"] = text_or_null(r, "CGCPA");
    return j;
}

Json run_json(const Run& run, size_t index) {
    const Record& h = run.header;
    Json j;
    j["index"] = index;
    j["line"] = h.line;
    j["complete"] = run.complete;
    j["problem"] = run.problem.empty() ? Json(nullptr) : Json(run.problem);
    j["dut"] = text_or_null(h, "SINNM");
    j["serial"] = text_or_null(h, "SSRLN");
    j["sequence"] = text_or_null(h, "SSQNM");
    j["sequence_type"] = text_or_null(h, "SSPTY");
    j["sequence_revision"] = text_or_null(h, "SSQVN");
    j["test_mode"] = text_or_null(h, "SSQTM");
    j["control_file"] = {{"revision", text_or_null(h, "SCLVN")}, {"path", text_or_null(h, "SCLPA")}};
    j["inventory"] = {{"revision", text_or_null(h, "SGCVN")}, {"path", text_or_null(h, "SGCPA")}};
    j["router"] = {{"revision", text_or_null(h, "SRCVN")}, {"path", text_or_null(h, "SRCPA")}};
    Json station;
    station["name"] = text_or_null(h, "SSTSN");
    put_number(station, "number", h, "SSYMN");
    station["serial"] = text_or_null(h, "SSYSN");
    j["station"] = station;
    j["program_revision"] = text_or_null(h, "SBIVN");
    Json facility = Json::array();
    for (const char* tag : {"SCLFN", "SCLA1", "SCLA2", "SCLA3"})
        if (auto v = h.get(tag)) facility.push_back(*v);
    j["calibration_facility"] = facility;
    j["operator"] = text_or_null(h, "SUSER");
    put_date(j, "start", h, "SSSDT");
    if (run.footer) {
        put_date(j, "end", *run.footer, "SSEDT");
        put_number(j, "temperature", *run.footer, "SENTP");
        put_number(j, "humidity", *run.footer, "SENHD");
    } else {
        j["end"] = nullptr;
        j["temperature"] = nullptr;
        j["humidity"] = nullptr;
    }
    put_status(j, run.footer, "SSQES");
    Json tests = Json::array();
    for (const Test& t : run.tests) tests.push_back(test_json(t));
    j["tests"] = tests;
    Json equipment = Json::array();
    for (const Record& r : run.equipment) equipment.push_back(equipment_json(r));
    j["equipment"] = equipment;
    Json other = Json::array();
    for (const Record& r : run.other) other.push_back({{"tag", r.tag}, {"fields", fields_of(r)}});
    if (!other.empty()) j["other"] = other;
    return j;
}

}  // namespace

void write_json(std::ostream& out, const std::vector<Input>& files) {
    Json root;
    root["format"] = "dlf";
    root["version"] = 1;
    Json list = Json::array();
    for (const Input& in : files) {
        Json f;
        f["path"] = in.path;
        Json runs = Json::array();
        for (size_t i = 0; i < in.log.runs.size(); ++i) runs.push_back(run_json(in.log.runs[i], i + 1));
        f["runs"] = runs;
        f["notes"] = in.log.notes;
        list.push_back(f);
    }
    root["files"] = list;
    // Texts of the old PC may hold bytes that are not UTF-8: they are replaced.
    out << root.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

}  // namespace dlf
