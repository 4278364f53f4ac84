#include "platform/key_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/brk.h"
#include "platform/keyboard.h"

namespace {

std::vector<int> g_heard;

TEST(KeyWatch, HearsEveryKeyTheProgramReadsAndItsWaiting) {
    g_heard.clear();
    plat::ScriptedKeys& keys = plat::kbd_use_script();
    plat::kbd_reset();
    plat::kbd_install();
    plat::set_key_watch([](int key) { g_heard.push_back(key); });
    keys.add({'a', plat::keys::RETURN});
    // The watch hears waiting at most every 5 ms: let that much pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
    EXPECT_EQ(plat::kbd_read(), 'a');
    EXPECT_EQ(plat::kbd_read(), plat::keys::RETURN);
    // The key is heard before the program has it, after the wait for it.
    ASSERT_GE(g_heard.size(), 3u);
    EXPECT_EQ(g_heard.front(), -1);
    EXPECT_EQ(g_heard.back(), plat::keys::RETURN);
    EXPECT_NE(std::find(g_heard.begin(), g_heard.end(), 'a'), g_heard.end());

    // Without a watch nothing is told.
    plat::set_key_watch(nullptr);
    keys.add('b');
    g_heard.clear();
    EXPECT_EQ(plat::kbd_read(), 'b');
    EXPECT_TRUE(g_heard.empty());
    plat::kbd_remove();
    plat::kbd_set_source(nullptr);
}

}  // namespace
