// Equipment records: one CEDAT for every inventory entry the run used, and
// the mark that drivers set on special equipment (power sensors) they use.
#include <string>

#include "config/config.h"
#include "console/console.h"
#include "datalog/datalog.h"
#include "datalog/log_observer.h"
#include "datalog/log_state.h"
#include "executive/os_err.h"

namespace {

struct EquipField {
    const char* tag;
    std::optional<std::string> InstrEntry::*field;
    size_t longest;
};
// In record order; IPATH has its own message.
const EquipField kEquipFields[] = {
    {"CEQNM", &InstrEntry::name, 11},         {"CMDOP", &InstrEntry::model_option, 22},
    {"CSRLN", &InstrEntry::serial_number, 20}, {"CIDTN", &InstrEntry::id_number, 20},
    {"CIDTY", &InstrEntry::type_id, 10},       {"CIDDD", &InstrEntry::driver, 10},
    {"CACHD", &InstrEntry::cal_date, 8},       {"CCLDD", &InstrEntry::due_date, 8},
    {"CGCVN", &InstrEntry::version, 7},        {"CGCPA", &InstrEntry::path, 127},
};

bool no_due_date(const std::string& due) { return due == "n/a" || due == "N/A"; }

}  // namespace

// Every value of an entry is checked before its record is written: a value
// longer than its field would be a false record (a due date cut to eight
// characters is another date), so that entry's record is not written and the
// operation fails, which leaves the run without its sequence footer. The
// operator is told which entry of g_config to mend.
int16_t log_cal_equipment() {
    for (const InstrEntry* e = inventory(); e; e = e->next) {
        if (!e->used) continue;
        std::string text = "   CEDAT (\n";
        for (const EquipField& f : kEquipFields) {
            const std::string v = InstrEntry::text(e->*f.field);
            if (f.field == &InstrEntry::due_date && no_due_date(v)) continue;
            if (v.size() > f.longest) {
                const char* message = f.field == &InstrEntry::path
                                          ? "LOG ERROR-> CAL. EQUIP. PATH IS TOO LONG "
                                          : "LOG ERROR-> CAL. EQUIP. STRING TOO LOG ";
                beep();
                show_warning(Lines{message, "G_CONFIG ENTRY " + std::string(InstrEntry::text(e->name)) + " " +
                                                std::to_string(e->unit) + ": " + f.tag +
                                                " LONGER THAN " + std::to_string(f.longest) +
                                                " CHARACTERS"});
                post_error(message);
                return -1;
            }
            add_field_if(text, kFieldIndent, f.tag, v);
        }
        text += kRecordClose;
        if (write_record(text) != 0) return -1;
    }
    return 0;
}

int16_t Log_equipment(std::string_view name, int unit) {
    log_enter("Log_equipment", std::string(name) + " " + std::to_string(unit));
    if (LogMode == LOG_OFF) return 0;
    for (InstrEntry* e = inventory(); e; e = e->next) {
        const std::string& entry_name = InstrEntry::text(e->name);
        if (entry_name.compare(0, name.size(), name) == 0 && e->unit == unit) {
            e->used = 1;
            return 0;
        }
    }
    post_error("LOG ERROR-> INSTRUMENT " + std::string(name) + " NOT FOUND IN G_CONFIG FILE");
    return -1;
}
