// State 3, choosing the tests of the run, and the test list itself.
#include "executive/os_sel_list.h"

#include <cstdio>
#include <new>
#include <string>

#include "console/console.h"
#include "console/menu.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_sel_mode.h"
#include "executive/os_sel_proc.h"
#include "executive/states.h"
#include "help/help.h"

int16_t g_remaining_passes = 0;

namespace {
std::vector<int16_t> g_list;
size_t g_current = 0;  // index into g_list; g_list.size() means no current node

int16_t read_number(std::string_view text, size_t& i) {
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        if (value > 32767) value = 32767;
        ++i;
    }
    return static_cast<int16_t>(value);
}
}  // namespace

std::optional<std::vector<int16_t>> make_test_list(std::string_view text, int16_t ntests) try {
    std::vector<int16_t> list;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ',') {
            ++i;
            continue;
        }
        int16_t first = read_number(text, i);
        if (i < text.size() && text[i] == '-') {
            ++i;
            int16_t last = read_number(text, i);
            if (last == 0) last = ntests;
            int step = first <= last ? 1 : -1;
            for (int n = first;; n += step) {
                list.push_back(static_cast<int16_t>(n));
                if (n == last) break;
            }
        } else {
            list.push_back(first);
        }
        // Anything else in an item ends it; the text was checked by the list entry.
        while (i < text.size() && text[i] != ',') ++i;
    }
    return list;
} catch (const std::bad_alloc&) {
    return std::nullopt;
}

const std::vector<int16_t>& test_list() { return g_list; }
bool test_list_running() { return g_current < g_list.size(); }
int16_t current_test_number() { return test_list_running() ? g_list[g_current] : 0; }
void advance_test_list() {
    if (g_current < g_list.size()) ++g_current;
}
void rewind_test_list() { g_current = 0; }
void drop_test_list() { g_current = g_list.size(); }

namespace {
int16_t g_partial_first = 1;  // first test chosen last time for a partial run
}

void reset_test_list_state() {
    g_partial_first = 1;
    g_list.clear();
    g_current = 0;
    g_remaining_passes = 0;
}

int select_tests(bool* done) {
    *done = false;
    SequenceRecord* seq = current_sequence();
    if (!seq) {
        post_error("MOSK ERROR-> NO SEQUENCE SELECTED");
        return -1;
    }
    int16_t n = seq->ntests;
    char buf[32];
    std::string text;
    Lines names;
    for (int16_t i = 0; i < n; ++i) names.push_back(seq->tests[i].name);

    switch (TestMode) {
    case TESTMODE_PARTIAL: {
        if (set_help_topic("Start Partial Seq.") != 0) system_error();
        show_title("SELECT FIRST TEST IN SEQUENCE");
        int16_t def = g_partial_first >= 1 && g_partial_first <= n ? g_partial_first - 1 : 0;
        int16_t choice = static_cast<int16_t>(select_item(names, def) + 1);
        clear_title();
        g_partial_first = choice;
        if (choice == n)
            std::snprintf(buf, sizeof buf, "%d", choice);
        else
            std::snprintf(buf, sizeof buf, "%d-%d", choice, n);
        text = buf;
        set_head_field(6, text);
        break;
    }
    case TESTMODE_SELECT: {
        if (set_help_topic("Select Test List") != 0) system_error();
        show_title("SPECIFY TEST(S) TO BE RUN");
        std::optional<std::string> list = select_list(names);
        clear_title();
        if (!list) {
            *done = true;
            return 0;
        }
        text = *list;
        set_head_field(6, text);
        break;
    }
    default:
        std::snprintf(buf, sizeof buf, "1-%d", n);
        text = buf;
        set_head_field(6, "FULL SEQUENCE");
        break;
    }

    auto list = make_test_list(text, n);
    if (!list) {
        post_error("MOSK ERROR-> OUT OF MEMORY");
        return -1;
    }
    g_list = std::move(*list);
    g_current = 0;
    g_remaining_passes = g_loop_spec.count;
    if (set_help_topic(g_help_topic) != 0) system_error();
    return 0;
}
