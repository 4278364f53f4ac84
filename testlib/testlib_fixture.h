// A small station for the test library's tests: the console on the
// in-memory screen with scripted keys, a control file of the test's own in a
// temporary drive tree, and a recorder of the data-log calls.
//
//   class Steps : public testlib_test::Station {};
//   TEST_F(Steps, Something) {
//       control("CONTROL ( TEST = t ( SECTION = s ( STEP = 1 ( ... ) ) ) )");
//       ASSERT_EQ(CntlBegin("t"), 0);
//       keys->add(plat::keys::RETURN);          // what the operator presses
//       ... log.of("Logd") == {"P;1;..."}; message_text() holds the table
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/keyasm.h"
#include "control/cntl_interface.h"
#include "datalog/datalog.h"
#include "executive/eve_seq.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "platform/brk.h"
#include "platform/env.h"
#include "platform/keyboard.h"
#include "platform/wkit.h"
#include "testlib/tmode.h"
#include "tests/drive_tree.h"
#include "tests/scenario.h"

namespace testlib_test {

struct LogRecorder : DataLogObserver {
    std::vector<std::pair<std::string, std::string>> calls;
    void call(std::string_view op, std::string_view arg) override { calls.emplace_back(op, arg); }
    // The arguments of every call of one operation, in order.
    std::vector<std::string> of(std::string_view op) const {
        std::vector<std::string> out;
        for (const auto& [o, a] : calls)
            if (o == op) out.push_back(a);
        return out;
    }
};

// The title window's two rows, the message window's eleven, the prompt line.
inline std::string title_text() { return plat::wk::text_at(6, 1, 78) + "\n" + plat::wk::text_at(7, 1, 78); }
inline std::string message_text() {
    std::string s;
    for (int r = 0; r < 11; ++r) s += plat::wk::text_at(8 + r, 1, 78) + "\n";
    return s;
}
inline std::string prompt_text() { return plat::wk::text_at(19, 1, 78); }

class Station : public ::testing::Test {
protected:
    Station() : tmode_("TMODE") {
        tmode_.unset();
        plat::wk::select_backend(plat::wk::Backend::Memory);
        plat::wk::set_memory_monochrome(false);
        plat::kbd_reset();
        plat::kbd_set_source(&recorded_);
        keys = &recorded_;
        // Running out of keys fails the test with an exception.
        plat::set_key_end_handler([] { throw mosk_test::KeysEnded{}; });
        console_open();
        key_hook(KEYHOOK_INSTALL);
        key_hook(KEYHOOK_ENABLE);
        g_moskfiles_set = false;
        g_moskfiles.clear();
        g_run.dut_name = "VDX540";
        g_run.sequence_name = "CAL";
        g_test_name = "t";
        cntl_duts_from_file(true);
        set_datalog_observer(&log);
        // The observer sees every call; no data-log file is written.
        LogMode = LOG_OFF;
        read_tmode();
        clear_error();
    }
    ~Station() override {
        set_datalog_observer(nullptr);
        LogMode = LOG_ON;
        init_cntlfile();
        cntl_setup();
        cntl_free();
        g_run = RunInfo{};
        g_test_name.clear();
        console_close();
        plat::break_clear();
        plat::critical_reset();
        plat::kbd_set_source(nullptr);
        plat::set_key_end_handler(nullptr);
        plat::kbd_reset();
    }

    // Writes the control file of the device and opens it.
    void control(const std::string& text) {
        drives.write("kovmosk/control/VDX540.CON", text);
        ASSERT_EQ(open_cntlfile(), 0) << last_error();
    }
    void set_tmode(const char* value) {
        tmode_.set(value);
        read_tmode();
    }

    // Every screen the operator was shown while a key was awaited.
    const std::vector<std::string>& screens() const { return recorded_.screens; }
    bool saw(std::string_view text) const {
        for (const std::string& s : screens())
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // How many of the screens held the text.
    int count_screens(std::string_view text) const {
        int n = 0;
        for (const std::string& s : screens()) n += s.find(text) != std::string::npos;
        return n;
    }

    mosk_test::DriveTree drives;
    LogRecorder log;
    mosk_test::RecordingKeys* keys = nullptr;

private:
    mosk_test::RecordingKeys recorded_;
    mosk_test::EnvGuard tmode_;
};

}  // namespace testlib_test
