#include "testlib/get_sn.h"

#include <cctype>
#include <cstring>

#include "console/console.h"
#include "console/menu.h"
#include "executive/globals.h"
#include "executive/os_misc.h"
#include "testlib/tmode.h"

std::string serial_number_fault(std::string_view entry) {
    if (entry.empty() || entry.size() > 8) return "SERIAL NUMBER MUST BE 1-8 CHARACTERS";
    // Besides blanks, control characters and ".", nothing a DOS file name
    // cannot hold: the number becomes the name of the unit's data-log file.
    static const char kRefused[] = " .\"/\\[]:|<>+=;,*?";
    for (char c : entry) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::strchr(kRefused, c)) return "INVALID CHARACTER IN SERIAL NUMBER";
    }
    return "";
}

bool serial_number_standard(std::string_view e) {
    if (e.size() != 7 || (e[0] != 'B' && e[0] != 'H' && e[0] != 'J') || e[1] != '0') return false;
    for (size_t k = 2; k < 7; ++k)
        if (!std::isdigit(static_cast<unsigned char>(e[k]))) return false;
    return true;
}

int16_t get_sn() {
    if (g_tmode.manual_gen) {
        g_run.dut_serial = "NA";
        return 0;
    }
    std::string entry = ask_string("Enter DUT Serial Number");
    for (;;) {
        make_upper(entry);
        show_title("Current Serial Number is " + entry, "Is this correct?");
        const int16_t choice = select_item(Items{"Yes", "No"}, 0);
        clear_title();
        if (choice != 0) {
            entry = ask_string("Enter correct Serial Number");
            continue;
        }
        const std::string fault = serial_number_fault(entry);
        if (fault.empty()) break;
        beep();
        show_warning(fault);
    }
    if (!serial_number_standard(entry) && (g_run.sequence_name.find("CAL") != std::string::npos ||
                                           g_run.sequence_name.find("PV") != std::string::npos)) {
        beep();
        show_warning("NON-STANDARD SERIAL NUMBER HAS BEEN ENTERED -> " + entry);
    }
    g_run.dut_serial = entry;
    return 0;
}
