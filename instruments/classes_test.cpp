// Class dispatch by the inventory's driver name, the generic driver, and the
// reset of every instrument.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "config/config.h"
#include "executive/os_err.h"
#include "instruments/classes.h"
#include "instruments/driver_table.h"
#include "instruments/init_instr.h"
#include "instruments/instr_fixture.h"
#include "platform/brk.h"

namespace {

using mosk_test::Msgs;

TEST(DriverTable, EveryNameOfItsClassOnceInOrder) {
    std::set<std::string> seen;
    for (const DriverRow& r : driver_rows()) {
        const std::string key = std::string(r.cls) + "/" + (r.name ? r.name : "*");
        EXPECT_TRUE(seen.insert(key).second) << key;
        EXPECT_TRUE(r.driver && *r.driver) << key;
    }
    EXPECT_STREQ(find_driver_row("Dm", "fl8842a", false)->driver, "fl8840a");
    EXPECT_STREQ(find_driver_row("Sg", "fl6060b", false)->driver, "fl6060a");
    EXPECT_STREQ(find_driver_row("Sg", "wt6759b10", false)->driver, "wt6700a");
    EXPECT_STREQ(find_driver_row("Cg", "cg7210", false)->driver, "cg7201");
    EXPECT_STREQ(find_driver_row("Rt", "rx3100", false)->driver, "rt_rx3100");
    EXPECT_FALSE(find_driver_row("Rt", "rx3100", true));
    EXPECT_STREQ(find_driver_row("Sm", "rx3100", false)->driver, "rx3100");
    // A manual supply runs the manual driver whatever its name; a manual
    // multimeter has none; the manual generators run their own drivers.
    EXPECT_STREQ(find_driver_row("Ps", "anything", true)->driver, "ps_man");
    EXPECT_FALSE(find_driver_row("Ps", "ps_man", false));
    EXPECT_FALSE(find_driver_row("Dm", "hp3456a", true));
    EXPECT_STREQ(find_driver_row("Sg", "sg254", true)->driver, "sg254");
    EXPECT_FALSE(find_driver_row("Sg", "hp8642a", true));
    EXPECT_FALSE(find_driver_row("Dm", "HP3456A", false));
    EXPECT_STREQ(twin_of("fl8842a"), "fl8842a");
    EXPECT_STREQ(twin_of("si7220"), "si7220");
    EXPECT_EQ(twin_of("sg253"), nullptr);
    EXPECT_EQ(twin_of("nothing"), nullptr);
}

class ClassDispatch : public mosk_test::InstrScenario {};

TEST_F(ClassDispatch, DriverNamesAndManualRules) {
    sim::ScriptedDevice& dmm = device(22);
    inventory(block("Dm", "hp3456a", 1, 22) + block("Dm", "hp3457a", 2, 23) + block("*Dm", "hp3478a", 3, 0) +
              block("Fg", "hp3325a", 1, 17) + block("*Sg", "sg254", 4, 0) + block("*Sg", "hp8642a", 5, 0) +
              block("Sm", "rx3101", 1, 8) + block("Relay", "mi7211", 1, 9));
    double v = 7;
    EXPECT_EQ(Dm("MODE DCV", &v, 1), 0);
    EXPECT_EQ(v, 0);  // the class clears the result
    EXPECT_EQ(dmm.messages(), (Msgs{"S0F1"}));

    struct Case {
        std::function<int16_t()> call;
        const char* message;
    } cases[] = {
        {[&] { return Dm("MODE DCV", &v, 2); }, "DRIVER ERROR-> <hp3457a> NOT SUPPORTED"},
        {[&] { return Dm("MODE DCV", &v, 3); }, "DRIVER ERROR-> NO MANUAL DRIVER FOR hp3478a"},
        {[&] { return Dm("MODE DCV", &v, 9); }, "DRIVER ERROR-> DEVICE: Dm NOT FOUND IN g_config"},
        {[] { return Sg("RESET", 5); }, "DRIVER ERROR-> NO MANUAL DRIVER FOR hp8642a"},
        {[] { return Sm("RESET"); }, "DRIVER ERROR-> UNRECOGNIZED DEVICE"},
        {[] { return Relay("ON", "1", 1); }, "DRIVER ERROR-> <mi7211> NOT SUPPORTED"},
    };
    for (const Case& c : cases) {
        clear_error();
        EXPECT_EQ(c.call(), -1) << c.message;
        EXPECT_EQ(last_error(), c.message);
    }
    // Sg keeps the driver name and unit of its last lookup for its drivers.
    Sg("RESET", 4);
    EXPECT_EQ(class_driver_name(), "sg254");
    EXPECT_EQ(class_unit(), 4);
    EXPECT_EQ(dmm.messages(), (Msgs{"S0F1"}));
}

TEST_F(ClassDispatch, GenericDriver) {
    sim::ScriptedDevice& wsa = device(11);
    sim::ScriptedDevice& pgs = device(12);
    inventory(block("Driver", "wsa617", 1, 11) + block("Driver", "pgs4420", 2, 12) + block("Driver", "xyz", 3, 13));
    char data[256] = "ID?";
    EXPECT_EQ(Driver("reset", data, 1), 0);
    EXPECT_EQ(wsa.messages(), (Msgs{"INIT"}));
    EXPECT_EQ(Driver("RESET", data, 2), 0);
    EXPECT_EQ(pgs.messages(), (Msgs{"*CLS", "*RST"}));
    EXPECT_EQ(Driver("RESET", data, 3), 0);  // nothing to reset

    wsa.answer("ID?", "WSA617\n");
    EXPECT_EQ(Driver("write", data, 1), 0);
    EXPECT_EQ(Driver("READ", data, 1), 0);
    EXPECT_STREQ(data, "WSA617\n");
    wsa.set_status(0x12);
    EXPECT_EQ(Driver("POLL", data, 1), 0x12);
    char secs[] = "2";
    EXPECT_EQ(Driver("WAIT", secs, 1), 0x12);
    clear_error();
    EXPECT_EQ(Driver("TRIGGER", data, 1), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> TRIGGER COMMAND NOT SUPPORTED IN GENERIC DRIVER");
}

class InstrumentReset : public mosk_test::InstrScenario {};

TEST_F(InstrumentReset, FirstLookupResetsEveryInstrumentOnceThenEveryTest) {
    sim::ScriptedDevice& dmm = device(22);
    sim::ScriptedDevice& ps = device(5);
    sim::ScriptedDevice& rt = device(7);
    g_config(block("Dut", "vdx540", 1, 101) + block("Dm", "hp3456a", 1, 22) + block("Ps", "dp4400", 1, 5) +
             block("Rt", "si7220", 1, 7) + block("*Sg", "sg253", 3, 0));
    // Before any lookup init_instr only loads the inventory.
    ASSERT_EQ(init_instr(), 0);
    EXPECT_TRUE(inventory_loaded());
    EXPECT_TRUE(dmm.messages().empty());

    double v = 0;
    ASSERT_EQ(Dm("MODE ACV", &v, 1), 0) << last_error();
    // The entries in list order: the last block first; the DUT and the manual
    // generator are passed over.
    EXPECT_EQ(rt.messages(), (Msgs{"RST"}));
    EXPECT_EQ(ps.messages(), (Msgs{"V1+0000000"}));
    EXPECT_EQ(dmm.messages(), (Msgs{"HS0F1R1Z0T1", "S0F2"}));
    // Resets do not count as use.
    for (InstrEntry* e = ::inventory(); e; e = e->next)
        EXPECT_EQ(e->used, std::string(InstrEntry::text(e->name)) == "Dm" ? 1 : 0) << InstrEntry::text(e->name);

    ASSERT_EQ(init_instr(), 0);
    EXPECT_EQ(dmm.messages().back(), "HS0F1R1Z0T1");
    clear_used_flags();
    for (InstrEntry* e = ::inventory(); e; e = e->next) EXPECT_EQ(e->used, 0);
}

TEST_F(InstrumentReset, OneFailingResetIsShownAndTheOthersStillRun) {
    sim::ScriptedDevice& dmm = device(22);
    sim::ScriptedDevice& rt = device(7);
    inventory(block("Dm", "hp3456a", 1, 22) + block("Ps", "dp4400", 1, 5) + block("Rt", "si7220", 1, 7));
    // Nothing answers at the supply's address 5.
    EXPECT_EQ(Gp_reset(), -1);
    EXPECT_TRUE(saw("DRIVER ERROR-> Ps WON'T COMMUNICATE"));
    EXPECT_EQ(rt.messages(), (Msgs{"RST"}));
    EXPECT_EQ(dmm.messages(), (Msgs{"HS0F1R1Z0T1"}));
    EXPECT_FALSE(instr_resetting());
}

// A meter that rings the break when it receives `text`, as the operator's
// Ctrl-C does while the station talks to it.
class InterruptingDevice : public sim::ScriptedDevice {
public:
    InterruptingDevice(int address, std::string text) : ScriptedDevice(address), text_(std::move(text)) {}
    void on_message(std::string_view m) override {
        ScriptedDevice::on_message(m);
        if (m == text_) plat::break_raise(SIGINT);
    }

private:
    std::string text_;
};

class InterruptedReset : public mosk_test::InstrScenario {
protected:
    void SetUp() override { board0().bus().attach(meter); }
    void TearDown() override {
        board0().bus().detach(meter);
        plat::break_clear();
    }
    InterruptingDevice meter{22, "*"};  // the Fluke's reset
};

// The instruments a sequence used are what the data log lists; an interrupt
// in the middle of the reset at the start of a test must not leave every
// later lookup unmarked.
TEST_F(InterruptedReset, LaterLookupsStillMarkTheirInstrumentUsed) {
    inventory(block("Dm", "fl8840a", 1, 22));
    EXPECT_THROW(Gp_reset(), plat::Break);
    plat::break_clear();
    EXPECT_FALSE(instr_resetting());
    double v = 0;
    ASSERT_EQ(Dm("MODE DCV", &v, 1), 0) << last_error();
    EXPECT_EQ(::inventory()->used, 1);
}

TEST_F(InstrumentReset, PastDueInstrumentKeepsTheLayerFromStarting) {
    device(22);
    g_config(block("Dm", "hp3456a", 1, 22, "1/1/2001"));
    set_instr_layer_started(false);
    double v = 0;
    clear_error();
    EXPECT_EQ(Dm("SEND", &v, 1), -1);
    EXPECT_EQ(last_error(), "DRIVER ERROR-> AT LEAST ONE INSTRUMENT IS PAST DUE FOR CALIBRATION");
    EXPECT_FALSE(instr_layer_started());
    // Every need tries again.
    EXPECT_EQ(init_instr(), -1);
    EXPECT_FALSE(inventory_loaded());
}

}  // namespace
