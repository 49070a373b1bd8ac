// The configuration manager: MIDI learn and unlearn, the user copy a factory
// configuration becomes when edited, deletion, the lookups with the
// controller keyboard's fallback, the takeover modes and the listeners.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/Midi/MidiConfigManager.h"

namespace Korvane::JuceKorvaneLib {
namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Keeps the callbacks in the order they arrive, so a test can compare the whole sequence and
// notice a missing, extra or doubled announcement. The two float arguments are dropped.
struct Recorder : MidiConfigManager::IListener
{
    // Tuple order is parameter id, controller, channel, fallback flag, the same as the callback's
    // arguments without the floats.
    std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> assignments;
    int configChanged = 0;
    int fallbackChanged = 0;
    void AssignmentChanged(int32_t id, int32_t cc, int32_t ch, float, float, bool fallback) override
    {
        assignments.emplace_back(id, cc, ch, fallback);
    }
    void ConfigChanged() override { ++configChanged; }
    void FallbackConfigChanged() override { ++fallbackChanged; }
};

// The factory flag passed here ends up in the configuration, while the key given to
// AddOrReplaceConfig carries a flag of its own. The tests below keep the two equal.
MidiAssignmentConfig Named(const std::string& name, bool factory)
{
    MidiAssignmentConfig c;
    c.SetName(name, factory);
    return c;
}

TEST(MidiConfigManager, LearnUnlearnAndAnnounce)
{
    MidiConfigManager m;
    Recorder r;
    m.AddListener(&r);
    m.AddListener(&r);  // once only
    EXPECT_TRUE(m.SetMIDICCAssigned(7, 74, 0, false));
    EXPECT_TRUE(m.SetMIDICCAssigned(7, 71, 3, false));  // exclusive: 74 lets go
    EXPECT_EQ(m.GetMidiConfig(false).GetParamId(74, 0), -1);
    EXPECT_EQ(m.GetControllersOfParam(7, false, false), (Pairs{{71, 3}}));
    // 129 on channel 15 is accepted and 130 is refused a few lines below, so 129 is the highest
    // controller number the manager takes.
    EXPECT_TRUE(m.SetMIDICCAssigned(9, 129, 15, false));
    EXPECT_EQ(m.GetMidiConfig(false).GetParamId(129, 15), 9);
    EXPECT_FALSE(m.SetMIDICCAssigned(9, 130, 0, false));

    // Two controllers share a parameter when one of them is non-exclusive;
    // unlearning keeps the shared one.
    m.SetMIDICCNonExclusive(true, 71, 3, false);
    EXPECT_TRUE(m.SetMIDICCAssigned(7, 74, 0, false));
    // The pairs come with channel 0 first, although 74 is the higher controller number and 71 was
    // assigned earlier.
    EXPECT_EQ(m.GetControllersOfParam(7, false, false), (Pairs{{74, 0}, {71, 3}}));
    // With the last argument true the answer is narrowed to the non-exclusive controllers, so 74
    // drops out.
    EXPECT_EQ(m.GetControllersOfParam(7, false, true), (Pairs{{71, 3}}));
    // Controller -1 means unlearn: the exclusive controllers of parameter 7 are released, here 74,
    // while the non-exclusive 71 stays. The result is true because at least one was removed.
    EXPECT_TRUE(m.SetMIDICCAssigned(7, -1, 0, false));
    EXPECT_EQ(m.GetControllersOfParam(7, false, false), (Pairs{{71, 3}}));
    EXPECT_FALSE(m.SetMIDICCAssigned(8, -1, 0, false));  // nothing to remove
    m.SetMIDICCNonExclusive(false, 71, 3, false);
    EXPECT_TRUE(m.SetMIDICCAssigned(7, -1, 0, false));
    EXPECT_TRUE(m.GetControllersOfParam(7, false, false).empty());
    // Six entries for six successful changes. An unlearned controller is announced with parameter
    // id -1. The refused calls, the switches to and from non-exclusive, and controller 74 being
    // displaced by 71 leave no entry, and a listener registered twice would have doubled the list.
    EXPECT_EQ(r.assignments, (std::vector<std::tuple<int32_t, int32_t, int32_t, bool>>{
                                 {7, 74, 0, false}, {7, 71, 3, false}, {9, 129, 15, false}, {7, 74, 0, false},
                                 {-1, 74, 0, false}, {-1, 71, 3, false}}));
    // The recorder is declared after the manager and so destroyed before it; removing it ends the
    // manager's use of its address. The next assignment proves that announcements stop, since the
    // count stays at six.
    m.RemoveListener(&r);
    EXPECT_TRUE(m.SetMIDICCAssigned(7, 1, 0, false));
    EXPECT_EQ(r.assignments.size(), 6u);
}

// An edited factory configuration becomes a user configuration under the
// first free name.
TEST(MidiConfigManager, EditedFactoryConfigurationGetsAFreeUserName)
{
    // One row lists the user configurations that exist beforehand and the name the edited copy
    // must get.
    struct Case
    {
        std::vector<std::string> users;
        std::string expected;
    };
    // The plain name is tried first, then _1, _2 and so on, and the first gap is taken: with
    // Generic, Generic_1 and Generic_3 present the copy becomes Generic_2. The factory entry does
    // not occupy the name, as the first row shows.
    const Case cases[] = {{{}, "Generic"}, {{"Generic"}, "Generic_1"}, {{"Generic", "Generic_1"}, "Generic_2"},
                          {{"Generic_1"}, "Generic"}, {{"Generic", "Generic_1", "Generic_3"}, "Generic_2"}};
    for (const Case& c : cases)
    {
        MidiConfigManager m;
        // Entries are keyed by name and factory flag together, so a factory Generic and a user
        // Generic can exist side by side.
        m.AddOrReplaceConfig({"Generic", true}, Named("Generic", true), false);
        for (const std::string& u : c.users)
            m.AddOrReplaceConfig({u, false}, Named(u, false), false);
        m.SetCurrentMidiConfigName({"Generic", true});
        // This first edit is what turns the selected factory configuration into a user copy; the
        // checks after it look at the working configuration, not at the list.
        ASSERT_TRUE(m.SetMIDICCAssigned(3, 1, 0, false));
        EXPECT_EQ(m.GetCurrentMidiConfigName(), c.expected);
        EXPECT_EQ(m.GetMidiConfig(false).GetName(), c.expected);
        EXPECT_FALSE(m.GetMidiConfig(false).factory);
        EXPECT_TRUE(m.GetMidiConfig(false).modified);
        // Further edits stay in that copy; the factory entry is untouched
        // and the copy reaches the list when committed.
        ASSERT_TRUE(m.SetMIDICCAssigned(4, 2, 0, false));
        EXPECT_EQ(m.GetCurrentMidiConfigName(), c.expected);
        EXPECT_TRUE(m.GetConfig({"Generic", true}).GetCCAssignments().empty());
        m.CommitWorkingConfig(false);
        EXPECT_EQ(m.GetConfig({c.expected, false}).GetParamId(2, 0), 4);
    }
}

// Deletion has to replace the working configuration too, not just drop the list entry. The lookup
// for controller 20 on channel 5 gives 21 before and -1 after, which shows that no assignment of
// the deleted configuration lingers.
TEST(MidiConfigManager, DeletingTheCurrentConfigurationSelectsEmpty)
{
    MidiConfigManager m;
    MidiAssignmentConfig empty = Named("Empty", true);
    MidiAssignmentConfig mine = Named("Mine", false);
    mine.AssignCC(20, 5, 21, false, false);
    m.AddOrReplaceConfig({"Mine", false}, mine, false);
    m.AddOrReplaceConfig({"Empty", true}, empty, false);
    m.SetCurrentMidiConfigName({"Mine", false});
    EXPECT_EQ(m.GetMidiConfig(false).GetParamId(20, 5), 21);
    m.DeleteConfig({"Mine", false});
    EXPECT_FALSE(m.ConfigExists({"Mine", false}));
    EXPECT_EQ(m.GetCurrentMidiConfigName(), "Empty");
    EXPECT_EQ(m.GetMidiConfig(false).GetName(), "Empty");
    EXPECT_EQ(m.GetMidiConfig(false).GetParamId(20, 5), -1);
    EXPECT_EQ(m.GetConfigNames(true), (std::vector<std::string>{"Empty"}));
}

// The current configuration wins; the fallback answers for controllers it
// leaves free, by the keyboard rules.
TEST(MidiConfigManager, LookupsWithTheFallbackConfiguration)
{
    // One row describes both configurations and the expected answer for controller 7 on channel 0.
    // The current configuration maps it to parameter 1 and the fallback to parameter 2, so the id
    // tells which of them answered.
    struct Case
    {
        const char* what;
        std::string fallbackName;
        bool fallbackReadOnly;
        bool fallbackAssigns;
        bool fallbackIgnores;
        std::string currentName;
        bool currentAssigns;
        int32_t expectedParam;  // 0 with assigned false
        bool expectedAssigned;
    };
    // An editable fallback named Default, or the 9+9 one, stays silent while a current
    // configuration is selected; a read-only Default answers, and so does the 9+9 one when the
    // current name is empty. An assignment marked as ignored still reports parameter 2 but with
    // assigned false, unlike the silent rows, which report 0.
    const Case cases[] = {
        {"current wins", "Pocklet 3", true, true, false, "Mine", true, 1, true},
        {"fallback fills", "Pocklet 3", true, true, false, "Mine", false, 2, true},
        {"fallback ignored", "Pocklet 3", true, true, true, "Mine", false, 2, false},
        {"Default read-only", "Default", true, true, false, "Mine", false, 2, true},
        {"Default editable", "Default", false, true, false, "Mine", false, 0, false},
        {"9+9 editable", "Generic 9 Knobs + 9 Faders", false, true, false, "Mine", false, 0, false},
        {"9+9 without current", "Generic 9 Knobs + 9 Faders", false, true, false, "", false, 2, true},
        {"no fallback", "", true, false, false, "Mine", false, 0, false},
    };
    for (const Case& c : cases)
    {
        MidiConfigManager m;
        MidiAssignmentConfig current = Named(c.currentName, false);
        if (c.currentAssigns)
            current.AssignCC(7, 0, 1, false, false);
        m.AddOrReplaceConfig({c.currentName, false}, current, false);
        m.SetCurrentMidiConfigName({c.currentName, false});
        MidiAssignmentConfig fallback = Named(c.fallbackName, true);
        fallback.readOnly = c.fallbackReadOnly;
        if (c.fallbackAssigns)
            fallback.AssignCC(7, 0, 2, c.fallbackIgnores, false);
        // The last argument stores the configuration among the fallbacks, a separate table from
        // the one used a few lines above. It must be there before its name is selected.
        m.AddOrReplaceConfig({c.fallbackName, true}, fallback, true);
        m.SetCurrentFallbackMidiConfigName(c.fallbackName);
        const MidiAssignmentInfo got = m.GetMidiAssignment(7, 0, true);
        EXPECT_EQ(got.assigned, c.expectedAssigned) << c.what;
        EXPECT_EQ(got.paramId, c.expectedParam) << c.what;
        // Without the fallback only the current configuration answers.
        EXPECT_EQ(m.GetMidiAssignment(7, 0, false).assigned, c.currentAssigns) << c.what;
    }
}

TEST(MidiConfigManager, LegacyRelativeValues)
{
    struct Case
    {
        float incoming;
        float expected;
    };
    // Incoming times 128 gives a step count. Up to 63 it is added to 64, so 1 gives 65/127 and 63
    // gives 127/127. From 64 on the result falls as 128 minus the count, so 64 gives 64/127 and
    // 127 gives 1/127. Full scale, 1.0, gives the same as 127.
    const Case cases[] = {{1.0f / 128.0f, 65.0f / 127.0f}, {127.0f / 128.0f, 1.0f / 127.0f}, {0.5f, 64.0f / 127.0f},
                          {0.0f, 64.0f / 127.0f}, {1.0f, 1.0f / 127.0f}, {63.0f / 128.0f, 127.0f / 127.0f}};
    MidiConfigManager m;
    for (const Case& c : cases)
    {
        // The start value 0.3 appears in none of the expected results: this mode replaces the
        // parameter instead of adding to it.
        float p = 0.3f;
        EXPECT_TRUE(m.ApplyTakeoverMode(0, 9, 0, kTakeoverLegacyRelative, c.incoming, p)) << c.incoming;
        EXPECT_FLOAT_EQ(p, c.expected) << c.incoming;
    }
    // A lastHardware of -1 marks a control that has not been seen yet.
    EXPECT_EQ(m.GetTakeoverState(0, 9, 0).lastHardware, -1.0f);  // untouched
}

// Sequences of (incoming, parameter before) -> (accepted, parameter after).
TEST(MidiConfigManager, HookAndScaleTakeover)
{
    // Each step supplies its own parameter value from before the call, which lets a row imitate a
    // parameter that was changed elsewhere between two hardware moves.
    struct Step
    {
        float incoming;
        float paramBefore;
        bool accepted;
        float paramAfter;
    };
    struct Case
    {
        const char* what;
        int32_t mode;
        std::vector<Step> steps;
    };
    // The hardware moves by 0.1, from 0.2 to 0.3, while the parameter moves by about 0.0571, from
    // 0.5 to 0.5571. The check after the loop pins that distance as a plain number.
    const float scaled = 0.5f + 0.1f * (0.5f / 0.7f) * 0.8f;
    // A first value far from the parameter is remembered but refused. Hook then waits for a
    // crossing: 0.4 to 0.6 passes 0.5, and after that even a jump to 0.3 is followed. The hook is
    // lost when the parameter no longer stands where the control left it, as with 0.6 becoming
    // 0.1. A start within 0.005 hooks at once.
    const Case cases[] = {
        {"hook waits, then follows", kTakeoverHook,
         {{0.2f, 0.5f, false, 0.5f}, {0.4f, 0.5f, false, 0.5f}, {0.6f, 0.5f, true, 0.6f}, {0.3f, 0.6f, true, 0.3f}}},
        {"hook from above", kTakeoverHook, {{0.9f, 0.5f, false, 0.5f}, {0.45f, 0.5f, true, 0.45f}}},
        {"hook lost when moved elsewhere", kTakeoverHook,
         {{0.2f, 0.5f, false, 0.5f}, {0.6f, 0.5f, true, 0.6f}, {0.7f, 0.1f, false, 0.1f}}},
        {"scale moves proportionally", kTakeoverScale, {{0.2f, 0.5f, false, 0.5f}, {0.3f, 0.5f, true, scaled}}},
        {"scale meets and hooks", kTakeoverScale,
         {{0.2f, 0.5f, false, 0.5f}, {0.3f, 0.5f, true, scaled}, {0.6f, scaled, true, 0.6f},
          {0.1f, 0.6f, true, 0.1f}}},
        {"close enough hooks at once", kTakeoverHook, {{0.505f, 0.5f, true, 0.505f}, {0.9f, 0.505f, true, 0.9f}}},
        {"none applies at once", kTakeoverNone, {{0.9f, 0.1f, true, 0.9f}}},
        {"knob applies at once", kTakeoverKnob, {{0.9f, 0.1f, true, 0.9f}}},
        {"global applies at once", kTakeoverGlobal, {{0.9f, 0.1f, true, 0.9f}}},
        {"same hardware value twice", kTakeoverScale, {{0.2f, 0.5f, false, 0.5f}, {0.2f, 0.5f, false, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        // Takeover state survives from call to call, so every row needs a fresh manager while the
        // steps within a row share one.
        MidiConfigManager m;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& s = c.steps[i];
            float p = s.paramBefore;
            EXPECT_EQ(m.ApplyTakeoverMode(1, 74, 2, c.mode, s.incoming, p), s.accepted) << c.what << " step " << i;
            EXPECT_NEAR(p, s.paramAfter, 1e-6) << c.what << " step " << i;
        }
        // The other table keeps its own state.
        EXPECT_EQ(m.GetTakeoverState(0, 74, 2).lastHardware, -1.0f) << c.what;
    }
    EXPECT_NEAR(scaled - 0.5f, 0.0571f, 1e-4);

    // A new configuration starts every control unhooked.
    MidiConfigManager m;
    m.AddOrReplaceConfig({"A", false}, Named("A", false), false);
    m.AddOrReplaceConfig({"B", false}, Named("B", false), false);
    m.SetCurrentMidiConfigName({"A", false});
    float p = 0.5f;
    // 0.505 is close enough to 0.5 to hook at once, which gives the switch to configuration B a
    // state to clear.
    m.ApplyTakeoverMode(0, 1, 0, kTakeoverHook, 0.505f, p);
    EXPECT_EQ(m.GetTakeoverState(0, 1, 0).hooked, 1);
    m.SetCurrentMidiConfigName({"B", false});
    EXPECT_EQ(m.GetTakeoverState(0, 1, 0).hooked, 0);
    EXPECT_EQ(m.GetTakeoverState(0, 1, 0).lastHardware, -1.0f);
}

TEST(MidiConfigManager, SelectionForAControllerAndTheFallbackNotification)
{
    MidiConfigManager m;
    Recorder r;
    m.AddListener(&r);
    for (const char* f : {"Generic", "Pocklet 3", "Tastrel"})
        m.AddOrReplaceConfig({f, true}, Named(f, true), false);
    struct Case
    {
        const char* controller;
        const char* selected;
    };
    // An exact name wins; otherwise a configuration of the same family is used, so Tastrel mk3
    // gets Tastrel. A controller matching nothing, such as Some Other Box, falls to Generic.
    for (const Case& c : {Case{"Tastrel mk3", "Tastrel"}, Case{"Pocklet 3", "Pocklet 3"},
                          Case{"Generic 9 Knobs", "Generic"}, Case{"Some Other Box", "Generic"},
                          Case{"Tastrel Essential mk3", "Tastrel"}})
    {
        m.SelectConfigForController(c.controller);
        EXPECT_EQ(m.GetCurrentMidiConfigName(), c.selected) << c.controller;
        EXPECT_TRUE(m.GetMidiConfig(false).factory) << c.controller;
    }
    // Five selections give five announcements, although two neighbouring rows both choose Generic:
    // selecting the current configuration again is still announced.
    EXPECT_EQ(r.configChanged, 5);
    EXPECT_EQ(MidiConfigManager::GetControllerIndexFromName("Nibdeck"), 13);
    // The name comparison is case sensitive, and a name that is not found gives index 0.
    EXPECT_EQ(MidiConfigManager::GetControllerIndexFromName("nibdeck"), 0);

    MidiAssignmentConfig keys = Named("Tastrel mk3", true);
    keys.AssignCC(1, 0, 5, false, false);
    m.AddOrReplaceConfig({"Tastrel mk3", true}, keys, true);
    EXPECT_TRUE(m.FallbackConfigExists("Tastrel mk3"));
    m.SetCurrentFallbackMidiConfigName("Tastrel mk3");
    m.SetCurrentFallbackMidiConfigName("Tastrel mk3");
    // Unlike the current configuration, choosing the same fallback twice is announced once.
    EXPECT_EQ(r.fallbackChanged, 1);
    EXPECT_EQ(m.GetMidiConfig(true).GetParamId(1, 0), 5);
    // An unknown name clears the fallback instead of keeping the previous one: both the name and
    // the assignments come back empty.
    m.SetCurrentFallbackMidiConfigName("Unknown");
    EXPECT_EQ(m.GetCurrentFallbackMidiConfigName(), "");
    EXPECT_TRUE(m.GetMidiConfig(true).GetCCAssignments().empty());
    m.RemoveListener(&r);
}

// Without a controller the answers are constants, whatever is asked.
TEST(MidiConfigManager, TheBasicManagerAnswersWithConstants)
{
    IMidiAssignmentManager& basic = BasicMidiAssignmentManager::GetInstance();
    for (const int32_t cc : {0, 128, 129, 130})
    {
        EXPECT_FALSE(basic.IsAftertouchController(cc)) << cc;
        EXPECT_FALSE(basic.IsPitchBendController(cc)) << cc;
    }
    struct Case
    {
        int32_t channels, controllers;
    };
    // The last row swaps the two numbers and is accepted as well, so the answer does not depend on
    // the arguments.
    for (const Case& c : {Case{16, 130}, Case{16, 128}, Case{130, 16}})
        EXPECT_TRUE(basic.CheckConfiguration(c.channels, c.controllers)) << c.channels;
    EXPECT_FALSE(basic.IsMidiLearnOn());
    // The selection is discarded: the getter still answers -1 after parameter 4 was set.
    basic.SetSelectedParameter(4, false);
    EXPECT_EQ(basic.GetSelectedParameter(), -1);
    EXPECT_EQ(basic.GetAssignmentParamId(), -1);
    EXPECT_EQ(basic.GetParamName(4), "");
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
