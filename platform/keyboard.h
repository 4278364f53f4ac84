// The keyboard: what the BIOS keyboard buffer and the station's keyboard hook
// were on the PC.
//
// Raw key events come from a key source (the terminal, a stream, or a script
// for tests). Each event goes through the hook's translation at once, as the
// keyboard interrupt did:
//   - the soft keys F1-F8 and the four cursor keys are looked up in the key
//     table (see set_key_table); a code other than 0 replaces the key;
//   - codes 1 and 2 are the break keys: they set the help-key flag (1 for
//     code 2, 0 for code 1) and raise the break (SIGINT) unless the break keys
//     are disabled, in which case they are swallowed; raising the break
//     disables them until the executive enables them again;
//   - every other key (and a table key whose code is 0) reaches the program as
//     it is: a character byte, or kExtended + PC scan code for a key that has
//     no character.
// The result goes into a small buffer that the program reads like the BIOS
// keyboard buffer. Return arrives as 10 and Backspace as 8.
//
// While the hook is installed, plat::break_check() polls the key source, so a
// busy program still notices F1 and F2. F1 pressed while the program waits
// for a key opens help in place when a help handler is set (see
// kbd_set_help_handler).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace plat {

// Keys without a character: kExtended + the PC scan code.
constexpr int kExtended = 0x100;

namespace keys {
constexpr int RETURN = 10;
constexpr int BACKSPACE = 8;
constexpr int TAB = 9;
constexpr int ESCAPE = 27;
constexpr int CTRL_C = 3;
constexpr int F1 = kExtended + 59;
constexpr int F2 = kExtended + 60;
constexpr int F3 = kExtended + 61;
constexpr int F4 = kExtended + 62;
constexpr int F5 = kExtended + 63;
constexpr int F6 = kExtended + 64;
constexpr int F7 = kExtended + 65;
constexpr int F8 = kExtended + 66;
constexpr int HOME = kExtended + 71;
constexpr int UP = kExtended + 72;
constexpr int PAGE_UP = kExtended + 73;
constexpr int LEFT = kExtended + 75;
constexpr int RIGHT = kExtended + 77;
constexpr int END = kExtended + 79;
constexpr int DOWN = kExtended + 80;
constexpr int PAGE_DOWN = kExtended + 81;
constexpr int INSERT = kExtended + 82;
constexpr int DELETE = kExtended + 83;
// F-key n (1-8).
constexpr int f(int n) { return kExtended + 58 + n; }
}  // namespace keys

// Where raw key events come from.
class KeySource {
public:
    virtual ~KeySource() = default;
    // The next raw key event. With wait false: -1 when none is waiting.
    // With wait true: waits a short slice (a few tens of milliseconds) and
    // returns -1 when nothing came, so the caller can check for a break.
    virtual int next(bool wait) = 0;
    // Asking without waiting costs a system call: the break poll then asks
    // only every few milliseconds, however often the program checks.
    virtual bool costly_poll() const { return false; }
};

// Keys for tests: a queue read in order. A key added with add() is given to
// the program only when it waits for a key; one added with add_ahead() is
// already "typed" and is also taken by polls (typeahead, a key pressed while
// the program is busy). Reading past the end of the script calls the end
// handler, which by default prints a message and aborts the process, so a test
// that runs out of keys fails loudly instead of hanging.
class ScriptedKeys : public KeySource {
public:
    ScriptedKeys& add(int key);
    ScriptedKeys& add(std::initializer_list<int> keys);
    // Each character of the text as one key ("\n" gives Return).
    ScriptedKeys& text(std::string_view s);
    ScriptedKeys& add_ahead(int key);
    // Runs `action` when the program, waiting for a key, reaches this point
    // of the script (a test looks at the screen there); then goes on.
    ScriptedKeys& then(std::function<void()> action);
    size_t remaining() const { return queue_.size(); }
    void clear() { queue_.clear(); }
    int next(bool wait) override;

private:
    struct Item {
        int key;
        bool ahead;
        std::function<void()> action;
    };
    std::deque<Item> queue_;
};

// Called when a script or a stream has no more keys; must not return normally
// (it may throw, abort or exit). nullptr restores the default: a message, then
// abort for a script (a test fails loudly) and exit status 1 for a stream.
void set_key_end_handler(void (*handler)());
// Called once when the keys of a session (the terminal, or standard input)
// are lost for good, before the program ends with status 1: the owner of
// open records closes them. A key read inside it ends the program at once.
void set_key_loss_handler(void (*handler)());
[[noreturn]] void key_source_ended(const char* what, bool script = true);

// Chooses the key source; the keyboard does not own it. nullptr: no keys
// (reading a key is then a loud failure as at the end of a script).
void kbd_set_source(KeySource* source);
KeySource* kbd_source();
// Makes a fresh script the key source and returns it (owned by the keyboard).
ScriptedKeys& kbd_use_script();
// Bytes of standard input as keys (when it is not a terminal).
void kbd_use_stream();

// The key table: entries of scan code, a byte 1 and the code byte, ended by a
// byte 255; at most 12 entries are searched. The keyboard reads the table
// itself at every key, so code changes take effect at once.
void kbd_set_table(const uint8_t* table);
// Installing makes the translation active and registers the break poll;
// installing twice does nothing. Removing ends both.
void kbd_install();
void kbd_remove();
bool kbd_installed();
void kbd_enable_break_keys();
void kbd_disable_break_keys();
bool kbd_break_keys_disabled();

// HELP (code 2) pressed while the program waits for a key: with a handler
// set, the handler runs right there, inside the wait, and the wait goes on
// afterwards (help opens over the question and comes back to it). Without
// one, and while the program is busy, HELP raises the break like INTERRUPT.
void kbd_set_help_handler(void (*handler)());

// The help-key flag: 1 when the last break key was HELP (code 2), 0 when it
// was INTERRUPT (code 1).
int16_t help_key_flag();
void set_help_key_flag(int16_t value);

// One raw key event arrives (what the keyboard interrupt did).
void kbd_event(int raw);
// Takes every raw event the source has waiting (the break poll).
void kbd_poll();
// A translated key is waiting (after polling the source).
bool kbd_hit();
// Drops every waiting key.
void kbd_flush();
// Waits for a key and returns it; checks for a break while it waits
// (plat::Break propagates).
int kbd_read();
// Forgets the buffer and the state of the hook (tests).
void kbd_reset();

}  // namespace plat
