// The driver table and the simulated station agree: every model driver that
// is built has its instrument on the simulated station, under the twin name
// the table gives, so the bench builds from the same names the drivers are
// chosen by.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "instruments/driver_table.h"
#include "sim/instruments/twin.h"

namespace {

// The classes whose instruments the simulated station models.
const std::set<std::string> kModelled = {"Dm", "Ps", "Rt", "Sm", "Relay", "Sg", "Fg", "Atten", "Pm", "Dc", "Cg", "Osc"};

TEST(DriverTwins, EveryBuiltBusDriverHasItsTwin) {
    int checked = 0;
    for (const DriverRow& r : driver_rows()) {
        if (!kModelled.count(r.cls)) continue;
        // Rows run by hand have no twin; a row whose driver is not built
        // yet need not have one either. The relay unit's handlers run
        // through its class's own dispatch.
        const bool built = r.entry != nullptr || std::string(r.cls) == "Relay";
        if (!built || !r.twin || r.use == Use::Manual) continue;
        EXPECT_TRUE(sim::has_twin(r.twin)) << r.cls << " " << r.name << " -> " << r.twin;
        ++checked;
    }
    EXPECT_GT(checked, 10);
    for (const std::string& d : sim::twin_drivers()) EXPECT_STREQ(twin_of(d.c_str()), d.c_str()) << d;
}

}  // namespace
