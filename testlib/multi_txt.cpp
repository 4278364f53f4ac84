#include "testlib/multi_txt.h"

#include <cstring>

#include "console/console.h"
#include "control/cntl_interface.h"

namespace {
// The message window holds 11 lines; a longer block scrolls.
constexpr size_t kMessageLines = 11;
}

int16_t show_cntl_text(std::string_view name, int16_t mode) {
    TextList list = nullptr;
    const int16_t count = CntlMText(name, &list, static_cast<int16_t>(mode & 3));
    if (count < 0) return -1;
    if (count == 0 || !list[0] || std::strcmp(list[0], "NONE") == 0 || std::strcmp(list[0], "none") == 0)
        return 0;
    Lines all;
    for (int16_t i = 0; i < count && list[i]; ++i) all.emplace_back(list[i]);
    switch (mode & ~3) {
    case CNTL_TEXT_PAGED: scroll_lines_paged(all); return count;
    case CNTL_TEXT_SCROLL: scroll_lines(all); return count;
    case CNTL_TEXT_WAIT: show_and_wait(all); return count;
    case CNTL_TEXT_MESSAGE: show_message(all); return count;
    default: break;
    }
    // Blocks at empty lines; once one is too long for the window, the rest
    // goes to the paged output with its empty lines.
    Lines block, rest;
    bool paging = false;
    auto flush = [&] {
        if (block.empty()) return;
        if (!paging && block.size() > kMessageLines) paging = true;
        if (paging) {
            if (!rest.empty()) rest.emplace_back();
            rest.insert(rest.end(), block.begin(), block.end());
        } else {
            show_and_wait(block);
        }
        block.clear();
    };
    for (const std::string& line : all) {
        if (line.empty()) flush();
        else block.push_back(line);
    }
    flush();
    if (!rest.empty()) scroll_lines_paged(rest);
    return count;
}
