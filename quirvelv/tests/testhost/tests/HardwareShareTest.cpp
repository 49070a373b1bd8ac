// Plug-in instances of one host sharing a simulated unit on the virtual USB
// link. Beside the first instance (driven through its hardware console) runs
// either an instance of the standalone application, the one kind of instance
// that synchronises a unit by itself when the unit appears, or a second
// plug-in instance that asks for a unit when a project saved synchronised is
// restored into it. The unit's own log of synchronisations tells who asked
// for it and when.
#include <algorithm>
#include <cmath>
#include <future>

#include "HardwareLinkSupport.h"

using hwlinktests::ChunkInstanceState;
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
const std::string kLinked = "Link with connection: " + kKey + " Status: OK\n";

// The id of a host-visible parameter by its title (0, and a failure, when none).
Steinberg::Vst::ParamID ParamIdByTitle(testhost::RawInstance& instance, const std::string& title)
{
    for (Steinberg::int32 i = 0; i < instance.controller->getParameterCount(); ++i) {
        Steinberg::Vst::ParameterInfo info{};
        instance.controller->getParameterInfo(i, info);
        if (testhost::ToAscii(info.title) == title)
            return info.id;
    }
    ADD_FAILURE() << "no parameter " << title;
    return 0;
}

// How many pings of the product the unit has seen since its counters were cleared.
long ProductPings(const UnitSimProcess& unit)
{
    for (const auto& line : unit.Command("product-stats"))
        if (line.rfind("pings ", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The unit's filter cutoff ("Vcf_Cutoff"), bound by name to the plug-in's "Vcf Cutoff".
const std::string kUnitCutoff = "0x1019";

// Turns the unit's cutoff knob to its minimum, then to its maximum, and
// answers whether `linked` followed both moves while `other` kept its value:
// the unit talks to `linked` alone.
bool KnobReachesOnly(const UnitSimProcess& unit, testhost::RawInstance& linked, testhost::RawInstance& other)
{
    const auto linkedId = ParamIdByTitle(linked, "Vcf Cutoff");
    const auto otherId = ParamIdByTitle(other, "Vcf Cutoff");
    const double otherBefore = other.controller->getParamNormalized(otherId);
    const auto value = [&] { return linked.controller->getParamNormalized(linkedId); };
    bool followed = unit.CommandOk("param-set " + kUnitCutoff + " 0") && WaitLong([&] { return value() < 0.75; });
    EXPECT_TRUE(followed) << "after the minimum: " << value();
    followed = followed && unit.CommandOk("param-set " + kUnitCutoff + " 32767") &&
               WaitLong([&] { return value() > 0.95; });
    EXPECT_TRUE(followed) << "after the maximum: " << value();
    EXPECT_EQ(other.controller->getParamNormalized(otherId), otherBefore);
    return followed && other.controller->getParamNormalized(otherId) == otherBefore;
}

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
    EXPECT_EQ(Ask("link " + kKey), "Link with connection: " + kKey + " Status: KO\n");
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

TEST_F(HardwareShare, ASecondInstanceRestoredSynchronisedTakesTheUnitFromTheFirst)
{
    UnitSimProcess& unit = StartUnit("QVSHARE1");
    ASSERT_TRUE(WaitListed("QVSHARE1"));
    ASSERT_EQ(Ask("link " + kKey), kLinked);
    ASSERT_TRUE(WaitLong([&] { return InstanceState(*this) == 1; })) << InstanceState(*this);
    // A project saved while the first instance holds the unit says so.
    const auto saved = first->GetState();
    ASSERT_EQ(ChunkInstanceState(saved), 1);

    // Restored into the second instance, it asks for the unit: the manager
    // takes it from the first, which is released (unit chosen, not
    // synchronised), and synchronises the second, whose pings the unit sees.
    ASSERT_TRUE(unit.CommandOk("product-stats-clear"));
    ASSERT_EQ(second->SetState(saved), Steinberg::kResultOk);
    EXPECT_EQ(ChunkInstanceState(second->GetState()), 1);
    EXPECT_TRUE(WaitLong([&] { return InstanceState(*this) == 0; })) << InstanceState(*this);
    EXPECT_GT(ProductPings(unit), 0);
    // The unit now talks to the second instance alone.
    EXPECT_TRUE(KnobReachesOnly(unit, *second, *first));

    // And the first takes it back the same way, through its console.
    ASSERT_TRUE(unit.CommandOk("product-stats-clear"));
    EXPECT_EQ(Ask("link " + kKey), kLinked);
    EXPECT_TRUE(WaitLong([&] { return ChunkInstanceState(second->GetState()) == 0; }))
        << ChunkInstanceState(second->GetState());
    EXPECT_TRUE(WaitLong([&] { return InstanceState(*this) == 1; })) << InstanceState(*this);
    EXPECT_GT(ProductPings(unit), 0);
    EXPECT_TRUE(KnobReachesOnly(unit, *first, *second));
}

TEST_F(HardwareShare, ARequestWhileAnotherRunsIsRefusedAtOnceAndUnbindsNobody)
{
    using namespace std::chrono_literals;
    UnitSimProcess& unit = StartUnit("QVSHARE1");
    ASSERT_TRUE(WaitListed("QVSHARE1"));
    ASSERT_EQ(Ask("link " + kKey), kLinked);
    const auto saved = first->GetState();
    ASSERT_EQ(ChunkInstanceState(saved), 1);

    // The unit's application keeps quiet: the first instance's next request
    // (for the unit it holds, which synchronises it again) waits in its ping
    // loop.
    ASSERT_TRUE(unit.CommandOk("product-ping-report off"));
    ASSERT_TRUE(unit.CommandOk("product-stats-clear"));
    auto relink = std::async(std::launch::async, [&] { return Ask("link " + kKey); });
    ASSERT_TRUE(WaitLong([&] { return ProductPings(unit) > 0; })) << ProductPings(unit);

    // Meanwhile a project saved synchronised is restored into the second
    // instance: its request is refused at once, without waiting for the
    // running one, and its parameter does not claim the link.
    ASSERT_EQ(second->SetState(saved), Steinberg::kResultOk);
    EXPECT_EQ(relink.wait_for(0s), std::future_status::timeout) << "the refused request waited for the running one";
    EXPECT_EQ(ChunkInstanceState(second->GetState()), 0);

    // The running request ends as it would have: the first holds the unit
    // and the unit talks to it alone; the second took nothing from it.
    ASSERT_TRUE(unit.CommandOk("product-ping-report on"));
    ASSERT_EQ(relink.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(relink.get(), kLinked);
    EXPECT_TRUE(WaitLong([&] { return InstanceState(*this) == 1; })) << InstanceState(*this);
    EXPECT_EQ(ChunkInstanceState(second->GetState()), 0);
    EXPECT_TRUE(KnobReachesOnly(unit, *first, *second));
}
