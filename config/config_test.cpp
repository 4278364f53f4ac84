#include "config/config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/globals.h"
#include "executive/os_env.h"
#include "executive/os_err.h"
#include "sim/scripted_device.h"
#include "tests/bus_fixture.h"

namespace {

using mosk_test::BusScenario;

class Inventory : public BusScenario {
protected:
    // The class/unit/driver of every entry, in list order.
    static std::vector<std::string> listing() {
        std::vector<std::string> out;
        for (InstrEntry* e = inventory(); e; e = e->next)
            out.push_back(std::string(InstrEntry::text(e->name)) + " " + std::to_string(e->unit) + " " +
                          InstrEntry::text(e->driver) + " @" + std::to_string(e->address));
        return out;
    }
    static InstrEntry* entry(const char* driver) {
        for (InstrEntry* e = inventory(); e; e = e->next)
            if (e->driver && *e->driver == driver) return e;
        return nullptr;
    }
};

using V = std::vector<std::string>;

TEST_F(Inventory, ReadsThisStationsBlocksLastFirst) {
    g_config(block("Dm", "hp3456a", 1, 22, "n/a",
                   "IIDNO \"second id\" IUNIT \"3\" IUNIT \"1\" ISERIALNO \"S1\" ISADDRESS \"4\"") +
             // Another station's block may hold tags this station does not know.
             "CEDAT ( ISYSTEMNO \"2\" INAME \"Sg\" NAME \"x\" STEP 3 ( ) IDDRIVER \"hp8642a\" )\n" +
             block("Ps", "dp4400", 1, 5) + block("Dm", "fl8842a", 1, 3));
    ASSERT_EQ(read_g_config(), 0) << last_error();
    EXPECT_EQ(listing(), (V{"Dm 1 fl8842a @3", "Ps 1 dp4400 @5", "Dm 1 hp3456a @22"}));
    EXPECT_EQ(g_run.inventory_revision, "2.7");
    EXPECT_EQ(g_run.info[INFO_INVENTORY_PATH], "C:\\KOVMOSK\\FILES\\g_config");

    // A text tag keeps its first value, a number tag its last.
    const InstrEntry* dm = entry("hp3456a");
    EXPECT_STREQ(InstrEntry::text(dm->id_number), "ID-Dm1");
    EXPECT_EQ(dm->unit, 1);
    EXPECT_EQ(dm->secondary, 4);
    EXPECT_STREQ(InstrEntry::text(dm->serial_number), "S1");
    EXPECT_FALSE(dm->cal_date.has_value());
    EXPECT_EQ(entry("dp4400")->secondary, -1);
    EXPECT_EQ(entry("dp4400")->used, 0);
}

TEST_F(Inventory, AddressAndUnitMayComeFromAnEarlierBlock) {
    g_config(block("Ps", "dp4400", 2, 5) +
             "CEDAT ( ISYSTEMNO \"1\" INAME \"*Sg\" IDDRIVER \"sg253\" IIDNO \"P1\" IDUEDATE \"n/a\" )\n");
    ASSERT_EQ(read_g_config(), 0) << last_error();
    EXPECT_EQ(listing(), (V{"*Sg 2 sg253 @5", "Ps 2 dp4400 @5"}));
}

TEST_F(Inventory, FileFaultsAreNamedWithTheirLine) {
    const std::string rev = "GVERSION \"$Revision: 1.1 $\"\n";
    const std::string ok = block("Dm", "hp3456a", 1, 22);
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"CEDAT ( ISYSTEMNO \"1\" )", "MOSK ERROR-> G_CONFIG VERSION NUMBER NOT FOUND"},
        {"GVERSION \"no revision here\"\n" + ok, "MOSK ERROR-> G_CONFIG VERSION NUMBER NOT FOUND"},
        {"GVERSION\n1.1\n", "MOSK ERROR-> LINE 2 in G_CONFIG FILE, EXPECTED A STRING"},
        {rev + ok + "INAME \"Dm\"", "MOSK ERROR-> LINE 3 in G_CONFIG - REQUIRED CEDAT "},
        {rev + "CEDAT ISYSTEMNO \"1\"", "MOSK ERROR-> LINE 2 in G_CONFIG FILE MISSING '('"},
        {rev + "CEDAT ( INAME \"1\"", "MOSK ERROR-> LINE 2 in G_CONFIG - REQUIRED ISYSTEMNO "},
        {rev + "CEDAT ( ISYSTEMNO 1", "MOSK ERROR-> LINE 2 in G_CONFIG FILE, EXPECTED A STRING"},
        {rev + "CEDAT ( ISYSTEMNO \"1\"\n FOO \"x\" )", "MOSK ERROR-> LINE 3 in G_CONFIG FILE - UNDEFINED TAG"},
        {rev + "CEDAT ( ISYSTEMNO \"1\"\n INAME Dm )", "MOSK ERROR-> LINE 3 in G_CONFIG FILE, EXPECTED A STRING"},
        {rev + "CEDAT ( ISYSTEMNO \"1\"\n NAME \"Dm\" )", "MOSK ERROR-> LINE 3 in G_CONFIG FILE - TAG NOT DEFINED"},
        {rev + "CEDAT ( ISYSTEMNO \"1\"\n INAME \"Dm\"\n", "MOSK ERROR-> LINE 4 in G_CONFIG FILE MISSING ')'"},
        {rev + "CEDAT ( ISYSTEMNO \"1\" INAME \"Dm\" IDDRIVER \"hp3456a\" IUNIT \"1\" IADDRESS \"2\" IDUEDATE \"n/a\" )",
         "MOSK ERROR-> REQUIRED ITEM UNDEFINED IN G_CONFIG FILE"},
        {rev + "CEDAT ( ISYSTEMNO \"1\" INAME \"Dm\" IDDRIVER \"hp3456a\" IADDRESS \"2\" IIDNO \"1\" IDUEDATE \"n/a\" )",
         "MOSK ERROR-> REQUIRED ITEM UNDEFINED IN G_CONFIG FILE"},
        {rev + "\n\nCEDAT ( ISYSTEMNO \"1\" @ )", "MOSK ERROR-> LINE 4 in G_CONFIG FILE, INVALID CHARACTER"},
        // A lexer error in another station's block stops the read too.
        {rev + "CEDAT ( ISYSTEMNO \"2\" INAME \"unended )", "MOSK ERROR-> LINE 2 in G_CONFIG FILE, INVALID CHARACTER"},
        // Numbers past 16 bits or with other characters are refused, not wrapped.
        {rev + block("Dm", "hp3456a", 1, 99999), "MOSK ERROR-> LINE 2 in G_CONFIG FILE, BAD IADDRESS \"99999\""},
        {rev + "CEDAT ( ISYSTEMNO \"1\" IUNIT \"1O\" )", "MOSK ERROR-> LINE 2 in G_CONFIG FILE, BAD IUNIT \"1O\""},
        {rev + "CEDAT ( ISYSTEMNO \"65537\" )", "MOSK ERROR-> LINE 2 in G_CONFIG FILE, BAD ISYSTEMNO \"65537\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        file("g_config", c.text);
        clear_error();
        EXPECT_EQ(read_g_config(), -1);
        EXPECT_EQ(last_error(), c.message);
    }
}

