// A console on the in-memory screen with scripted keys, for the console's tests.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "console/console.h"
#include "console/keyasm.h"
#include "console/menu.h"
#include "platform/brk.h"
#include "platform/env.h"
#include "platform/keyboard.h"
#include "platform/wkit.h"

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { open(false); }

    void TearDown() override {
        console_close();
        plat::break_clear();
        plat::critical_reset();
        plat::kbd_reset();
    }

    void open(bool mono) {
        for (const char* v : {"MOSKBORDCOLOR", "MOSKCHARCOLOR", "MOSKHIGHCOLOR", "MOSKWARNCOLOR"})
            plat::env_unset(v);
        console_close();
        keys = &console_use_memory(mono);
        plat::kbd_reset();
        ASSERT_EQ(console_open(), 0);
        key_hook(KEYHOOK_INSTALL);
        key_hook(KEYHOOK_ENABLE);
    }

    // Row r of the message window (its 78 columns).
    static std::string msg_row(int r) { return plat::wk::text_at(8 + r, 1, 78); }
    static std::string title_row(int r) { return plat::wk::text_at(6 + r, 1, 78); }
    static std::string prompt_row() { return plat::wk::text_at(19, 1, 78); }
    static uint8_t msg_attr(int r, int c) { return plat::wk::attr_at(8 + r, 1 + c); }
    // Text of message row r with trailing blanks removed.
    static std::string msg_trim(int r) {
        std::string s = msg_row(r);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    static bool msg_blank(int r) { return msg_row(r).find_first_not_of(' ') == std::string::npos; }

    plat::ScriptedKeys* keys = nullptr;
};
