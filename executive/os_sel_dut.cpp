// State 0, choosing the device type, and the count of device types that
// start-up takes from the dutlist file (or the built-in table).
#include "executive/os_sel_dut.h"

#include <cstdio>
#include <memory>

#include "console/console.h"
#include "console/menu.h"
#include "control/cntl_interface.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "executive/os_fileio.h"
#include "executive/os_sel_proc.h"
#include "executive/states.h"
#include "help/help.h"

std::vector<DeviceRecord> DutList = {DeviceRecord{}};

namespace {
int16_t g_count = 0;
bool g_from_file = false;
bool g_menu_built = false;
Lines g_menu;                              // DUT names for the device menu
std::unique_ptr<DeviceRecord> g_file_dut;  // the device record made from the file
DeviceRecord* g_current = nullptr;
bool g_repeat_device = false;
bool g_repeat_sequence = false;

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads one whole line (without its line end); false at the end of the file.
bool read_line(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    return any;
}
}  // namespace

std::string dutlist_name(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && is_space(line[i])) ++i;
    if (i == line.size() || line[i] == '#') return {};
    size_t end = i;
    while (end < line.size() && !is_space(line[end])) ++end;
    return std::string(line.substr(i, end - i));
}

int count_duts() {
    g_count = 0;
    std::FILE* f = find_file("dutlist", "r");
    if (f) {
        g_from_file = true;
        std::string line;
        while (read_line(f, line))
            if (!dutlist_name(line).empty()) ++g_count;
        std::fclose(f);
    } else {
        clear_error();
        g_from_file = false;
        while (g_count < static_cast<int16_t>(DutList.size()) && !DutList[g_count].name.empty())
            ++g_count;
    }
    return g_count;
}

int16_t dut_count() { return g_count; }
bool duts_from_file() { return g_from_file; }
DeviceRecord* current_device() { return g_current; }
void set_repeat_flags() { g_repeat_device = g_repeat_sequence = true; }
bool repeat_device_flag() { return g_repeat_device; }
bool repeat_sequence_flag() { return g_repeat_sequence; }
void clear_repeat_sequence_flag() { g_repeat_sequence = false; }
void clear_repeat_flags() { g_repeat_device = g_repeat_sequence = false; }

void reset_device_selection() {
    g_count = 0;
    g_from_file = false;
    g_menu_built = false;
    g_menu.clear();
    g_file_dut.reset();
    g_current = nullptr;
    clear_repeat_flags();
    reset_sequence_selection();
}

namespace {
int build_menu() {
    g_menu.clear();
    if (!g_from_file) {
        for (int16_t i = 0; i < g_count; ++i) g_menu.push_back(DutList[i].name);
        g_menu_built = true;
        return 0;
    }
    std::FILE* f = find_file("dutlist", "r");
    if (!f) return -1;
    std::string line;
    while (static_cast<int16_t>(g_menu.size()) < g_count && read_line(f, line)) {
        size_t i = 0;
        while (i < line.size() && is_space(line[i])) ++i;
        if (i == line.size() || line[i] == '#') continue;
        std::string name = dutlist_name(line);
        if (name.empty()) {
            post_error("MOSK ERROR-> MISSING INSTRUMENTNAME IN DUTLIST FILE (" + line + ")");
            g_menu.clear();
            std::fclose(f);
            return -1;
        }
        g_menu.push_back(name);
    }
    std::fclose(f);
    // The file may have lost lines since start-up; offer what it still holds.
    g_count = static_cast<int16_t>(g_menu.size());
    g_menu_built = true;
    return 0;
}

void use_topic(const char* topic) {
    g_help_topic = topic;
    if (set_help_topic(g_help_topic) != 0) system_error();
}

void restore_topic() {
    if (set_help_topic(g_help_topic) != 0) system_error();
}
}  // namespace

int select_dut() {
    if (g_repeat_device) {
        g_repeat_device = false;
        return 0;
    }
    use_topic("Selecting DUT type");

    set_head_field(2, "");
    set_head_field(7, "");
    set_head_field(1, "");
    set_head_field(5, "");
    set_head_field(6, "");
    clear_head_field(3);
    g_run.sequence_name.clear();
    g_run.sequence_display.clear();
    g_run.dut_serial.clear();

    if (!g_menu_built && build_menu() != 0) return -1;
    if (g_count <= 0) {
        post_error("MOSK ERROR-> NO DUTS EITHER IN dutlist FILE OR IN DutList STRUCTURE");
        return -1;
    }

    int16_t choice = 0;
    if (g_count >= 2) {
        show_title("PLEASE SELECT DEVICE UNDER TEST (DUT)");
        choice = select_item(g_menu, 0);
        clear_title();
    }

    if (g_from_file) {
        g_file_dut = std::make_unique<DeviceRecord>();
        g_file_dut->name = g_menu[choice];
        g_current = g_file_dut.get();
        reset_sequence_selection();
    } else {
        g_current = &DutList[choice];
    }

    set_head_field(1, g_current->name);

    if (g_current->name != g_run.dut_name) {
        g_run.dut_name = g_current->name;
        if (load_topic_index(g_run.dut_name) != 0) system_error();
        init_cntlfile();
        cntl_duts_from_file(g_from_file);
        if (open_cntlfile() != 0) {
            // A device whose control file failed is not left half chosen.
            g_run.dut_name.clear();
            return -1;
        }
    } else if (cntl_refresh() != 0) {
        // The same device again, its control file edited since: indexed
        // anew, and not left half chosen when the edit broke it.
        g_run.dut_name.clear();
        return -1;
    }
    restore_topic();
    return 0;
}
