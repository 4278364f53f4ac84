// Keeping the whole console while something else takes the screen.
#include <array>

#include "console/console.h"
#include "console/console_state.h"
#include "console/menu.h"

namespace wk = plat::wk;

struct ConsoleKeep {
    std::shared_ptr<const wk::ScreenState> screen;
    std::array<uint8_t, 37> keys{};
    int16_t prompt_len = 0;
    con::MenuChoices choices;
};

std::shared_ptr<const ConsoleKeep> console_save() {
    auto k = std::make_shared<ConsoleKeep>();
    k->screen = wk::save_state();
    const uint8_t* t = softkey_table();
    std::copy(t, t + k->keys.size(), k->keys.begin());
    k->prompt_len = prompt_len();
    k->choices = con::save_choices();
    return k;
}

void console_restore(const ConsoleKeep& k) {
    con::restore_key_table(k.keys.data());
    con::set_prompt_len(k.prompt_len);
    con::restore_choices(k.choices);
    if (k.screen) wk::restore_state(*k.screen);
}