TEST_F(Inventory, MissingFileAndEntriesBeforeAFault) {
    clear_error();
    EXPECT_EQ(read_g_config(), -1);
    EXPECT_EQ(last_error(), "MOSK ERROR-> UNABLE TO OPEN G_CONFIG FILE");

    // The entries accepted before the fault stay listed, but the inventory
    // is not loaded and the next need reads the file again.
    g_config(block("Dm", "hp3456a", 1, 22) + block("Ps", "dp4400", 1, 5) + "CEDAT ( ISYSTEMNO \"1\" IUNIT");
    EXPECT_EQ(load_inventory(), -1);
    EXPECT_EQ(listing(), (V{"Ps 1 dp4400 @5", "Dm 1 hp3456a @22"}));
    EXPECT_FALSE(inventory_loaded());
    g_config(block("Dm", "hp3456a", 1, 22));
    EXPECT_EQ(load_inventory(), 0);
    EXPECT_TRUE(inventory_loaded());
    EXPECT_EQ(listing(), (V{"Dm 1 hp3456a @22"}));
}

TEST_F(Inventory, TheShippedInventoryLoadsForEveryStation) {
    station_files();
    for (int16_t station : {1, 2}) {
        g_run.station_number = station;
        free_inventory();
        ASSERT_EQ(load_inventory(), 0) << last_error();
        EXPECT_FALSE(saw("WARNING!"));
        int duts = 0;
        for (InstrEntry* e = inventory(); e; e = e->next) duts += *e->name == "Dut";
        EXPECT_EQ(duts, 1);
    }
}

