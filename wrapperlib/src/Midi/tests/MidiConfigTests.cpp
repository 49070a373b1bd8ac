// The in-memory MIDI configurations: assignments, their removal, the copy a
// factory configuration gets before its first edit, and the announcements.
#include <gtest/gtest.h>

#include "Midi/MidiConfigManager.h"
#include "Midi/OutputMidiManager.h"

namespace Korvane::WrapperLib {
namespace {

struct Recorder : IMidiAssignmentListener
{
    std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> changes;
    void AssignmentChanged(int32_t id, int32_t cc, int32_t ch, float, float, bool fallback) override
    {
        changes.emplace_back(id, cc, ch, fallback);
    }
};

TEST(MidiConfigManager, AssignUnassignAndAnnounce)
{
    MidiConfigManager m;
    Recorder r;
    m.AddAssignmentListener(&r);
    EXPECT_TRUE(m.SetMIDICCAssigned(7, 74, 0, false));
    EXPECT_TRUE(m.SetMIDICCAssigned(7, 71, 3, false));
    EXPECT_TRUE(m.SetMIDICCAssigned(9, 1, 0, true));
    EXPECT_EQ(m.GetConfig(false).GetParamId(74, 0), 7);
    EXPECT_EQ(m.GetConfig(false).GetParamId(74, 1), -1);
    EXPECT_EQ(m.GetControllersOfParam(7, false), (std::vector<std::pair<int32_t, int32_t>>{{74, 0}, {71, 3}}));
    // The fallback configuration answers only when asked for.
    EXPECT_EQ(m.GetMidiAssignment(1, 0, false).paramId, -1);
    EXPECT_EQ(m.GetMidiAssignment(1, 0, true).paramId, 9);

    EXPECT_TRUE(m.SetMIDICCAssigned(7, -1, -1, false));
    EXPECT_TRUE(m.GetControllersOfParam(7, false).empty());
    EXPECT_FALSE(m.SetMIDICCAssigned(7, 130, 0, false));  // no such controller number
    EXPECT_FALSE(m.SetMIDICCAssigned(7, 1, 16, false));   // no such channel
    EXPECT_EQ(r.changes, (std::vector<std::tuple<int32_t, int32_t, int32_t, bool>>{
                             {7, 74, 0, false}, {7, 71, 3, false}, {9, 1, 0, true}, {7, -1, -1, false}}));
}

// The editor's builder asks the manager to confirm the table layout its
// widgets use: 16 channels of 130 controllers (control changes, channel
// aftertouch 128 and pitch bend 129). The last controller of the last
// channel is a valid pair and reads back as itself.
TEST(MidiConfigManager, TablesHave16ChannelsOf130Controllers)
{
    MidiConfigManager m;
    struct Case
    {
        int32_t channels;
        int32_t controllers;
        bool confirmed;
    };
    const Case cases[] = {{16, 130, true}, {16, 128, false}, {15, 130, false}, {17, 130, false},
                          {130, 16, false}, {0, 0, false}};
    const JuceKorvaneLib::DeclarativeUI::BasicMidiAssignmentManager& asSeenByTheBuilder = m;
    for (const Case& c : cases)
        EXPECT_EQ(asSeenByTheBuilder.CheckConfiguration(c.channels, c.controllers), c.confirmed)
            << c.channels << " x " << c.controllers;

    EXPECT_TRUE(m.SetMIDICCAssigned(5, 129, 15, false));
    EXPECT_TRUE(m.SetMIDICCAssigned(5, 128, 0, false));
    EXPECT_EQ(m.GetControllersOfParam(5, false), (std::vector<std::pair<int32_t, int32_t>>{{128, 0}, {129, 15}}));
    EXPECT_EQ(m.GetConfig(false).GetParamId(129, 15), 5);
    EXPECT_EQ(MidiAssignmentConfig::kNbAssignableControllers, 2080);
}

TEST(MidiConfigManager, FactoryConfigurationIsCopiedBeforeItsFirstEdit)
{
    MidiConfigManager m;
    MidiAssignmentConfig factory;
    factory.name = "Pocklet 3";
    factory.factory = true;
    factory.unsaved = false;
    m.AddNamedConfig(factory);
    MidiAssignmentConfig taken = factory;
    taken.name = "Pocklet 3_1";
    m.AddNamedConfig(taken);
    m.SelectConfigForController("Pocklet 3");
    m.PrepareEdit(false);
    EXPECT_EQ(m.GetConfig(false).name, "Pocklet 3_2");  // the first free number
    EXPECT_FALSE(m.GetConfig(false).factory);
    EXPECT_TRUE(m.GetConfig(false).unsaved);
    // A user configuration is edited in place.
    m.PrepareEdit(false);
    EXPECT_EQ(m.GetConfig(false).name, "Pocklet 3_2");
    // The factory one is never removed; a user one that is current leaves none.
    m.RemoveConfig("Pocklet 3");
    EXPECT_NE(m.FindNamedConfig("Pocklet 3"), nullptr);
    m.RemoveConfig("Pocklet 3_2");
    EXPECT_EQ(m.GetConfig(false).name, "");
}

TEST(MidiConfigManager, RangeRelativeAndTakeoverEntries)
{
    MidiConfigManager m;
    m.SetEntryRange(false, 10, 2, 0.25f, 0.75f);
    m.SetEntryRelative(false, 10, 2, true);
    EXPECT_TRUE(m.SetEntryTakeoverMode(false, 10, 2, 4));
    EXPECT_FALSE(m.SetEntryTakeoverMode(false, 10, 2, 6));
    const MidiAssignment* a = m.GetConfig(false).Find(10, 2);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->minimum, 32);
    EXPECT_EQ(a->maximum, 95);
    EXPECT_TRUE(a->relative);
    EXPECT_EQ(a->takeoverMode, 4);
    EXPECT_EQ(m.GetConfig(false).GetParamId(10, 2), -1);  // an entry without a parameter
}

TEST(OutputMidiManager, PortsAndDefinitions)
{
    OutputMidiManager out;
    out.Definitions().push_back({"Pocklet mkII", 4, {"Pocklet mkII MIDI"}, {"Pocklet mkII DIN"}, {}});
    EXPECT_EQ(out.GetCurrentOptions(), 0u);
    EXPECT_EQ(out.GetOutputPort(), nullptr);
    EXPECT_FALSE(out.OpenControllerPort("Unknown"));
    EXPECT_TRUE(out.OpenControllerPort("Pocklet mkII"));
    EXPECT_EQ(out.GetCurrentOptions(), 4u);
    EXPECT_EQ(out.GetPortName(0), "Pocklet mkII MIDI");
    ASSERT_NE(out.GetOutputPort(), nullptr);
    EXPECT_TRUE(out.GetOutputPort()->Lock());
    EXPECT_FALSE(out.GetOutputPort()->Lock());
    out.ReleaseDefinition("Pocklet mkII");
    EXPECT_TRUE(out.TakeDefinitionForPort("Pocklet mkII DIN"));
    EXPECT_EQ(out.GetCurrentControllerName(), "Pocklet mkII");
    EXPECT_FALSE(out.TakeDefinitionForPort("Another Port"));
}

} // namespace
} // namespace Korvane::WrapperLib
