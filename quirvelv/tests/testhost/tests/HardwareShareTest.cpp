// Plug-in instances of one host sharing a simulated unit on the virtual USB
// link. Beside the first instance (driven through its hardware console) runs
// an instance of the standalone application, the one kind of instance that
// synchronises a unit by itself when the unit appears. The unit's own log of
// synchronisations tells who asked for it and when.
#include <algorithm>

#include "HardwareLinkSupport.h"

using hwlinktests::HardwareLink;
using hwlinktests::WaitLong;
using Korvane::UnitSim::Testing::UnitSimProcess;

namespace {

// How many synchronisations the unit served: each one ends with the
// subscription to all parameters.
long Synchronisations(const UnitSimProcess& unit)
{
    const auto log = unit.Command("sync-log");
    return std::count(log.begin(), log.end(), std::string("subscribe"));
}

class HardwareShare : public HardwareLink {
protected:
    void TearDown() override
    {
        standalone.reset();
        HardwareLink::TearDown();
    }

    // An instance of the standalone application (known by the host's name).
    void MakeStandalone()
    {
        testhost::SetStubEngine("");
        standalone = std::make_unique<testhost::RawInstance>(*module, plugintests::InstrumentCid());
        ASSERT_TRUE(standalone->Created());
        standalone->context.hostName = "Standalone Korvane";
        ASSERT_TRUE(standalone->Start());
    }

    std::unique_ptr<testhost::RawInstance> standalone;
    friend int InstanceState(HardwareShare& test);
};

// The first instance's "Instance State" item as its console reads it
// ("Instance State: <index>(<normalised>)"): 0 unit chosen, 1 synchronised,
// 2 no unit; -1 when the reply has another form.
int InstanceState(HardwareShare& test);

const std::string kKey = "1538-QVSHARE1-USB";
const std::string kLinked = "Link with connection: " + kKey + " Status: OK";

int InstanceState(HardwareShare& test)
{
    const std::string reply = test.Ask("get \"Instance State\"");
    const std::string prefix = "Instance State: ";
    if (reply.rfind(prefix, 0) != 0 || reply.size() <= prefix.size())
        return -1;
    return reply[prefix.size()] - '0';
}

} // namespace

TEST_F(HardwareShare, AnInstanceTakesTheUnitTheStandaloneInstanceSynchronisedByItself)
{
    MakeStandalone();
    if (HasFatalFailure())
        return;
    UnitSimProcess& unit = StartUnit("QVSHARE1");
    ASSERT_TRUE(WaitListed("QVSHARE1"));
    // The unit appeared: the standalone instance synchronises it unasked.
    ASSERT_TRUE(WaitLong([&] { return Synchronisations(unit) == 1; })) << Synchronisations(unit);

    // The first instance takes it (a request made while the standalone
    // instance's own one still runs is refused, so it may take a retry).
    EXPECT_TRUE(WaitLong([&] { return Ask("link " + kKey) == kLinked; }));
    // The link's state reaches the instance's own parameter.
    EXPECT_TRUE(WaitLong([&] { return InstanceState(*this) == 1; })) << InstanceState(*this);
    // Taking the unit one holds again succeeds as well.
    EXPECT_EQ(Ask("link " + kKey), kLinked);
}

TEST_F(HardwareShare, AUnitStoppedWhileBoundIsSynchronisedAgainWhenItComesBack)
{
    MakeStandalone();
    if (HasFatalFailure())
        return;
    UnitSimProcess& unit = StartUnit("QVSHARE1");
    ASSERT_TRUE(WaitListed("QVSHARE1"));
    ASSERT_TRUE(WaitLong([&] { return Synchronisations(unit) == 1; }));

    // Gone while bound: no instance lists it any more.
    ASSERT_TRUE(unit.Stop());
    EXPECT_TRUE(WaitLong([&] { return Ask("ld").empty(); }));
    EXPECT_EQ(Ask("link " + kKey), "Link with connection: " + kKey + " Status: KO");
    EXPECT_NE(InstanceState(*this), 1);

    // Back (a fresh unit process with an empty log): the standalone instance,
    // released when the unit went, synchronises it again by itself, and the
    // first instance can still take it.
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(WaitListed("QVSHARE1"));
    EXPECT_TRUE(WaitLong([&] { return Synchronisations(unit) == 1; })) << Synchronisations(unit);
    EXPECT_TRUE(WaitLong([&] { return Ask("link " + kKey) == kLinked; }));
    EXPECT_TRUE(WaitLong([&] { return InstanceState(*this) == 1; })) << InstanceState(*this);
}