// ---- Lookups ----

TEST_F(Inventory, FindInstrumentRules) {
    g_config(block("Dm", "hp3456a", 1, 22) + block("Dm", "fl8842a", 1, 3) + block("Dm", "hp3478a", 2, 4) +
             block("*Sg", "sg254", 1, 0) + block("Sg", "fl6060a", 2, 6));
    ASSERT_EQ(load_inventory(), 0);
    set_instr_layer_started(true);

    // The later of two blocks for one class and unit.
    EXPECT_STREQ(find_instrument("Dm", 1), "fl8842a");
    EXPECT_EQ(current_address(), 3);
    EXPECT_EQ(real_instrument(), 1);
    // Any unit: the first entry of the list.
    EXPECT_STREQ(find_instrument("Dm", -1), "hp3478a");
    EXPECT_EQ(current_instrument()->used, 1);

    // A manual entry: its exact unit only, the current instrument unchanged.
    EXPECT_STREQ(find_instrument("Sg", 1), "sg254");
    EXPECT_EQ(real_instrument(), 0);
    EXPECT_STREQ(InstrEntry::text(current_instrument()->driver), "hp3478a");
    EXPECT_STREQ(find_instrument("Sg", -1), "fl6060a");
    EXPECT_EQ(real_instrument(), 1);

    clear_error();
    EXPECT_EQ(find_instrument("Pm", 1), nullptr);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> DEVICE: Pm NOT FOUND IN g_config");

    // While every instrument is reset, lookups mark nothing used.
    for (InstrEntry* e = inventory(); e; e = e->next) e->used = 0;
    set_instr_resetting(true);
    EXPECT_STREQ(find_instrument("Dm", 2), "hp3478a");
    set_instr_resetting(false);
    EXPECT_EQ(current_instrument()->used, 0);
}

// ---- Due dates ----

class DueDates : public Inventory {
protected:
    void today(int y, int m, int d) { plat::clock_set_date(y, m, d); }
    std::string inventory_with(const std::vector<std::string>& dues) {
        std::string blocks;
        int unit = 1;
        for (const std::string& due : dues) blocks += block("Dm", "hp3456a", unit++, 22, due);
        return blocks;
    }
    // The lines of the warning screen whose title holds `title`, or "".
    std::string screen_with(const char* title) {
        const int i = first_screen_with(title);
        return i < 0 ? "" : screens()[static_cast<size_t>(i)];
    }
};

