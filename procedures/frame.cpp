#include "procedures/frame.h"

#include <cstring>

#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "executive/os_err.h"
#include "help/help.h"
#include "testlib/dut_helpers.h"

namespace {

int16_t begin(ProcFrame& f, std::string_view revision, int16_t vd, int16_t ld, int16_t cmp) {
    if (data_header(revision) != 0) return -1;
    if (CntlBegin(g_test_name) != 0) return -1;
    f.r = result_reset();
    f.r->step = &f.step;
    f.r->value_digits = vd;
    f.r->limit_digits = ld;
    f.r->cmp_def = cmp;
    // The routing the manual generators were left in is not known to a new test.
    channel_path_reset();
    std::string topic;
    if (cntl_string("HELPTOPIC", SCOPE_TEST, &topic) != 0) return -1;
    if (topic != "NONE" && set_help_topic(topic) != 0) return -1;
    return 0;
}

}  // namespace

int16_t cntl_number(std::string_view name, int16_t scope, double* value) {
    VariableRecord v;
    if (CntlVar(name, &v, scope) != 0) return -1;
    *value = v.value;
    return 0;
}

int16_t cntl_string(std::string_view name, int16_t scope, std::string* text) {
    const char* t = nullptr;
    if (CntlText(name, &t, scope) != 0) return -1;
    text->assign(t ? t : "");
    return 0;
}

int16_t frame_begin_no_sections(ProcFrame& f, std::string_view revision, int16_t vd, int16_t ld, int16_t cmp) {
    return begin(f, revision, vd, ld, cmp);
}

int16_t frame_begin(ProcFrame& f, std::string_view revision, int16_t vd, int16_t ld, int16_t cmp) {
    if (begin(f, revision, vd, ld, cmp) != 0) return -1;
    return read_sections(f);
}

int16_t read_sections(ProcFrame& f) {
    TextList names = nullptr;
    const int16_t n = CntlMText("SECTIONS", &names, SCOPE_TEST);
    if (n < 0) return -1;
    f.sections.clear();
    // An empty name is no section: SECTIONS ( "" ) runs none.
    for (int16_t k = 0; k < n && names[k]; ++k)
        if (names[k][0]) f.sections.emplace_back(names[k]);
    return 0;
}

int16_t walk_steps(ProcFrame& f, int channel, int16_t step_offset, bool check_enabled, const StepMeasure& measure,
                   const StepJudged& judged) {
    for (;;) {
        const char* name = f.step.step_name ? f.step.step_name : "";
        f.file_step = f.step.step_number;
        if (channel > 0) {
            if (f.step.step_number >= 0)
                f.step.step_number = static_cast<int16_t>(f.step.step_number + (channel - 1) * step_offset);
            f.r->description = "CH" + std::to_string(channel) + " " + name;
        } else {
            f.r->description = name;
        }
        bool measured = true;
        if (check_enabled) measured = step_enabled(f.r) == 1;
        else step_show(f.r, f.r->description);
        if (measured && measure() != 0) return -1;
        // step_done empties the description and loads the next step.
        const bool judging = f.step.step_number >= 0;
        const std::string description = judged && judging ? f.r->description : std::string();
        const int16_t more = step_done(f.r);
        if (more < 0) return -1;
        if (judged && judging) judged(description, f.r->pf);
        if (more == 0) return 0;
    }
}

int16_t run_section(ProcFrame& f, std::string_view section, bool check_enabled, const StepMeasure& measure,
                    const StepJudged& judged) {
    if (!CntlFirstStep(section, &f.step)) return -1;
    return walk_steps(f, 0, 0, check_enabled, measure, judged);
}

int16_t run_channel_section(ProcFrame& f, std::string_view section, int16_t step_offset, bool check_enabled,
                            const ChannelStep& begin_channel, const ChannelStep& measure,
                            const std::function<int16_t()>& begin_section) {
    if (!CntlFirstStep(section, &f.step)) return -1;
    if (begin_section && begin_section() != 0) return -1;
    int16_t channels[4] = {};
    int16_t count = 0;
    if (getchan(channels, &count, SCOPE_SECTION) != 0) return -1;
    for (int16_t k = 0; k < count; ++k) {
        const int ch = channels[k];
        if (k > 0 && !CntlFirstStep(section, &f.step)) return -1;
        if (begin_channel && begin_channel(ch) != 0) return -1;
        if (walk_steps(f, ch, step_offset, check_enabled, [&] { return measure(ch); }) != 0) return -1;
    }
    return 0;
}

int16_t frame_end(ProcFrame& f) { return test_end(f.r); }
