// The RX3100 as the switch matrix (class Sm): the text names relays with
// their letter, "C" close or "Z" open, each relay written on its own as
// letter, number, "X"; "R" and "RESET" open every relay ("RX").
//
//   Sm("C1,2;Z7")   writes C1X, C2X, Z7X
[[maybe_unused]] static const char rcsid[] = "$Revision: 1.1 $";

#include <cctype>
#include <string>

#include "config/config.h"
#include "drivers/drivers.h"
#include "executive/os_env.h"
#include "executive/os_misc.h"
#include "instruments/drvr_util.h"

namespace {

// Runs one sub-command; false when it is refused (posted) or a write failed.
bool run(const std::string& sub, char* letter) {
    if (sub == "RESET") return instr_write("RX") == 0;
    for (size_t i = 0; i < sub.size();) {
        const char c = sub[i];
        if (c == 'C' || c == 'Z') {
            *letter = c;
            ++i;
        } else if (c == 'R') {
            if (instr_write("RX") != 0) return false;
            ++i;
        } else if (c == 'X' || c == ' ') {
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t end = i;
            while (end < sub.size() && std::isdigit(static_cast<unsigned char>(sub[end]))) ++end;
            if (!*letter) {
                err_text("DRIVER ERROR-> RX3100 RELAY %s GIVEN WITHOUT C OR Z", sub.substr(i, end - i).c_str());
                return false;
            }
            if (instr_write(std::string(1, *letter) + sub.substr(i, end - i) + "X") != 0) return false;
            i = end;
        } else {
            err_illegal_argument("RX3100", sub.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int16_t sm_rx3100(const char* command, double*) {
    trace_driver("rx3100()");
    instr_error_flag = 0;
    std::string text = command ? command : "";
    make_upper(text);
    char letter = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of(";,", pos);
        if (end == std::string::npos) end = text.size();
        if (!run(text.substr(pos, end - pos), &letter)) return -1;
        pos = end + 1;
    }
    return instr_error_flag;
}