TEST_F(DueDates, TwoWeeksWindowAndPastDates) {
    today(1992, 1, 1);
    struct Case {
        const char* due;
        int want;  // 0 neither, 1 within two weeks, 2 past, 3 invalid
    } cases[] = {
        {"12/31/91", 2}, {"1/10/92", 1}, {"01/14/92", 1}, {"1/15/92", 0}, {"01/01/92", 1},
        {"n/a", 0},      {"N/A", 0},     {"12/31/1991", 2}, {"2/1/1992", 0}, {"1/1/2092", 0},
        {"1992/12/31", 3}, {"soon", 3},  {"1/2", 3},      {"13/1/92", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.due);
        g_config(inventory_with({c.due}));
        keys().screens.clear();
        clear_error();
        ASSERT_EQ(read_g_config(), 0);
        const int16_t r = check_due_dates();
        const std::string line = std::string("hp3456a unit #: 1 pool #: ID-Dm1 due: ") + c.due;
        const std::string soon = screen_with("weeks of their calibration due date.");
        EXPECT_EQ(soon.find(line) != std::string::npos, c.want == 1);
        EXPECT_EQ(saw("WARNING! The following instruments are past their"), c.want == 2);
        EXPECT_EQ(r, c.want >= 2 ? -1 : 0);
        if (c.want == 2) {
            EXPECT_EQ(last_error(), "DRIVER ERROR-> AT LEAST ONE INSTRUMENT IS PAST DUE FOR CALIBRATION");
        } else if (c.want == 3) {
            EXPECT_EQ(last_error(), "hp3456a ID-Dm1 HAS INVALID DUE DATE IN GPIB CONFIG FILE");
        }
    }
}

TEST_F(DueDates, TwoDigitYearsAfter2000) {
    today(2031, 6, 15);
    g_config(inventory_with({"6/1/31", "6/20/31", "6/1/2032", "12/31/99"}));
    ASSERT_EQ(read_g_config(), 0);
    EXPECT_EQ(check_due_dates(), -1);
    const std::string past = screen_with("past their");
    EXPECT_NE(past.find("due: 6/1/31"), std::string::npos);
    EXPECT_NE(past.find("due: 12/31/99"), std::string::npos);
    EXPECT_EQ(past.find("6/1/2032"), std::string::npos);
    EXPECT_NE(screen_with("within two").find("due: 6/20/31"), std::string::npos);
}

TEST_F(DueDates, BothScreensListTenAndTheLatestFurtherOne) {
    today(1992, 1, 1);
    std::vector<std::string> dues(12, "1/5/92");
    dues.push_back("12/1/91");
    g_config(inventory_with(dues));
    ASSERT_EQ(read_g_config(), 0);
    EXPECT_EQ(check_due_dates(), -1);
    const std::string soon = screen_with("within two");
    // The list runs from unit 12 (the last block) down; the eleventh line
    // is the last further instrument, unit 1.
    for (int unit : {12, 3, 1}) EXPECT_NE(soon.find("unit #: " + std::to_string(unit) + " "), std::string::npos) << unit;
    EXPECT_EQ(soon.find("unit #: 2 "), std::string::npos);
    EXPECT_LT(first_screen_with("within two"), first_screen_with("past their"));
    EXPECT_NE(screen_with("past their").find("unit #: 13 pool #: ID-Dm13 due: 12/1/91"), std::string::npos);
}

TEST_F(DueDates, PastDueBlocksEveryNeedUntilFixed) {
    today(1992, 1, 1);
    g_config(inventory_with({"12/31/91"}));
    EXPECT_EQ(load_inventory(), -1);
    EXPECT_EQ(load_inventory(), -1);
    int shown = 0;
    for (const std::string& s : screens()) shown += s.find("past their") != std::string::npos;
    EXPECT_GE(shown, 2);
    EXPECT_FALSE(inventory_loaded());
    g_config(inventory_with({"2/1/92"}));
    EXPECT_EQ(load_inventory(), 0);
}

// ---- Messages to the current instrument ----

class InstrIo : public Inventory {
protected:
    void SetUp() override {
        g_config(block("Dm", "hp3456a", 1, 22) + block("Ps", "dp4400", 1, 5));
        ASSERT_EQ(load_inventory(), 0);
        set_instr_layer_started(true);
        board0().bus().attach(dmm);
        ASSERT_GE(gpib_online(-1), 0);
        instr_error_flag = 0;
    }
    sim::ScriptedDevice dmm{22};
};

