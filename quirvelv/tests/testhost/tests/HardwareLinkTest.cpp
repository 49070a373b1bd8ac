// Plug-in instances in one host beside simulated units on the virtual USB
// link (the library beside this program stands in for libusb): the first
// instance's hardware console lists, links and unlinks the units while a
// second instance is registered with the same process-wide manager, and a
// unit that goes away and comes back is followed; a project saved
// synchronised and restored where no unit can be had does not claim a link.
#include "HardwareLinkSupport.h"

using hwlinktests::ChunkInstanceState;
using hwlinktests::HardwareLink;
using hwlinktests::WithChunkInstanceState;
using hwlinktests::WaitLong;
using Korvane::UnitSim::Testing::UnitSimProcess;

TEST_F(HardwareLink, ConsoleListsLinksAndUnlinksUnitsBesideASecondInstance)
{
    StartUnit("QVSHAREA");
    StartUnit("QVSHAREB");
    ASSERT_TRUE(WaitListed("QVSHAREA") && WaitListed("QVSHAREB")) << Ask("ld");
    EXPECT_EQ(Ask("link 1538-QVSHAREA-USB"), "Link with connection: 1538-QVSHAREA-USB Status: OK\n");
    EXPECT_EQ(Ask("unlink"), "Unklink with connection: QVSHAREA-USB");
}

TEST_F(HardwareLink, AUnitThatDisappearsAndComesBackIsFollowed)
{
    UnitSimProcess& unit = StartUnit("QVRETURN");
    ASSERT_TRUE(WaitListed("QVRETURN"));
    ASSERT_EQ(Ask("link 1538-QVRETURN-USB"), "Link with connection: 1538-QVRETURN-USB Status: OK\n");

    // Gone while bound: no unit is listed any more.
    ASSERT_TRUE(unit.Stop());
    EXPECT_TRUE(WaitLong([&] { return Ask("ld").empty(); }));

    // Back: listed again, and it links again.
    ASSERT_TRUE(unit.Start());
    ASSERT_TRUE(WaitListed("QVRETURN"));
    EXPECT_EQ(Ask("link 1538-QVRETURN-USB"), "Link with connection: 1538-QVRETURN-USB Status: OK\n");
}

TEST_F(HardwareLink, AProjectSavedSynchronisedShowsTheLinkAsItIsAfterTheRestore)
{
    // No unit is visible: the instance knows it has none.
    const auto fresh = second->GetState();
    ASSERT_EQ(ChunkInstanceState(fresh), 2);
    struct Case {
        const char* saved;
        int state;
    };
    const Case cases[] = {{"synchronised", 1}, {"unit chosen", 0}, {"no unit", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        const auto saved = WithChunkInstanceState(fresh, c.state);
        ASSERT_EQ(ChunkInstanceState(saved), c.state);
        // The request a synchronised project makes finds no unit; whatever
        // the project says, the restored instance shows that it has none.
        ASSERT_EQ(second->SetState(saved), Steinberg::kResultOk);
        EXPECT_EQ(ChunkInstanceState(second->GetState()), 2);
    }
}
