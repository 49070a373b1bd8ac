// The controller's MIDI configurations: assignments, their removal, the copy
// a factory configuration gets before its first edit, the announcements and
// what the audio thread reads of them.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "wrapperlib/Midi/MidiAssignmentTable.h"
#include "wrapperlib/Midi/ControllerMidiAssignments.h"
#include "wrapperlib/Midi/OutputMidiManager.h"

namespace Korvane::WrapperLib {
namespace {

// The controller's manager as the rest of the plug-in sees it: the answers
// of a controller without parameters.
struct Manager : ControllerMidiAssignments
{
    std::string GetParamName(int32_t) const override { return {}; }
    int32_t GetAssignmentParamId() const override { return -1; }
    bool IsMidiLearnOn() const override { return false; }
    int32_t GetSelectedParameter() const override { return -1; }
    void SetSelectedParameter(int32_t, bool) override {}
    float GetParamNormalizedValue(int32_t) const override { return -1.0f; }
    int32_t FindParamIdByName(const std::string&) const override { return -1; }
};

struct Recorder : MidiConfigManager::IListener
{
    std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> changes;
    void AssignmentChanged(int32_t id, int32_t cc, int32_t ch, float, float, bool fallback) override
    {
        changes.emplace_back(id, cc, ch, fallback);
    }
};

MidiAssignmentConfig Named(const std::string& name, bool factory)
{
    MidiAssignmentConfig c;
    c.SetName(name, factory);
    return c;
}

TEST(MidiConfigManager, AssignUnassignAndAnnounce)
{
    Manager m;
    Recorder r;
    m.AddListener(&r);
    EXPECT_TRUE(m.SetMIDICCAssigned(7, 74, 0, false));
    m.SetMIDICCNonExclusive(true, 74, 0, false);  // shared with 71 below
    EXPECT_TRUE(m.SetMIDICCAssigned(7, 71, 3, false));
    EXPECT_TRUE(m.SetMIDICCAssigned(9, 1, 0, true));
    EXPECT_EQ(m.GetMidiConfig(false).GetParamId(74, 0), 7);
    EXPECT_EQ(m.GetMidiConfig(false).GetParamId(74, 1), -1);
    EXPECT_EQ(m.GetControllersOfParam(7, false, false), (std::vector<std::pair<int32_t, int32_t>>{{74, 0}, {71, 3}}));
    // The fallback configuration answers only when asked for (and only when
    // it has a name).
    EXPECT_FALSE(m.GetMidiAssignment(1, 0, false).assigned);
    EXPECT_EQ(m.GetMidiConfig(true).GetParamId(1, 0), 9);

    m.SetMIDICCNonExclusive(false, 74, 0, false);
    EXPECT_TRUE(m.SetMIDICCAssigned(7, -1, -1, false));
    EXPECT_TRUE(m.GetControllersOfParam(7, false, false).empty());
    EXPECT_FALSE(m.SetMIDICCAssigned(7, 130, 0, false));  // no such controller number
    EXPECT_FALSE(m.SetMIDICCAssigned(7, 1, 16, false));   // no such channel
    EXPECT_EQ(r.changes, (std::vector<std::tuple<int32_t, int32_t, int32_t, bool>>{
                             {7, 74, 0, false}, {7, 71, 3, false}, {9, 1, 0, true}, {-1, 74, 0, false},
                             {-1, 71, 3, false}}));
    m.RemoveListener(&r);
}

// The editor's builder asks the manager to confirm the table layout its
// widgets use: 16 channels of 130 controllers (control changes, channel
// aftertouch 128 and pitch bend 129). The last controller of the last
// channel is a valid pair and reads back as itself.
TEST(MidiConfigManager, TablesHave16ChannelsOf130Controllers)
{
    Manager m;
    struct Case
    {
        int32_t channels;
        int32_t controllers;
        bool confirmed;
    };
    const Case cases[] = {{16, 130, true}, {16, 128, false}, {15, 130, false}, {17, 130, false},
                          {130, 16, false}, {0, 0, false}};
    const JuceKorvaneLib::DeclarativeUI::IMidiAssignmentManager& asSeenByTheBuilder = m;
    for (const Case& c : cases)
        EXPECT_EQ(asSeenByTheBuilder.CheckConfiguration(c.channels, c.controllers), c.confirmed)
            << c.channels << " x " << c.controllers;

    EXPECT_TRUE(m.SetMIDICCAssigned(5, 129, 15, false));
    m.SetMIDICCNonExclusive(true, 129, 15, false);
    EXPECT_TRUE(m.SetMIDICCAssigned(5, 128, 0, false));
    EXPECT_EQ(m.GetControllersOfParam(5, false, false), (std::vector<std::pair<int32_t, int32_t>>{{128, 0}, {129, 15}}));
    EXPECT_EQ(m.GetMidiConfig(false).GetParamId(129, 15), 5);
    EXPECT_EQ(MidiAssignmentConfig::kNbAssignableControllers, 2080);
}

TEST(MidiConfigManager, FactoryConfigurationIsCopiedBeforeItsFirstEdit)
{
    Manager m;
    m.AddOrReplaceConfig({"Pocklet 3", true}, Named("Pocklet 3", true), false);
    m.AddOrReplaceConfig({"Pocklet 3", false}, Named("Pocklet 3", false), false);
    m.AddOrReplaceConfig({"Pocklet 3_1", false}, Named("Pocklet 3_1", false), false);
    m.SelectConfigForController("Pocklet 3");
    m.MarkCurrentConfigModified(false);
    EXPECT_EQ(m.GetMidiConfig(false).GetName(), "Pocklet 3_2");  // the first free number
    EXPECT_FALSE(m.GetMidiConfig(false).factory);
    EXPECT_TRUE(m.GetMidiConfig(false).modified);
    // A user configuration is edited in place.
    m.MarkCurrentConfigModified(false);
    EXPECT_EQ(m.GetMidiConfig(false).GetName(), "Pocklet 3_2");
    // Deleting the user configuration that is current selects "Empty" (or the
    // first entry when there is no "Empty"); the factory one stays.
    m.CommitWorkingConfig(false);
    m.DeleteConfig({"Pocklet 3_2", false});
    EXPECT_TRUE(m.ConfigExists({"Pocklet 3", true}));
    EXPECT_FALSE(m.ConfigExists({"Pocklet 3_2", false}));
    EXPECT_EQ(m.GetCurrentMidiConfigName(), "Empty");
    EXPECT_EQ(m.GetMidiConfig(false).GetName(), "Pocklet 3");
}

TEST(MidiConfigManager, RangeRelativeAndTakeoverEntries)
{
    Manager m;
    ASSERT_TRUE(m.SetMIDICCAssigned(3, 10, 2, false));
    m.SetMIDICCMinMax(0.25f, 0.75f, 10, 2, false);
    m.SetMIDICCRelative(true, 10, 2, false);
    m.GetWorkingConfig(false).SetTakeoverMode(10, 2, 4);
    const auto& a = m.GetMidiConfig(false).GetCCAssignments().at(MidiAssignmentConfig::ControllerIndex(10, 2));
    EXPECT_EQ(a.min, 32);
    EXPECT_EQ(a.max, 95);
    EXPECT_TRUE(m.GetMidiConfig(false).IsRelative(10, 2));
    EXPECT_EQ(a.takeover, 4);
    // Setters on a controller without entry change nothing.
    m.SetMIDICCMinMax(0.25f, 0.75f, 11, 2, false);
    EXPECT_FALSE(m.GetMidiConfig(false).HasCCEntry(11, 2));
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
    Manager m;
    auto matches = [&m]() -> testing::AssertionResult {
        for (int32_t ch = 0; ch < MidiAssignmentConfig::kNbChannels; ++ch)
            for (int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
            {
                const MidiAssignmentInfo want = m.GetMidiAssignment(cc, ch, true);
                MidiAssignmentTable::Entry e;
                const bool found = m.GetAudioAssignments().Find(cc, ch, e);
                const bool assigned = want.assigned && want.paramId >= 0;
                if (found != assigned)
                    return testing::AssertionFailure() << "cc " << cc << " ch " << ch << " found " << found;
                if (found && !(e == MidiAssignmentTable::Entry{want.paramId, MidiAssignmentConfig::ToCcStep(want.min),
                                                               MidiAssignmentConfig::ToCcStep(want.max),
                                                               want.takeover, want.isRelative}))
                    return testing::AssertionFailure() << "cc " << cc << " ch " << ch << " differs";
            }
        return testing::AssertionSuccess();
    };
    MidiAssignmentTable::Entry e;

    ASSERT_TRUE(m.SetMIDICCAssigned(7, 74, 0, false));
    EXPECT_TRUE(matches());
    ASSERT_TRUE(m.GetAudioAssignments().Find(74, 0, e));
    EXPECT_EQ(e.paramId, 7);
    m.SetMIDICCMinMax(0.25f, 0.75f, 74, 0, false);
    m.SetMIDICCRelative(true, 74, 0, false);
    m.GetWorkingConfig(false).SetTakeoverMode(74, 0, 2);
    m.PublishAssignments();
    EXPECT_TRUE(matches());
    ASSERT_TRUE(m.GetAudioAssignments().Find(74, 0, e));
    EXPECT_EQ(e, (MidiAssignmentTable::Entry{7, 32, 95, 2, true}));
    // The global takeover mode stands in for "none".
    m.GetWorkingConfig(false).SetTakeoverMode(74, 0, 0);
    m.SetGlobalTakeoverMode(1);
    ASSERT_TRUE(m.GetAudioAssignments().Find(74, 0, e));
    EXPECT_EQ(e.takeoverMode, 1);
    m.SetGlobalTakeoverMode(0);

    // The fallback configuration of a controller model fills the pairs that
    // the current one leaves free, and only those.
    MidiAssignmentConfig model = Named("Pocklet 3", true);
    model.AssignCC(74, 0, 8, false, false);
    model.AssignCC(1, 0, 9, false, false);
    m.AddOrReplaceConfig({"Pocklet 3", true}, model, true);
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
    MidiAssignmentConfig user = Named("Mine", false);
    user.AssignCC(20, 5, 21, false, false);
    m.AddOrReplaceConfig({"Mine", false}, user, false);
    m.SetCurrentMidiConfigName({"Mine", false});
    EXPECT_TRUE(matches());
    EXPECT_TRUE(m.GetAudioAssignments().Find(20, 5, e));
    m.AddOrReplaceConfig({"Empty", true}, Named("Empty", true), false);
    m.DeleteConfig({"Mine", false});
    EXPECT_TRUE(matches());
    EXPECT_FALSE(m.GetAudioAssignments().Find(20, 5, e));
    m.SetCurrentFallbackMidiConfigName("None");
    EXPECT_TRUE(matches());
    EXPECT_FALSE(m.GetAudioAssignments().Find(1, 0, e));
}

// The RPN and NRPN assignments of the current configuration reach the audio
// thread as a snapshot; a new selection restarts the audio thread's takeover.
TEST(MidiConfigManager, RpnAssignmentsAndTakeoverResetsArePublished)
{
    Manager m;
    MidiAssignmentConfig mine = Named("Mine", false);
    mine.AssignRPN(2, 0, 11, false, false);
    mine.SetRPNMinMax(2, 0, 0.25f, 0.75f, false);
    mine.AssignRPN(300, 1, 12, false, true);
    m.AddOrReplaceConfig({"Mine", false}, mine, false);
    MidiAssignmentConfig unnamed;
    unnamed.AssignRPN(5, 0, 13, false, false);
    m.AddOrReplaceConfig({"", false}, unnamed, false);
    const uint32_t resets = m.GetAudioAssignments().TakeoverResetCount();
    m.SetCurrentMidiConfigName({"Mine", false});
    EXPECT_NE(m.GetAudioAssignments().TakeoverResetCount(), resets);

    struct Case
    {
        bool nrpn;
        int32_t number, channel;
        bool found;
        int32_t paramId;
        float min, max;
    };
    const Case cases[] = {
        {false, 2, 0, true, 11, 0.25f, 0.75f}, {true, 300, 1, true, 12, 0.0f, 1.0f}, {true, 2, 0, false, 0, 0, 0},
        {false, 300, 1, false, 0, 0, 0},       {false, 2, 1, false, 0, 0, 0},         {false, 16384, 0, false, 0, 0, 0},
        {false, 2, 16, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        MidiRpnSnapshot::Entry e;
        ASSERT_EQ(m.GetAudioAssignments().FindRpn(c.nrpn, c.number, c.channel, e), c.found) << c.number;
        if (!c.found)
            continue;
        EXPECT_EQ(e.paramId, c.paramId);
        EXPECT_NEAR(e.minimum, c.min, 1e-4);
        EXPECT_NEAR(e.maximum, c.max, 1e-4);
    }
    // A configuration without a name is not consulted.
    m.SetCurrentMidiConfigName({"", false});
    MidiRpnSnapshot::Entry e;
    EXPECT_FALSE(m.GetAudioAssignments().FindRpn(false, 5, 0, e));
    EXPECT_FALSE(m.GetAudioAssignments().FindRpn(false, 2, 0, e));
}

// While the message thread keeps replacing the RPN snapshot, a reader on
// another thread always finds a whole one, and every replaced snapshot is
// freed on the message thread once the reader let go of it.
TEST(MidiAssignmentTable, RpnSnapshotsAreReplacedUnderAReader)
{
    MidiAssignmentTable table;
    auto snapshot = [](int32_t paramId) {
        std::vector<MidiRpnSnapshot::Entry> entries;
        for (uint32_t k = 0; k < 64; ++k)
            entries.push_back({k, (k & 1) != 0, paramId, 0.0f, 1.0f});
        return std::make_unique<const MidiRpnSnapshot>(std::move(entries));
    };
    table.PublishRpn(snapshot(0));
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop.load())
        {
            MidiRpnSnapshot::Entry a, b;
            const bool fa = table.FindRpn(false, 10, 0, a);
            const bool fb = table.FindRpn(true, 11, 0, b);
            if (!fa || !fb || a.paramId < 0 || b.paramId < 0 || a.key != 10 || b.key != 11)
                torn.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    for (int i = 1; i < 20000 || reads.load() < 1000; ++i)
        table.PublishRpn(snapshot(i));
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    table.FreeRetired();
    EXPECT_EQ(table.RetiredCount(), 0u);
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
