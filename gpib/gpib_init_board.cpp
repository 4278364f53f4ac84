// Board initialisation with the presence test.
#include <cstdlib>
#include <cstring>

#include "gpib/gpib_internal.h"

namespace gpib {

namespace {

// The four tokens of a board variable: type, DMA channel, interrupt level,
// switch setting. Missing tokens keep the defaults ("PC2A", 1, 7, 0).
void read_board_variable(BoardSlot& s, const std::optional<std::string>& value) {
    std::string tok[4] = {"PC2A", "1", "7", "0"};
    if (value) {
        const std::string& v = *value;
        size_t i = 0;
        for (int n = 0; n < 4 && i < v.size();) {
            while (i < v.size() && (v[i] == ' ' || v[i] == '\n')) ++i;
            const size_t start = i;
            while (i < v.size() && v[i] != ' ' && v[i] != '\n') ++i;
            if (i > start) tok[n++] = v.substr(start, i - start);
        }
    }
    const size_t n = tok[0].size() < 4 ? tok[0].size() : 4;
    std::memcpy(s.type, tok[0].data(), n);
    s.type[n] = '\0';
    int dma = std::atoi(tok[1].c_str());
    if (dma < 0 || dma > 3) dma = 0;  // no such 8237 channel: programmed I/O
    s.dma = static_cast<int16_t>(dma);
    s.irq = static_cast<int16_t>(std::atoi(tok[2].c_str()));
    s.switch_setting = static_cast<int16_t>(std::atoi(tok[3].c_str()));
}

}  // namespace

int16_t gpib_init_board(int board, int power_on) {
    BoardSlot& s = g_board[board];
    const char name[] = {'G', 'P', 'I', 'B', static_cast<char>('0' + board), '\0'};
    read_board_variable(s, gpib_getenv(name));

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
