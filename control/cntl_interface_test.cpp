#include "control/cntl_interface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/cntl_misc.h"
#include "datalog/datalog.h"
#include "executive/globals.h"
#include "executive/os_err.h"
#include "tests/drive_tree.h"

namespace {

using mosk_test::DriveTree;

const char kControl[] =
    "CONTROL (\n"
    "  IDENTIFY ( NAME \"VDX540\" VERSION \"$Revision: 2.5 $\" )\n"
    "  SEQUENCE = Cal ( dcgain = dc_gains, warm = cold_start )\n"
    "  SEQUENCE = pv ( warm = cold_start )\n"
    "  TEST = warm ( HEADER \"warm up\" VARIABLE = minutes ( VALUE 20 ) )\n"
    "  TEST = dcgain (\n"
    "    VARIABLE = gain ( VALUE 1 UNITS \"dB\" )\n"
    "    TABLE = volts ( 0.1, 0.2, 5e-1 )\n"
    "    TEXT = intro ( \"one\" \"two\" \"three\" )\n"
    "    SECTION = CH1 (\n"
    "      VARIABLE = gain ( UNITS \"mV\" VALUE 2 )\n"
    "      VARIABLE = only_here ( VALUE 7 )\n"
    "      STEP = 1 ( NAME \"first step\"\n"
    "        SPECTYPE = CAL ( UNITS \"V\" TOLERANCE 0.01, 0.02, 0.1 )\n"
    "        SPECTYPE = cal ( TOLERANCE 9, 9, 9 )\n"
    "        SPECTYPE = ADV ( ABSOLUTE 0.098, 0.102 UNITS \"V\" )\n"
    "        VARIABLE = gain ( VALUE 3 )\n"
    "        TEXT = prompt ( \"step one\" ) )\n"
    "      STEP = 2 ( SPECTYPE = PV ( ABSOLUTE 1, 2 ) VARIABLE = gain ( VALUE 4 ) )\n"
    "      STEP = -3 ( SPECTYPE = CAL ( ABSOLUTE -1, 1, 0, 0.5 TOLERANCE 1, 2, 3, 4 ) )\n"
    "    )\n"
    "    SECTION = CH2 (\n"
    "      STEP = 10 ( )\n"
    "      VARIABLE = stop ( VALUE 0 )\n"
    "      STEP = 11 ( )\n"
    "    )\n"
    "    SECTION = empty ( TEXT = nothing ( \"x\" ) )\n"
    "  )\n"
    ")\n";

struct Recorder : DataLogObserver {
    std::vector<std::string> calls;
    void call(std::string_view op, std::string_view arg) override {
        calls.push_back(std::string(op) + ":" + std::string(arg));
    }
};

struct Control : ::testing::Test {
    DriveTree drives;
    Recorder log;
    void SetUp() override {
        g_moskfiles_set = false;
        g_moskfiles.clear();
        g_run.dut_name = "VDX540";
        g_run.sequence_name = "CAL";
        cntl_duts_from_file(true);
        // The data log only notes the calls here; it writes no file.
        saved_log_mode = LogMode;
        LogMode = LOG_OFF;
        set_datalog_observer(&log);
        clear_error();
    }
    int16_t saved_log_mode = LOG_ON;
    void TearDown() override {
        LogMode = saved_log_mode;
        set_datalog_observer(nullptr);
        init_cntlfile();
        cntl_setup();
        cntl_free();
        g_run = RunInfo{};
    }
    void open(const std::string& text = kControl) {
        drives.write("kovmosk/control/VDX540.CON", text);
        ASSERT_EQ(open_cntlfile(), 0) << last_error();
    }
    void rewrite(const std::string& text) { drives.write("kovmosk/control/VDX540.CON", text); }
};

TEST_F(Control, OpenSearchesInOrderAndIndexes) {
    drives.write("kovmosk/control/VDX540.CON", kControl);
    ASSERT_EQ(open_cntlfile(), 0);
    EXPECT_EQ(g_run.info[INFO_CONTROL_PATH], "\\kovmosk\\control\\VDX540.CON");
    EXPECT_EQ(g_run.info[INFO_CONTROL_REVISION], "2.5");
    ASSERT_NE(cntl_file(), nullptr);

    // The DUT's own folder comes before the control folder.
    init_cntlfile();
    drives.write("kovmosk/VDX540/VDX540.CON", "CONTROL ( TEST = mine ( ) )");
    ASSERT_EQ(open_cntlfile(), 0);
    EXPECT_EQ(g_run.info[INFO_CONTROL_PATH], "\\kovmosk\\VDX540\\VDX540.CON");
    EXPECT_EQ(CntlUtil("mine"), 0);
    EXPECT_EQ(CntlUtil("warm"), -1);

    // MOSKFILES comes first.
    init_cntlfile();
    drives.write("files/VDX540.CON", "CONTROL ( TEST = files ( ) )");
    g_moskfiles = "C:\\files";
    g_moskfiles_set = true;
    ASSERT_EQ(open_cntlfile(), 0);
    EXPECT_EQ(g_run.info[INFO_CONTROL_PATH], "C:\\files\\VDX540.CON");
    EXPECT_EQ(CntlUtil("files"), 0);
    g_moskfiles_set = false;
}

TEST_F(Control, OpenFailures) {
    ASSERT_EQ(open_cntlfile(), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> UNABLE TO OPEN CONTROL FILE '\\kovmosk\\control\\VDX540.CON'");
    EXPECT_EQ(cntl_file(), nullptr);

    // A device type of the built-in table may have no control file.
    cntl_duts_from_file(false);
    EXPECT_EQ(open_cntlfile(), 0);
    EXPECT_EQ(CntlBegin("warm"), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> CONTROL FILE 'VDX540.CON' NOT FOUND");
    cntl_duts_from_file(true);

    // A file that fails the index pass is not kept, nor are its labels.
    rewrite("CONTROL ( TEST = warm ( ) TEST = x ( VAR = v ( ) ) )");
    EXPECT_EQ(open_cntlfile(), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> LINE (1) -  EXPECTED KEYWORD 'value'");
    EXPECT_EQ(cntl_file(), nullptr);
    EXPECT_EQ(g_test_index.head, nullptr);
    EXPECT_EQ(CntlUtil("warm"), -1);
}

TEST_F(Control, BeginMatchesExactlyAndLogs) {
    open();
    EXPECT_EQ(CntlBegin("DCGAIN"), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> TEST 'DCGAIN' NOT FOUND");
    EXPECT_EQ(CntlBegin("dcgain"), 0);
    EXPECT_EQ(CntlUtil("warm"), 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"log_test_block:dcgain"}));
}

TEST_F(Control, VariablesByScope) {
    open();
    VariableRecord v;
    EXPECT_EQ(CntlVar("gain", &v, SCOPE_TEST), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> ROUTINE CntlBegin() MUST BE CALLED");
    ASSERT_EQ(CntlBegin("dcgain"), 0);
    EXPECT_EQ(CntlVar("gain", &v, SCOPE_SECTION), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> NO CURRENT SECTION BLOCK");
    EXPECT_EQ(CntlVar("gain", &v, SCOPE_STEP), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> NO CURRENT STEP BLOCK");
    EXPECT_EQ(CntlVar("gain", &v, 3), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> INVALID VARIABLE TYPE PASSED");

    ASSERT_EQ(CntlVar("gain", &v, SCOPE_TEST), 0);
    EXPECT_EQ(v.value, 1.0);
    EXPECT_STREQ(v.units, "dB");
    // A variable of a section is not one of the test.
    EXPECT_EQ(CntlVar("only_here", &v, SCOPE_TEST), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> CntlVar VARIABLE 'only_here' NOT FOUND");
    EXPECT_EQ(v.units, nullptr);
    EXPECT_EQ(v.value, 0.0);

    StepRecord s;
    ASSERT_NE(CntlFirstStep("CH1", &s), nullptr);
    ASSERT_EQ(CntlVar("gain", &v, SCOPE_SECTION), 0);
    EXPECT_EQ(v.value, 2.0);
    EXPECT_STREQ(v.units, "mV");
    ASSERT_EQ(CntlVar("only_here", &v, SCOPE_SECTION), 0);
    EXPECT_EQ(v.value, 7.0);
    ASSERT_EQ(CntlVar("gain", &v, SCOPE_STEP), 0);
    EXPECT_EQ(v.value, 3.0);
    EXPECT_EQ(v.units, nullptr);
    ASSERT_NE(CntlNextStep(&s), nullptr);
    ASSERT_EQ(CntlVar("gain", &v, SCOPE_STEP), 0);
    EXPECT_EQ(v.value, 4.0);
    // The step's own blocks are not the section's.
    EXPECT_EQ(CntlVar("gain", &v, SCOPE_SECTION), 0);
    EXPECT_EQ(v.value, 2.0);
    // Variables of the other test are out of reach.
    EXPECT_EQ(CntlVar("minutes", &v, SCOPE_TEST), -1);
    // Consulting a utility block between steps changes the test of scope 0
    // only: the section, the step and the walk carry on where they were.
    ASSERT_EQ(CntlUtil("warm"), 0);
    ASSERT_EQ(CntlVar("minutes", &v, SCOPE_TEST), 0);
    EXPECT_EQ(v.value, 20.0);
    ASSERT_EQ(CntlVar("gain", &v, SCOPE_SECTION), 0);
    EXPECT_EQ(v.value, 2.0);
    ASSERT_EQ(CntlVar("gain", &v, SCOPE_STEP), 0);
    EXPECT_EQ(v.value, 4.0);
    ASSERT_EQ(CntlNextStep(&s), &s);
    EXPECT_EQ(s.step_number, -3);
}

TEST_F(Control, TablePositionOutlivesAnotherBegin) {
    open();
    ASSERT_EQ(CntlBegin("dcgain"), 0);
    double d = 0;
    ASSERT_EQ(CntlTabFirst("volts", &d), &d);
    ASSERT_EQ(CntlUtil("warm"), 0);
    ASSERT_EQ(CntlTabNext(&d), &d);
    EXPECT_EQ(d, 0.2);
}

// A failing seek of the step walk shows the I/O error and posts the walk's
// own message, which names no test.
TEST_F(Control, NextStepSeekFailure) {
    open();
    ASSERT_EQ(CntlBegin("dcgain"), 0);
    StepRecord s;
    ASSERT_NE(CntlFirstStep("CH1", &s), nullptr);
    const int fd = fileno(cntl_file());
    const int saved = dup(fd);
    ASSERT_GE(saved, 0);
    ::close(fd);
    EXPECT_EQ(CntlNextStep(&s), nullptr);
    const std::string posted = last_error();
    ASSERT_EQ(dup2(saved, fd), fd);
    ::close(saved);
    EXPECT_EQ(posted, "CONTROL ERROR-> TEST OFFSET NOT FOUND");
    // The walk is over: the next step position is gone.
    EXPECT_EQ(CntlNextStep(&s), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> NO MORE STEP");
}

TEST_F(Control, Texts) {
    open();
    ASSERT_EQ(CntlBegin("dcgain"), 0);
    TextList list = nullptr;
    ASSERT_EQ(CntlMText("intro", &list, SCOPE_TEST), 3);
    EXPECT_STREQ(list[0], "one");
    EXPECT_STREQ(list[1], "two");
    EXPECT_STREQ(list[2], "three");
    EXPECT_EQ(list[3], nullptr);
    const char* first = nullptr;
    ASSERT_EQ(CntlText("intro", &first, SCOPE_TEST), 0);
    EXPECT_STREQ(first, "one");
    EXPECT_EQ(CntlMText("prompt", &list, SCOPE_TEST), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> TEXT BLOCK prompt NOT FOUND, CntlMText() FAILED");
    EXPECT_EQ(CntlText("nope", &first, SCOPE_TEST), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> TEXT BLOCK nope NOT FOUND, CntlText() FAILED");
    StepRecord s;
    ASSERT_NE(CntlFirstStep("CH1", &s), nullptr);
    ASSERT_EQ(CntlText("prompt", &first, SCOPE_STEP), 0);
    EXPECT_STREQ(first, "step one");
}

TEST_F(Control, TextsBeyondAHundredStringsAreCut) {
    std::string big = "CONTROL ( TEST = t ( TEXT = many (";
    for (int i = 0; i < 150; ++i) big += " \"s" + std::to_string(i) + "\"";
    open(big + " ) ) )");
    ASSERT_EQ(CntlUtil("t"), 0);
    TextList list = nullptr;
    ASSERT_EQ(CntlMText("many", &list, SCOPE_TEST), 100);
    EXPECT_STREQ(list[99], "s99");
    EXPECT_EQ(list[100], nullptr);
}

TEST_F(Control, Tables) {
    open();
    double d = -1;
    EXPECT_EQ(CntlTabNext(&d), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> ROUTINE CntlTabFirst() MUST BE CALLED");
    ASSERT_EQ(CntlBegin("dcgain"), 0);
    EXPECT_EQ(CntlTabFirst("amps", &d), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> TABLE 'amps' NOT FOUND");
    ASSERT_EQ(CntlTabFirst("volts", &d), &d);
    EXPECT_EQ(d, 0.1);
    ASSERT_EQ(CntlTabNext(&d), &d);
    EXPECT_EQ(d, 0.2);
    ASSERT_EQ(CntlTabNext(&d), &d);
    EXPECT_EQ(d, 0.5);
    post_error("untouched");
    EXPECT_EQ(CntlTabNext(&d), nullptr);
    EXPECT_EQ(last_error(), "untouched");
    EXPECT_EQ(d, 0.5);
}

TEST_F(Control, StepWalkWithLimitsBySequenceName) {
    open();
    ASSERT_EQ(CntlBegin("dcgain"), 0);
    StepRecord s;
    ASSERT_EQ(CntlFirstStep("CH1", &s), &s);
    EXPECT_EQ(s.step_number, 1);
    EXPECT_STREQ(s.step_name, "first step");
    // The CAL spectype is taken, not the one in small letters.
    EXPECT_EQ(s.tolerance[0], 0.01);
    EXPECT_EQ(s.tolerance[1], 0.02);
    EXPECT_EQ(s.tolerance[2], 0.1);
    EXPECT_EQ(s.tolerance[3], 0.0);
    EXPECT_EQ(s.absolute[0], 0.0);
    EXPECT_STREQ(s.units, "V");
    ASSERT_NE(s.adv, nullptr);
    EXPECT_EQ(s.adv->absolute[0], 0.098);
    EXPECT_EQ(s.adv->absolute[1], 0.102);
    EXPECT_STREQ(s.adv->units, "V");

    ASSERT_EQ(CntlNextStep(&s), &s);
    EXPECT_EQ(s.step_number, 2);
    EXPECT_EQ(s.step_name, nullptr);
    EXPECT_EQ(s.absolute[0], 0.0);  // only a PV spectype
    EXPECT_EQ(s.adv, nullptr);

    ASSERT_EQ(CntlNextStep(&s), &s);
    EXPECT_EQ(s.step_number, -3);
    EXPECT_EQ((std::vector<double>(s.absolute, s.absolute + 4)), (std::vector<double>{-1, 1, 0, 0.5}));
    EXPECT_EQ((std::vector<double>(s.tolerance, s.tolerance + 4)), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(s.units, nullptr);

    EXPECT_EQ(CntlNextStep(&s), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> NO MORE STEP");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"log_test_block:dcgain", "log_section:CH1"}));

    // Another sequence takes other limits.
    g_run.sequence_name = "PV";
    ASSERT_NE(CntlFirstUtil("CH1", &s), nullptr);
    ASSERT_NE(CntlNextStep(&s), nullptr);
    EXPECT_EQ(s.absolute[0], 1.0);
    EXPECT_EQ(s.absolute[1], 2.0);
    EXPECT_EQ(log.calls.size(), 2u);  // CntlFirstUtil logs nothing
}

// A walk ends where its own section ends, however far the walk of another
// section went before it.
TEST_F(Control, EachWalkEndsWithItsSection) {
    open("CONTROL ( TEST = t (\n"
         "  SECTION = A ( STEP = 1 ( ) STEP = 2 ( ) STEP = 3 ( ) )\n"
         "  SECTION = B ( STEP = 5 ( ) )\n"
         "  SECTION = C ( STEP = 7 ( ) VARIABLE = v ( VALUE 1 ) STEP = 8 ( ) ) ) )\n");
    struct Case {
        const char* before;  // a section walked first ("" none)
        int before_steps;    // how many of its steps
        const char* section;
        std::vector<int> steps;
    } cases[] = {
        {"", 0, "B", {5}},
        {"A", 1, "B", {5}},  // the next-step position of A is not B's
        {"A", 2, "B", {5}},
        {"A", 3, "B", {5}},
        {"A", 1, "A", {1, 2, 3}},
        {"B", 1, "A", {1, 2, 3}},
        {"", 0, "C", {7}},   // a variable between steps ends the walk
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + std::to_string(c.before_steps) + " " + c.section);
        ASSERT_EQ(CntlBegin("t"), 0);
        StepRecord s;
        if (*c.before) {
            ASSERT_NE(CntlFirstStep(c.before, &s), nullptr);
            for (int i = 1; i < c.before_steps; ++i) ASSERT_NE(CntlNextStep(&s), nullptr);
        }
        std::vector<int> seen;
        for (StepRecord* r = CntlFirstStep(c.section, &s); r; r = CntlNextStep(&s)) seen.push_back(s.step_number);
        EXPECT_EQ(seen, c.steps);
        EXPECT_EQ(last_error(), "CONTROL ERROR-> NO MORE STEP");
        cntl_free();
    }
}

TEST_F(Control, AVariableBetweenStepsEndsTheWalk) {
    open();
    ASSERT_EQ(CntlBegin("dcgain"), 0);
    StepRecord s;
    ASSERT_NE(CntlFirstStep("CH2", &s), nullptr);
    EXPECT_EQ(s.step_number, 10);
    EXPECT_EQ(CntlNextStep(&s), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> NO MORE STEP");
}

TEST_F(Control, SectionAndStepLookupFailures) {
    open();
    StepRecord s;
    EXPECT_EQ(CntlFirstStep("CH1", &s), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> ROUTINE CntlBegin() MUST BE CALLED");
    ASSERT_EQ(CntlBegin("dcgain"), 0);
    EXPECT_EQ(CntlFirstStep("CH9", &s), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> CAN NOT FIND SECTION BLOCK");
    VariableRecord v;
    EXPECT_EQ(CntlVar("gain", &v, SCOPE_SECTION), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> NO CURRENT SECTION BLOCK");
    EXPECT_EQ(CntlFirstStep("empty", &s), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> CAN NOT FIND STEP BLOCK");
    ASSERT_EQ(CntlBegin("warm"), 0);
    EXPECT_EQ(CntlFirstStep("CH1", &s), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> CAN NOT FIND SECTION BLOCK");
}

TEST_F(Control, SequencesAndTheirTests) {
    open();
    TextList names = nullptr;
    ASSERT_EQ(get_proc(&names), 2);
    EXPECT_STREQ(names[0], "CAL");
    EXPECT_STREQ(names[1], "PV");
    EXPECT_EQ(names[2], nullptr);
    EXPECT_STREQ(g_seq_index.head->label, "CAL");
    TextList tests = nullptr, funcs = nullptr;
    ASSERT_EQ(get_test("CAL", &tests, &funcs), 2);
    EXPECT_STREQ(tests[0], "dcgain");
    EXPECT_STREQ(funcs[0], "dc_gains");
    EXPECT_STREQ(tests[1], "warm");
    EXPECT_STREQ(funcs[1], "cold_start");
    EXPECT_EQ(tests[2], nullptr);
    EXPECT_EQ(funcs[2], nullptr);
    ASSERT_EQ(get_test("PV", &tests, &funcs), 1);
    EXPECT_STREQ(tests[0], "warm");
    EXPECT_EQ(get_test("Cal", &tests, &funcs), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> SEQ Cal NOT FOUND");

    init_cntlfile();
    open("CONTROL ( TEST = t ( ) )");
    EXPECT_EQ(get_proc(&names), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> NO SEQUENCE SECTION");
}

TEST_F(Control, MemoryList) {
    EXPECT_EQ(cntl_add_mem(nullptr), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> ILLEGAL MEMORY ADDRESS IS ALLOCATED");
    char* a = get_name("abc");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a, "abc");
    EXPECT_EQ(cntl_add_mem(a), 0);
    cntl_free();  // frees it; a second call has nothing left
    cntl_free();
}

TEST_F(Control, LookupsWithoutAControlFile) {
    VariableRecord v;
    EXPECT_EQ(CntlVar("x", &v, SCOPE_TEST), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> CONTROL FILE 'VDX540.CON' NOT OPENED");
    double d;
    EXPECT_EQ(CntlTabFirst("x", &d), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> CONTROL FILE 'VDX540.CON' NOT OPENED");
    StepRecord s;
    EXPECT_EQ(CntlNextStep(&s), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> CONTROL FILE 'VDX540.CON' NOT OPENED");
    EXPECT_EQ(CntlFirstStep("x", &s), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> CONTROL FILE 'VDX540.CON' NOT OPENED");
    EXPECT_EQ(seek_to(nullptr, 0), -1);
}

// The file is rewritten in place after the index pass: every lookup posts an
// error or reads what is there, and nothing reads past the file.
TEST_F(Control, RefreshIndexesAnEditedFileAgain) {
    open();
    EXPECT_FALSE(cntl_file_changed());
    EXPECT_EQ(cntl_refresh(), 0);
    TextList names;
    ASSERT_EQ(get_proc(&names), 2);

    // Edited in place, and replaced by another file of the same size.
    std::string edited = kControl;
    edited.replace(edited.find("SEQUENCE = pv"), 13, "SEQUENCE = qq");
    rewrite(edited);
    EXPECT_TRUE(cntl_file_changed());
    ASSERT_EQ(cntl_refresh(), 0) << last_error();
    EXPECT_FALSE(cntl_file_changed());
    ASSERT_EQ(get_proc(&names), 2);
    EXPECT_STREQ(names[1], "QQ");

    // A broken edit is refused with its reason and tried again next time.
    rewrite("CONTROL ( broken");
    EXPECT_EQ(cntl_refresh(), -1);
    EXPECT_NE(last_error().find("CONTROL ERROR->"), std::string::npos);
    EXPECT_TRUE(cntl_file_changed());
    rewrite(kControl);
    EXPECT_EQ(cntl_refresh(), 0);
    ASSERT_EQ(get_proc(&names), 2);
    EXPECT_STREQ(names[1], "PV");
}

TEST_F(Control, FileChangedOnDisk) {
    const std::string replacements[] = {
        "",
        "CONTROL ( )",
        std::string(sizeof kControl - 1, ' '),
        std::string(kControl).substr(0, 400),
        std::string(kControl).substr(37),
        "CONTROL ( TEST = dcgain ( VARIABLE = gain ( VALUE \"x\" ) ) )",
    };
    // A failing lookup must have posted its reason.
    auto posted_if_failed = [](bool ok) { return ok || error_pending(); };
    for (const auto& replacement : replacements) {
        open();
        ASSERT_EQ(CntlBegin("dcgain"), 0);
        StepRecord s;
        ASSERT_NE(CntlFirstStep("CH1", &s), nullptr);
        rewrite(replacement);
        VariableRecord v;
        for (int16_t scope : {SCOPE_TEST, SCOPE_SECTION, SCOPE_STEP}) {
            clear_error();
            EXPECT_TRUE(posted_if_failed(CntlVar("gain", &v, scope) == 0)) << scope;
        }
        TextList list;
        clear_error();
        EXPECT_TRUE(posted_if_failed(CntlMText("intro", &list, SCOPE_TEST) >= 0));
        double d;
        clear_error();
        EXPECT_TRUE(posted_if_failed(CntlTabFirst("volts", &d) != nullptr));
        clear_error();
        while (CntlTabNext(&d)) {
        }
        clear_error();
        while (CntlNextStep(&s)) {
        }
        EXPECT_TRUE(error_pending());
        clear_error();
        EXPECT_TRUE(posted_if_failed(CntlFirstStep("CH2", &s) != nullptr));
        TextList names, tests, funcs;
        if (get_proc(&names) > 0) {
            clear_error();
            EXPECT_TRUE(posted_if_failed(get_test("CAL", &tests, &funcs) >= 0));
        }
        init_cntlfile();
        cntl_free();
    }
    // An emptied file loses every block.
    open();
    ASSERT_EQ(CntlBegin("dcgain"), 0);
    StepRecord s;
    ASSERT_NE(CntlFirstStep("CH1", &s), nullptr);
    rewrite("");
    VariableRecord v;
    EXPECT_EQ(CntlVar("gain", &v, SCOPE_SECTION), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> SECTION OFFSET NOT FOUND");
    EXPECT_EQ(CntlVar("gain", &v, SCOPE_STEP), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> STEP OFFSET NOT FOUND");
    EXPECT_EQ(CntlNextStep(&s), nullptr);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> STEP OFFSET NOT FOUND");
    TextList names, tests, funcs;
    ASSERT_EQ(get_proc(&names), 2);
    EXPECT_EQ(get_test("CAL", &tests, &funcs), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> SEQ CAL OFFSET NOT FOUND");
    init_cntlfile();

    // A shift of the whole file moves every offset: the test is lost.
    open();
    ASSERT_EQ(CntlBegin("dcgain"), 0);
    rewrite("  " + std::string(kControl));
    EXPECT_EQ(CntlVar("gain", &v, SCOPE_TEST), -1);
    EXPECT_EQ(last_error(), "CONTROL ERROR-> dcgain TEST OFFSET NOT FOUND");
}

}  // namespace

namespace {

// The control file that ships with the station passes the index pass, and
// every test its sequences name is a TEST block of the file.
TEST_F(Control, StationControlFileIsConsistent) {
    std::FILE* f = std::fopen(MOSK_SOURCE_DIR "/station/VDX540.CON", "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    open(text);
    EXPECT_FALSE(g_run.info[INFO_CONTROL_REVISION].empty());
    TextList names = nullptr;
    const int16_t sequences = get_proc(&names);
    ASSERT_GT(sequences, 0) << last_error();
    for (int i = 0; i < sequences; ++i) {
        const std::string seq = names[i];
        TextList tests = nullptr, funcs = nullptr;
        const int16_t n = get_test(seq, &tests, &funcs);
        ASSERT_GT(n, 0) << seq << ": " << last_error();
        for (int k = 0; k < n; ++k) EXPECT_EQ(CntlUtil(tests[k]), 0) << seq << " " << tests[k];
    }
}

// What a procedure reads, by level: "V:name" a variable, "T:name" a text,
// "T4:name" a text of at least four lines.
struct ControlNeeds {
    const char* function;
    bool has_sections;
    bool reports_cal_status;  // a member of a calibration group
    std::vector<std::string> test, section, step;
};

const ControlNeeds kNeeds[] = {
    {"cold_start", true, false, {"T:HELPTOPIC", "V:WARMUP_TIME"}, {}, {"V:SPC_CAL_STAT"}},
    {"spc", true, false, {"T:HELPTOPIC"}, {}, {"V:SPC_CAL_STAT", "V:SPC_CAL_TIMEOUT"}},
    {"cvr_calibration", true, true,
     {"T:HELPTOPIC", "T:ACQMODE", "T:MF_SET", "T:FAILWARN", "T:PSSETUP", "T:PSSETUP2", "V:DAC_NUMBER",
      "V:CVR_VOLTAGE", "V:CHANNEL", "V:CLIP_LEVEL", "V:DEFAULT_CVR_GAIN", "V:CVR_CAL_ADDR",
      "V:CVR_CAL_STATUS"},
     {},
     {"V:DAC_START_LOW", "V:DAC_START_HIGH", "V:DAC_VOLT_RANGE", "V:VOLTSPERDIV"}},
    {"lf_cal", true, true, {"T:HELPTOPIC", "V:FC_START", "V:TOP_START", "V:LEN"}, {"T:CONNECT"},
     {"V:DACNUMBER", "V:ADDRESS", "V:OFFSET", "T:DUT_SETUP"}},
    {"dc_gains", true, false, {"T:HELPTOPIC", "T:DUT_SET", "V:ACQ_DELAY", "V:SEC_STEP_OFFSET"},
     {"T:TIMEPERDIV", "V:DC_RANGE", "T:CHANNELS"}, {"T4:VARS"}},
    {"temperature_set", false, false, {"T:HELPTOPIC", "V:CAL_TEMP"}, {}, {}},
    {"dc_balances", true, false, {"T:HELPTOPIC", "T:DUT_SET", "V:SEC_STEP_OFFSET"}, {"T:TIMEPERDIV", "T:CHANNELS"},
     {"T4:VARS"}},
    {"offset_accuracy", true, false, {"T:HELPTOPIC", "T:MF_SET", "V:SEC_STEP_OFFSET"}, {"T:CHANNELS"},
     {"V:VOLTSPERDIV", "V:OFFSET"}},
    {"random_noise", true, false,
     {"T:HELPTOPIC", "V:SEC_STEP_OFFSET", "V:RECORDLENGTH", "T:ACQMODE", "T:PP_OR_RMS"}, {"T:CHANNELS"},
     {"T:COUPLING", "T:IMPEDANCE", "T:BANDWIDTH", "V:VOLTSPERDIV", "V:TIMEBASE"}},
};

// Empty when the item is there, else the lookup's message.
std::string missing(const std::string& item, int16_t scope) {
    const size_t colon = item.find(':');
    const std::string kind = item.substr(0, colon), name = item.substr(colon + 1);
    if (kind == "V") {
        VariableRecord v;
        return CntlVar(name, &v, scope) == 0 ? "" : last_error();
    }
    TextList list = nullptr;
    const int16_t n = CntlMText(name, &list, scope);
    if (n < 0) return last_error();
    if (kind == "T4" && n < 4) return name + " has " + std::to_string(n) + " lines";
    return "";
}

std::vector<std::string> copy_list(TextList list) {
    std::vector<std::string> out;
    for (; list && *list; ++list) out.emplace_back(*list);
    return out;
}

std::string read_station_file() {
    std::FILE* f = std::fopen(MOSK_SOURCE_DIR "/station/VDX540.CON", "rb");
    std::string text;
    if (!f) return text;
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

// Every test of the station's sequences holds what its procedure reads, at
// the level it reads it, and so do the utility blocks of every run.
TEST_F(Control, StationControlFileHoldsWhatTheProceduresRead) {
    open(read_station_file());
    TextList names = nullptr;
    const std::vector<std::string> sequences = copy_list(get_proc(&names) > 0 ? names : nullptr);
    ASSERT_FALSE(sequences.empty()) << last_error();

    EXPECT_EQ(CntlUtil("ERROR_LOG"), 0) << last_error();
    if (CntlUtil("ERROR_LOG") == 0) {
        for (const char* item : {"T:OK_LOG_ERRORS", "T:OK_DIAG_ERRORS"}) EXPECT_EQ(missing(item, SCOPE_TEST), "");
    }

    for (const auto& seq : sequences) {
        g_run.sequence_name = seq;
        TextList tests = nullptr, funcs = nullptr;
        ASSERT_GT(get_test(seq, &tests, &funcs), 0) << seq;
        const std::vector<std::string> test_names = copy_list(tests), functions = copy_list(funcs);

        // Turn-on: the sequence's section and the limits of its first step.
        ASSERT_EQ(CntlUtil("SETUP_DUT"), 0);
        for (const char* item : {"T:HELPTOPIC", "T:REC_LENGTHS", "T:SHIP_REV"})
            EXPECT_EQ(missing(item, SCOPE_TEST), "") << seq;
        StepRecord s;
        ASSERT_NE(CntlFirstUtil(seq, &s), nullptr) << seq << ": " << last_error();
        EXPECT_LT(s.absolute[0], s.absolute[1]) << seq;
        for (const char* item : {"T:OPER_WARMUP", "T:ENTER_TEMP"}) EXPECT_EQ(missing(item, SCOPE_SECTION), "") << seq;
        for (const char* item : {"T:CONNECT_PWR", "T:CONNECT_SM", "T:TURN_ON", "V:HUMIDITY"})
            EXPECT_EQ(missing(item, SCOPE_STEP), "") << seq;

        auto needs_of = [&](const std::string& test) -> const ControlNeeds* {
            const auto at = std::find(test_names.begin(), test_names.end(), test);
            if (at == test_names.end()) return nullptr;
            for (const auto& n : kNeeds)
                if (functions[static_cast<size_t>(at - test_names.begin())] == n.function) return &n;
            return nullptr;
        };

        // Calibration groups name tests of this sequence whose procedures
        // report a calibration status, or the group never completes.
        ASSERT_EQ(CntlUtil("CAL_START"), 0);
        for (const char* item : {"T:NV_RAM_SWITCH"}) EXPECT_EQ(missing(item, SCOPE_TEST), "") << seq;
        TextList groups = nullptr;
        ASSERT_GT(CntlMText(seq, &groups, SCOPE_TEST), 0) << seq;
        for (const auto& group : copy_list(groups)) {
            if (group == "NONE") continue;
            ASSERT_NE(CntlFirstUtil(group, &s), nullptr) << group << ": " << last_error();
            EXPECT_EQ(missing("V:CALSTATUS_ADDR", SCOPE_STEP), "") << group;
            TextList members = nullptr;
            ASSERT_GT(CntlMText("TEST_NAMES", &members, SCOPE_STEP), 0) << group;
            for (const auto& member : copy_list(members)) {
                const ControlNeeds* n = needs_of(member);
                EXPECT_TRUE(n && n->reports_cal_status)
                    << group << " names " << member << ", which " << seq << " does not run as a calibration";
            }
        }

        for (size_t t = 0; t < test_names.size(); ++t) {
            const std::string where = seq + "/" + test_names[t];
            const ControlNeeds* needs = needs_of(test_names[t]);
            ASSERT_NE(needs, nullptr) << where << " runs " << functions[t];
            ASSERT_EQ(CntlUtil(test_names[t]), 0) << where;
            for (const auto& item : needs->test) EXPECT_EQ(missing(item, SCOPE_TEST), "") << where;
            if (!needs->has_sections) continue;
            TextList sections = nullptr;
            ASSERT_GT(CntlMText("SECTIONS", &sections, SCOPE_TEST), 0) << where;
            for (const auto& section : copy_list(sections)) {
                ASSERT_NE(CntlFirstUtil(section, &s), nullptr) << where << "/" << section << ": " << last_error();
                for (const auto& item : needs->section)
                    EXPECT_EQ(missing(item, SCOPE_SECTION), "") << where << "/" << section;
                do {
                    const std::string at = where + "/" + section + " step " + std::to_string(s.step_number);
                    EXPECT_NE(s.units, nullptr) << at << " has no limits for " << seq;
                    // A DAC section of cvr_calibration only reports what its gain sections found.
                    const bool reports_only =
                        functions[t] == "cvr_calibration" && section.find("DAC") != std::string::npos;
                    if (!reports_only) {
                        for (const auto& item : needs->step) EXPECT_EQ(missing(item, SCOPE_STEP), "") << at;
                    }
                    if (functions[t] == "cvr_calibration") {
                        const std::string name = s.step_name ? s.step_name : "";
                        EXPECT_TRUE(name.find("X100") != std::string::npos || name.find("X10") != std::string::npos ||
                                    name.find("X1 ") != std::string::npos)
                            << at << ": no range in '" << name << "'";
                    }
                } while (CntlNextStep(&s));
            }
        }
    }
}

}  // namespace

namespace {

// A sequence rewritten in place after the index pass: get_test reports what
// it finds at the recorded offset.
TEST_F(Control, SequenceChangedOnDisk) {
    const std::string head = "CONTROL ( SEQUENCE = run ( ";
    struct Case {
        const char* tail;
        const char* want;
    } cases[] = {
        {"= b ) )", "CONTROL ERROR-> SEQ BLOCK - MISSING TESTNAME"},
        {"a b ) )", "CONTROL ERROR-> SEQ BLOCK - MISSING EQUAL SIGN"},
        {"a = 1 ) )", "CONTROL ERROR-> SEQ BLOCK - MISSING FUNCTION NAME"},
        {"a = b c = d )", "CONTROL ERROR-> SEQ BLOCK - MISSING ')' OR ','"},
        {"a = b ( c = d ) )", "CONTROL ERROR-> SEQ BLOCK - MISSING ')' OR ','"},
        {"a = b, x = y, c = d, e = f )", nullptr},
    };
    for (const auto& c : cases) {
        open(head + "a = b, c = d ) )");
        TextList names, tests, funcs;
        ASSERT_EQ(get_proc(&names), 1);
        rewrite(head + c.tail);
        clear_error();
        const int16_t n = get_test("RUN", &tests, &funcs);
        if (c.want) {
            EXPECT_EQ(n, -1) << c.tail;
            EXPECT_EQ(last_error(), c.want) << c.tail;
        } else {
            // The entries counted now are the entries read.
            ASSERT_EQ(n, 4) << c.tail;
            EXPECT_STREQ(tests[3], "e");
            EXPECT_EQ(tests[4], nullptr);
        }
        init_cntlfile();
    }
}

// A table rewritten in place after its first number was read.
TEST_F(Control, TableChangedOnDisk) {
    const std::string head = "CONTROL ( TEST = t ( TABLE = grid ( 1";
    struct Case {
        const char* tail;
        const char* want;
    } cases[] = {
        {"", "CONTROL ERROR-> TABLE OFFSET NOT FOUND"},
        {" 2 ) ) )", "CONTROL ERROR-> LINE (1) -  TABLE BLOCK EXPECTED ')'"},
        {", x ) ) )", "CONTROL ERROR-> LINE (1) -  EXPECTED A CONSTANT"},
        {", @ ) ) )", "CONTROL ERROR-> LINE (1) -  INVALID CHARACTER"},
    };
    for (const auto& c : cases) {
        open(head + ", 2 ) ) )");
        ASSERT_EQ(CntlUtil("t"), 0);
        double d = 0;
        ASSERT_NE(CntlTabFirst("grid", &d), nullptr);
        rewrite(c.tail[0] ? head + c.tail : std::string("CONTROL"));
        clear_error();
        EXPECT_EQ(CntlTabNext(&d), nullptr) << c.tail;
        EXPECT_EQ(last_error(), c.want) << c.tail;
        init_cntlfile();
    }
}

}  // namespace
