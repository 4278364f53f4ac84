// The station is killed (SIGKILL) at many points of a run, again and again
// on the same unit: every file it leaves is a sequence of whole records, the
// report generator reports each run as far as it goes and names the ones it
// could not read to their end, and dlf reads the file.
//
// Each run is the whole executive in a child process (fork of this test):
// device and sequence choice, the mode menu, five tests whose procedures log
// steps, the sequence end with its report, LEAVE. The child is killed either
// when the data log is entered for the n-th time, or after a random time.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "datalog/log_fixture.h"
#include "datalog/startend.h"
#include "executive/os_main.h"
#include "executive/states.h"
#include "procedures/func_list.h"

namespace fs = std::filesystem;

namespace {

const char kControl[] = R"(CONTROL (
  IDENTIFY ( NAME "VDX540.CON" VERSION "$Revision: 2.3 $" )
  SEQUENCE = CAL ( t1 = cvr_calibration, t2 = lf_cal, t3 = dc_balances,
                  t4 = dc_gains, t5 = offset_accuracy )
  TEST = t1 ( ) TEST = t2 ( ) TEST = t3 ( ) TEST = t4 ( ) TEST = t5 ( )
)
)";

// Kills the process when the data log is entered for the n-th time.
struct KillAt : DataLogObserver {
    int target = 0;
    int calls = 0;
    void call(std::string_view, std::string_view) override {
        if (++calls == target) ::raise(SIGKILL);
    }
};

int16_t procedure() {
    static int n = 0;
    data_header("$Revision: 1.3 $");
    log_test_block("BLOCK");
    for (const char* section : {"CH1", "CH2"}) {
        log_section(section);
        for (int step = 1; step <= 3; ++step) {
            const std::string s = (++n % 7 ? "P;" : "F;") + std::to_string(step) +
                                  ";1.000;V;0.990;;1.010;;" + section + " STEP;note; with a separator";
            Logd(s);
        }
    }
    return n % 7 < 3 ? -1 : 0;
}

class Killed : public LogFixture {
protected:
    Killed() {
        reset_globals();  // the executive chooses the unit itself
        file("dutlist", "VDX540\n");
        file("VDX540.CON", kControl);
        for (int i = 0; i < 5; ++i) {
            saved_[i] = FuncList[i].entry;
            FuncList[i].entry = &procedure;
        }
        DeviceHooks& h = device_hooks();
        h.setup_dut = [] { return 0; };
        h.get_sn = [] {
            g_run.dut_serial = "B012345";
            return 0;
        };
        h.seq_start = [] { return static_cast<int>(seqstartutil()); };
        h.seq_end = [](int16_t code) { return static_cast<int>(seqendutil(code)); };
        h.init_instr = [] { return 0; };
        h.dut_init = [] { return 0; };
        routines().read_r_config = []() -> int16_t { return 0; };
        routines().check_pc_clock = [] { return 0; };
        env("MOSKFAIL", "CONTINUE");
        env("MOSKREPORT", "PASS");
        int answers = 0;
        keys().responder = [answers](const std::string& s, plat::ScriptedKeys& k) mutable {
            if (++answers > 300) return;  // the child ends when the keys run out
            if (s.find("RUN FULL SEQUENCE") != std::string::npos) k.text("1\n");
            else if (s.find("LEAVE <GOOD BYE>") != std::string::npos &&
                     s.find("THESE ARE THE INTERRUPT") == std::string::npos)
                k.text("1\n");
            else if (s.find("THESE ARE THE INTERRUPT") != std::string::npos)
                k.text("4\n");
            else
                k.add(plat::keys::RETURN);
        };
    }
    ~Killed() override {
        for (int i = 0; i < 5; ++i) FuncList[i].entry = saved_[i];
        set_datalog_observer(nullptr);
    }

    // One run in a child; killed at the data log's n-th entry (0: never) or
    // after `delay_us` (0: never). True when the child was killed.
    bool run_child(int kill_at, int delay_us) {
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0) {
            KillAt killer;
            killer.target = kill_at;
            set_datalog_observer(&killer);
            const int rc = run();
            ::_exit(rc == 0 ? 0 : 3);
        }
        if (delay_us > 0) {
            ::usleep(static_cast<useconds_t>(delay_us));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) return true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run did not end well";
        return false;
    }

    dlf::LogFile read_back() const {
        std::FILE* f = std::fopen(drives.host("KOVMOSK/VDX540/B012345.DLF").c_str(), "rb");
        if (!f) return {};
        dlf::LineReader in(f);
        dlf::LogFile log = dlf::read_log(in);
        std::fclose(f);
        return log;
    }

private:
    ProcedureEntry saved_[5] = {};
};

