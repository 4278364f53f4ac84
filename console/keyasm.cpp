// The keyboard hook's entry point.
#include "console/keyasm.h"

#include "platform/keyboard.h"

void key_hook(int operation, const uint8_t* table) {
    switch (operation) {
        case KEYHOOK_SET_TABLE: plat::kbd_set_table(table); break;
        case KEYHOOK_INSTALL: plat::kbd_install(); break;
        case KEYHOOK_REMOVE: plat::kbd_remove(); break;
        case KEYHOOK_ENABLE: plat::kbd_enable_break_keys(); break;
        case KEYHOOK_DISABLE: plat::kbd_disable_break_keys(); break;
        default: break;
    }
}

int16_t help_key() { return plat::help_key_flag(); }
void set_help_key(int16_t value) { plat::set_help_key_flag(value); }

void set_help_handler(void (*handler)()) { plat::kbd_set_help_handler(handler); }
