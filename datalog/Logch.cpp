// Characterization records: the dates, inventory and data file of a
// generator's correction table, as its driver reports them.
#include <array>
#include <cctype>
#include <string>

#include "datalog/datalog.h"
#include "datalog/log_observer.h"
#include "datalog/log_state.h"
#include "executive/os_err.h"

namespace {

constexpr std::array<FieldLimit, 6> kCharFields = {{
    {"HACHD", 8, "LOG ERROR-> EXCEEDED ACTUAL CHAR. DATE LENGTH"},
    {"HCHDD", 8, "LOG ERROR-> EXCEEDED CHAR. DUE DATE LENGTH"},
    {"HGCVN", 7, "LOG ERROR-> EXCEEDED G_CONFIG VERS. NO. LENGTH"},
    {"HGCPA", 127, "LOG ERROR-> EXCEEDED G_CONFIG PATH LENGTH"},
    {"HCDVN", 7, "LOG ERROR-> EXCEEDED CHAR. DATA VERS. NO. LENGTH"},
    {"HCDPA", 127, "LOG ERROR-> EXCEEDED CHAR. DATA PATH LENGTH"},
}};

int16_t log_char(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    s.remove_prefix(i);
    std::array<std::string_view, 6> fields{};
    size_t count = 0;
    for (;;) {
        const size_t semi = s.find(';');
        if (count < fields.size()) fields[count] = s.substr(0, semi);
        ++count;
        if (semi == std::string_view::npos) break;
        s.remove_prefix(semi + 1);
    }
    if (count < fields.size()) {
        post_error("LOG ERROR-> MISSING FIELD (BAD DELIMITER)");
        return -1;
    }
    if (count > fields.size()) {
        post_error("LOG ERROR-> TOO MANY FIELDS (BAD DELIMITER)");
        return -1;
    }
    bool any = false;
    for (size_t f = 0; f < fields.size(); ++f) {
        if (fields[f].size() > kCharFields[f].longest) {
            post_error(kCharFields[f].too_long);
            return -1;
        }
        any = any || !fields[f].empty();
    }
    log_data_close();
    if (!any) return 0;
    std::string text = "   CHDAT (\n";
    for (size_t f = 0; f < fields.size(); ++f)
        add_field_if(text, kFieldIndent, kCharFields[f].tag, fields[f]);
    text += kRecordClose;
    return write_record(text);
}

}  // namespace

int16_t Log_char_data(std::string_view characterization) {
    log_enter("Log_char_data", characterization);
    if (LogMode == LOG_OFF) return 0;
    return log_char(characterization);
}