TEST_F(Killed, EveryFileLeftReadsBack) {
    // How many times a whole run enters the data log, and how long it takes.
    const auto started = std::chrono::steady_clock::now();
    const int entries = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            KillAt c;
            set_datalog_observer(&c);
            run();
            ::_exit(c.calls > 255 ? 255 : c.calls);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WEXITSTATUS(status);
    }();
    ASSERT_GT(entries, 40);
    const int run_us = static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(
                                            std::chrono::steady_clock::now() - started)
                                            .count());
    fs::remove_all(drives.host("KOVMOSK/VDX540"));

    int killed = 0;
    std::mt19937 random(12345);
    for (int n = 1; n <= entries; n += 2) killed += run_child(n, 0);
    // Random kills inside a run: a delay is drawn within the time of the
    // fastest whole run seen so far, since a machine that was busy while the
    // first run was timed makes later runs shorter than that.
    int random_kills = 0;
    int fastest_us = run_us;
    for (int i = 0; i < 40 && random_kills < 8; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (run_child(0, 1 + static_cast<int>(random() % static_cast<unsigned>(fastest_us)))) {
            ++random_kills;
        } else {
            const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                std::chrono::steady_clock::now() - t0);
            fastest_us = std::max(2, std::min(fastest_us, static_cast<int>(took.count())));
        }
    }
    EXPECT_EQ(killed, (entries + 1) / 2);  // every entry of the data log named was reached
    EXPECT_GT(random_kills, 0);
    // The last run is whole: its report is the one the sequence end made.
    ASSERT_FALSE(run_child(0, 0));

    const dlf::LogFile log = read_back();
    // A kill inside a write (the kernel stops a write between pages for a
    // fatal signal) may leave part of a line; it is the last line before the
    // next run's header, and the only line of the file that is no record's.
    for (const std::string& note : log.notes) {
        const uint64_t line = std::strtoull(note.c_str() + note.find(' ') + 1, nullptr, 10);
        EXPECT_TRUE(std::any_of(log.runs.begin(), log.runs.end(),
                                [&](const dlf::Run& r) { return r.header.line == line + 1; }))
            << note;
    }
    ASSERT_GE(log.runs.size(), 2u);
    EXPECT_TRUE(log.runs.back().complete) << log.runs.back().problem;
    size_t incomplete = 0;
    for (const dlf::Run& run : log.runs) {
        if (!run.complete) ++incomplete;
        // Only the last record of a run may lack its ")" line: a kill that
        // struck inside that one write.
        std::vector<const dlf::Record*> records = {&run.header};
        for (const dlf::Test& t : run.tests) {
            records.push_back(&t.header);
            for (const dlf::Record& r : t.items) records.push_back(&r);
            if (t.footer) records.push_back(&*t.footer);
        }
        for (const dlf::Record& r : run.equipment) records.push_back(&r);
        if (run.footer) records.push_back(&*run.footer);
        std::sort(records.begin(), records.end(),
                  [](const dlf::Record* a, const dlf::Record* b) { return a->offset < b->offset; });
        for (size_t r = 0; r + 1 < records.size(); ++r)
            EXPECT_TRUE(records[r]->closed) << records[r]->tag << " at line " << records[r]->line;
    }
    EXPECT_GT(incomplete, 0u);
    EXPECT_NE(drives.read("KOVMOSK/rpt/report").find("Sequence Exit Status:"), std::string::npos);

    // The report generator on every run of the file.
    std::FILE* f = std::fopen(drives.host("KOVMOSK/VDX540/B012345.DLF").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    dlf::LineReader in(f);
    size_t cut_notes = 0;
    for (size_t i = 0; i < log.runs.size(); ++i) {
        const dlf::Run& run = log.runs[i];
        SCOPED_TRACE(run.name(i + 1));
        if (!run.header.closed) continue;  // killed inside its header: no run to report
        ASSERT_EQ(printlastseq(in, "", run.header.offset), 0) << last_error();
        const std::string report = drives.read("KOVMOSK/rpt/report");
        const bool cut = report.find("could not be read to its end") != std::string::npos;
        // The footer's last line read is the end of the run's report; a run
        // without it (killed before or inside its footer) is named cut short.
        const bool footer_read = run.footer && run.footer->get("SSEDT");
        EXPECT_EQ(cut, !footer_read) << report;
        cut_notes += cut;
    }
    std::fclose(f);
    EXPECT_GT(cut_notes, 0u);

    // dlf reads the file and names the runs it could not finish.
    const std::string dlf_bin = std::string(MOSK_BINARY_DIR) + "/bin/dlf";
    const std::string cmd = "'" + dlf_bin + "' --csv -o /dev/null '" +
                            drives.host("KOVMOSK/VDX540/B012345.DLF").string() + "' 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string said;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, p)) > 0) said.append(buf, got);
    EXPECT_EQ(WEXITSTATUS(::pclose(p)), 0) << said;
    size_t named = 0;
    for (size_t at = said.find("could not be read to its end"); at != std::string::npos;
         at = said.find("could not be read to its end", at + 1))
        ++named;
    EXPECT_EQ(named, incomplete) << said;
}

}  // namespace
