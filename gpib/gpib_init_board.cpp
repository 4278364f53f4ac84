// Board initialisation with the presence test.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <cstring>

#include "executive/os_err.h"
#include "gpib/gpib.h"
#include "gpib/gpib_internal.h"

namespace gpib {

namespace {

bool separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A whole number of 16 bits; false for anything else (no wrapping).
bool number16(const std::string& t, int* out) {
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < -32768 || v > 32767) return false;
    *out = static_cast<int>(v);
    return true;
}

// The four tokens of a board variable: type, DMA channel, interrupt level,
// switch setting. Missing tokens keep the defaults ("PC2A", 1, 7, 0). A
// setting no board can have is refused with a message naming the variable
// and the field: "" when the setting holds.
std::string read_board_variable(BoardSlot& s, const char* name, const std::optional<std::string>& value) {
    std::string tok[4] = {"PC2A", "1", "7", "0"};
    if (value) {
        const std::string& v = *value;
        size_t i = 0;
        for (int n = 0; n < 4 && i < v.size();) {
            while (i < v.size() && separator(v[i])) ++i;
            const size_t start = i;
            while (i < v.size() && !separator(v[i])) ++i;
            if (i > start) tok[n++] = v.substr(start, i - start);
        }
    }
    auto refuse = [&](const char* field, const std::string& t, const char* why) {
        return std::string("MOSK ERROR-> ") + name + " " + field + " <" + t.substr(0, 20) + "> " + why;
    };
    const size_t n = tok[0].size() < 4 ? tok[0].size() : 4;
    const std::string type = tok[0].substr(0, n);
    if (type != "PC2" && type != "PC2A") return refuse("BOARD TYPE", tok[0], "IS NOT PC2 OR PC2A");
    int dma = 0, irq = 0, sw = 0;
    if (!number16(tok[1], &dma)) return refuse("DMA CHANNEL", tok[1], "IS OUT OF RANGE");
    if (!number16(tok[2], &irq)) return refuse("INTERRUPT LEVEL", tok[2], "IS OUT OF RANGE");
    // The switch setting must put all eight registers in the I/O space.
    const int max_switch = type == "PC2A" ? 7 : 8191;
    if (!number16(tok[3], &sw) || sw < 0 || sw > max_switch)
        return refuse("SWITCH SETTING", tok[3], "IS OUT OF RANGE");

    std::memcpy(s.type, type.data(), n);
    s.type[n] = '\0';
    if (dma < 0 || dma > 3) dma = 0;  // no such 8237 channel: programmed I/O
    s.dma = static_cast<int16_t>(dma);
    s.irq = static_cast<int16_t>(irq);
    s.switch_setting = static_cast<int16_t>(sw);
    return {};
}

}  // namespace

int16_t gpib_init_board(int board, int power_on) {
    BoardSlot& s = g_board[board];
    const char name[] = {'G', 'P', 'I', 'B', static_cast<char>('0' + board), '\0'};
    const std::string refused = read_board_variable(s, name, gpib_getenv(name));
    s.refused = !refused.empty();
    if (s.refused) {
        // Treated as a missing board whose ports are unknown: none is touched.
        if (power_on) post_error(refused);
        s.status = GPIB_ERROR | GPIB_NO_BOARD;
        s.dma = -1;
        return static_cast<int16_t>(s.status);
    }

    const bool pc2a = std::strcmp(s.type, "PC2A") == 0;
    for (int k = 0; k < 8; ++k) {
        s.port[k] = pc2a ? static_cast<uint16_t>(0x2E1 + s.switch_setting * 0x2000 + k * 0x400)
                         : static_cast<uint16_t>(s.switch_setting * 8 + k);
    }

    wr(s, AUXMR, 0x02);  // chip reset
    (void)rd(s, 5);
    (void)rd(s, ISR1);
    (void)rd(s, ISR2);
    s.status = 0;
    s.holdoff = 0;

    wr(s, IMR1, 0x00);
    wr(s, IMR2, 0x00);
    wr(s, SPMR, 0x00);
    wr(s, ADR, static_cast<uint8_t>(s.own & 0x1F));
    wr(s, ADR, 0xE0);
    wr(s, ADMR, 0x31);
    wr(s, EOSR, 0x0A);
    for (uint8_t a : {0x16, 0x28, 0x70, 0x80, 0xA0, 0xC0}) wr(s, AUXMR, a);

    if (rd(s, ADSR) != 0x40) {  // nothing answers as a chip fresh from reset
        s.status |= 0x8400;
        s.dma = -1;
    }
    if (power_on) {
        wr(s, AUXMR, 0x00);
    } else {
        s.dma = -1;
    }

    g_count = 0;
    load_talker_settings(board, s.own);
    load_listener_settings(board, s.own);
    return gpib_status(board);
}

}  // namespace gpib
