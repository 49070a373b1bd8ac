// The in-memory MIDI configurations: assignments, their removal, the copy a
// factory configuration gets before its first edit, and the announcements.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "wrapperlib/Midi/MidiAssignmentTable.h"
#include "wrapperlib/Midi/MidiConfigManager.h"
#include "wrapperlib/Midi/OutputMidiManager.h"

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

// What the audio thread reads of a pair is exactly what was stored: every
// field at its extremes, and a parameter id that uses all 32 bits.
TEST(MidiAssignmentTable, EntriesReadBackAsStored)
{
    using Entry = MidiAssignmentTable::Entry;
    const Entry cases[] = {
        {0, 0, 127, 0, false},       {7, 32, 95, 4, true},  {2147483647, 127, 0, 5, false},
        {1000042, 1, 126, 3, true},  {12, 0, 0, 1, false},  {13, 127, 127, 2, true},
    };
    MidiAssignmentTable table;
    for (const Entry& e : cases)
    {
        table.Store(129, 15, e);
        Entry read;
        ASSERT_TRUE(table.Find(129, 15, read)) << e.paramId;
        EXPECT_EQ(read, e) << e.paramId;
        EXPECT_FALSE(table.Find(128, 15, read));  // its neighbours stay free
        EXPECT_FALSE(table.Find(129, 14, read));
    }
    // Out-of-range values are kept in their fields, not spilled into others.
    table.Store(0, 0, Entry{3, -5, 300, 99, false});
    Entry read;
    ASSERT_TRUE(table.Find(0, 0, read));
    EXPECT_EQ(read, (Entry{3, 0, 127, 15, false}));
    // A negative id and Clear free the pair; pairs outside the table are refused.
    table.Store(0, 0, Entry{-1, 0, 127, 0, false});
    EXPECT_FALSE(table.Find(0, 0, read));
    table.Clear(129, 15);
    EXPECT_FALSE(table.Find(129, 15, read));
    table.Store(130, 0, cases[1]);
    table.Store(0, 16, cases[1]);
    EXPECT_FALSE(table.Find(130, 0, read));
    EXPECT_FALSE(table.Find(0, 16, read));
    EXPECT_FALSE(table.Find(-1, 0, read));
}

// A reader on another thread sees either the old or the new assignment of a
// pair, never a mix of the two, while the pair is rewritten.
TEST(MidiAssignmentTable, AReaderNeverSeesHalfAnEdit)
{
    using Entry = MidiAssignmentTable::Entry;
    const Entry a{11, 0, 127, 0, false};
    const Entry b{2000011, 64, 10, 4, true};
    MidiAssignmentTable table;
    table.Store(74, 3, a);
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        Entry e;
        while (!stop.load())
        {
            if (!table.Find(74, 3, e) || !(e == a || e == b))
                mixed.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    for (int i = 0; i < 200000 || reads.load() < 1000; ++i)
        table.Store(74, 3, (i & 1) != 0 ? a : b);
    stop = true;
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
}

// The audio thread's table follows every kind of change to the effective
// assignments (current configuration first, else the fallback one).
TEST(MidiConfigManager, TheAudioTableFollowsEveryChange)
{
    MidiConfigManager m;
    auto matches = [&m]() -> testing::AssertionResult {
        for (int32_t ch = 0; ch < MidiAssignmentConfig::kNbChannels; ++ch)
            for (int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
            {
                const MidiAssignment want = m.GetMidiAssignment(cc, ch, true);
                MidiAssignmentTable::Entry e;
                const bool found = m.GetAudioAssignments().Find(cc, ch, e);
                const bool assigned = want.assigned && want.paramId >= 0;
                if (found != assigned)
                    return testing::AssertionFailure() << "cc " << cc << " ch " << ch << " found " << found;
                if (found && !(e == MidiAssignmentTable::Entry{want.paramId, want.minimum, want.maximum,
                                                               want.takeoverMode, want.relative}))
                    return testing::AssertionFailure() << "cc " << cc << " ch " << ch << " differs";
            }
        return testing::AssertionSuccess();
    };
    MidiAssignmentTable::Entry e;

    ASSERT_TRUE(m.SetMIDICCAssigned(7, 74, 0, false));
    EXPECT_TRUE(matches());
    ASSERT_TRUE(m.GetAudioAssignments().Find(74, 0, e));
    EXPECT_EQ(e.paramId, 7);
    m.SetEntryRange(false, 74, 0, 0.25f, 0.75f);
    m.SetEntryRelative(false, 74, 0, true);
    ASSERT_TRUE(m.SetEntryTakeoverMode(false, 74, 0, 2));
    EXPECT_TRUE(matches());
    ASSERT_TRUE(m.GetAudioAssignments().Find(74, 0, e));
    EXPECT_EQ(e, (MidiAssignmentTable::Entry{7, 32, 95, 2, true}));

    // The fallback configuration of a controller model fills the pairs that
    // the current one leaves free, and only those.
    MidiAssignmentConfig model;
    model.name = "Pocklet 3";
    model.Entry(74, 0) = MidiAssignment{8, true};
    model.Entry(1, 0) = MidiAssignment{9, true};
    m.AddNamedConfig(model);
    m.SetCurrentFallbackMidiConfigName("Pocklet 3");
    EXPECT_TRUE(matches());
    ASSERT_TRUE(m.GetAudioAssignments().Find(1, 0, e));
    EXPECT_EQ(e.paramId, 9);
    ASSERT_TRUE(m.GetAudioAssignments().Find(74, 0, e));
    EXPECT_EQ(e.paramId, 7);

    // Unassigning the parameter hands its pair to the fallback one.
    ASSERT_TRUE(m.SetMIDICCAssigned(7, -1, -1, false));
    EXPECT_TRUE(matches());
    ASSERT_TRUE(m.GetAudioAssignments().Find(74, 0, e));
    EXPECT_EQ(e.paramId, 8);

    // Selecting and removing whole configurations.
    MidiAssignmentConfig user;
    user.name = "Mine";
    user.Entry(20, 5) = MidiAssignment{21, true};
    m.AddNamedConfig(user);
    m.SelectConfigForController("Mine");
    EXPECT_TRUE(matches());
    EXPECT_TRUE(m.GetAudioAssignments().Find(20, 5, e));
    m.RemoveConfig("Mine");
    EXPECT_TRUE(matches());
    EXPECT_FALSE(m.GetAudioAssignments().Find(20, 5, e));
    m.SetCurrentFallbackMidiConfigName("None");
    EXPECT_TRUE(matches());
    EXPECT_FALSE(m.GetAudioAssignments().Find(1, 0, e));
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
