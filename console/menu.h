// Numbered selection menus, list entry, looping criteria, prompt-line choices
// and the soft-key bar.
//
// An item array is a list of texts; each is one choice, shown after its
// number. Results are 0-based.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

using Items = std::vector<std::string>;

// The loop record of a run.
struct LoopSpec {
    int16_t count = 1;       // passes; -1 for endless
    int16_t condition = -1;  // 0: act when a test passes; -1: when it fails
    int16_t action = 0;      // 0 ask, 1 continue, 2 abort (values of FailMode)
};

// What list entry needs from the run; the executive sets these. Without them
// the default loop action is 0 (ask), a stored loop record is only kept here
// (last_stored_loop), and the help topic is not changed.
struct MenuHooks {
    int16_t (*fail_mode)() = nullptr;                     // the current FailMode
    void (*store_loop)(const LoopSpec& loop) = nullptr;   // the run's LoopSpec and its LOOPING header
    int (*set_help_topic)(const char* topic) = nullptr;   // 0, or -1 with a message posted
};
void set_menu_hooks(const MenuHooks& hooks);
const LoopSpec& last_stored_loop();

// ---- Menus (menu_bsel) ----

// Chosen item; with soft paging also 69 when the key delivering "E" was pressed.
int16_t select_item(const Items& items, int default_choice, int soft_paging = 0);
// As select_item; "*" also chooses, and then the looping criteria fill `loop`.
int16_t select_item_looping(const Items& items, int default_choice, LoopSpec* loop);
// A valid list text, or nothing when the operator cancelled.
std::optional<std::string> select_list(const Items& items);
// A choice written into the prompt line; -1 when the options do not fit.
int16_t select_inline(std::string_view message, const Items& items, int default_choice);

std::string ask_looping(size_t size);
void parse_looping(std::string_view text, LoopSpec* loop);
// 0 when the text is a valid test list for n choices, -1 otherwise.
int16_t list_is_valid(std::string_view text, int n);
// The choice numbers (1-based) of a valid list, in order, ranges expanded.
std::vector<int16_t> expand_list(std::string_view text, int n);
// 0 with a valid list in `out` (at most size - 1 characters), -1 otherwise.
int16_t recall_list(std::string& out, size_t size);
int16_t save_list(std::string_view text);
void list_usage_hint();

// The pieces a menu is made of.
void set_choices(const Items& items, const std::vector<int16_t>& marked);
void show_choices(int first, int soft_paging);
int show_page_start();
int read_selection_key(std::string& entry, size_t size, int soft_paging);

// The list file.
constexpr const char* kListFile = "./mosk.seq";

// ---- Soft-key bar (menu_foot) ----

// The default bar: F1 HELP (code 2), F2 INTERRUPT (code 1), others blank; also
// hands the key table to the keyboard.
void default_softkeys();
// Key 1-8; the first character of `code` is the key's code. 12 for a key
// outside 1-8 (nothing changes), else 0.
int16_t set_softkey(int key, std::string_view label1, std::string_view label2,
                    std::string_view code);
// Code byte form.
int16_t set_softkey(int key, std::string_view label1, std::string_view label2, uint8_t code);
void clear_softkey(int key);
// Arrow keys 9 (right), 10 (up), 11 (left), 12 (down).
void set_key_code(int key, std::string_view code);
void set_key_code(int key, uint8_t code);
// The key table: 12 entries of scan code, 1 and code byte, then 255.
const uint8_t* softkey_table();
uint8_t key_code(int key);