TEST_F(InstrIo, WriteReadAndTypedReplies) {
    ASSERT_STREQ(find_instrument("Dm", 1), "hp3456a");
    dmm.answer("F1R3", "+1.234567E+0\r\n");
    EXPECT_EQ(instr_write("F1R3"), 0);
    double v = 0;
    EXPECT_EQ(instr_read_number(&v), 0);
    EXPECT_DOUBLE_EQ(v, 1.234567);
    dmm.answer("N?", " -42 \n");
    long n = 0;
    EXPECT_EQ(instr_query_int("N?", &n), 0);
    EXPECT_EQ(n, -42);
    EXPECT_EQ(dmm.messages(), (V{"F1R3", "N?"}));
    // Every exchange leaves the device unaddressed.
    EXPECT_FALSE(dmm.listening());
    EXPECT_FALSE(dmm.talking());

    dmm.answer("ID?", "OVLD\n");
    clear_error();
    EXPECT_EQ(instr_query_number("ID?", &v), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> Dm REPLY <OVLD> IS NOT A NUMBER");
    EXPECT_EQ(instr_error_flag, 0);
}

TEST(ReplyNumbers, Forms) {
    struct Case {
        const char* text;
        bool number;
        double value;
        bool integer;
    } cases[] = {
        {"+1.5E+3", true, 1500, false}, {"-0.25\r\n", true, -0.25, false}, {".5", true, 0.5, false},
        {" 12 ", true, 12, true},       {"+7", true, 7, true},             {"", false, 0, false},
        {"++1", false, 0, false},       {"1.0V", false, 0, false},         {"nan", false, 0, false},
        {"inf", false, 0, false},       {"1e999", false, 0, false},        {"1 2", false, 0, false},
        {"99999999999999999999", true, 1e20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double d = -1;
        EXPECT_EQ(parse_reply_number(c.text, &d), c.number);
        if (c.number) {
            EXPECT_DOUBLE_EQ(d, c.value);
        }
        long l = -1;
        EXPECT_EQ(parse_reply_int(c.text, &l), c.integer);
        if (c.integer) {
            EXPECT_EQ(l, static_cast<long>(c.value));
        }
    }
}

TEST_F(InstrIo, SilentInstrumentIsShownAtOnce) {
    ASSERT_STREQ(find_instrument("Ps", 1), "dp4400");  // nothing at address 5
    clear_error();
    EXPECT_EQ(instr_write("V1+0500000"), -1);
    EXPECT_EQ(instr_error_flag, -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> Ps WON'T COMMUNICATE");
    EXPECT_TRUE(saw("DRIVER ERROR-> Ps WON'T COMMUNICATE"));

    instr_error_flag = 0;
    char buf[256] = "stale";
    ASSERT_STREQ(find_instrument("Dm", 1), "hp3456a");
    dmm.faults.mute = true;
    EXPECT_EQ(instr_read(buf), -1);
    EXPECT_EQ(instr_error_flag, -1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(instr_poll(), 255);
}

TEST_F(InstrIo, PollAndWait) {
    ASSERT_STREQ(find_instrument("Dm", 1), "hp3456a");
    dmm.set_status(0);
    EXPECT_EQ(g_wait(0), 0);
    EXPECT_EQ(dmm.polls(), 1);
    const int64_t t0 = plat::clock_us();
    EXPECT_EQ(g_wait(2), 0);
    EXPECT_GE(plat::clock_us() - t0, 2000000);
    dmm.set_status(0x11);
    EXPECT_EQ(instr_poll(), 0x11);
    EXPECT_EQ(g_wait(5), 0x11);
    clear_error();
    EXPECT_EQ(g_wait(-1), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> NEGATIVE TIMEOUT GIVEN TO G_WAIT FUNCTION");
}

}  // namespace
