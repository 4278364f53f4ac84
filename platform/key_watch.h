// A watcher of the operator's keyboard: the one place where something
// outside the program -- the simulated bench's operator -- learns that the
// program read a key, or is waiting for one, and may look at the screen.
//
//   plat::set_key_watch([](int key) { ... plat::wk::row_text(r) ... });
//
// The keyboard calls the watch with every key kbd_read hands to the
// program (before the program acts on it, so the screen still shows what
// the key answers), and with -1 while the program waits for a key or polls
// for one (at most every few milliseconds). A watch must not read keys.
#pragma once

namespace plat {

using KeyWatch = void (*)(int key);
// nullptr: no watch.
void set_key_watch(KeyWatch watch);
// Called by the keyboard.
void key_watch(int key);

}  // namespace plat
