/*
 * Checks the map from engine parameter ids to owners and names. The first tests treat the id
 * ranges as a partition and add up their sizes per owner; the later ones compare the name list
 * with literal ids, test the ids that have no name, and look for repeats. The figures tie
 * together: the nine owner counts add up to 2684, which is also the length of the name list.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "params/ParamIds.h"
#include "params/ParamNames.h"

namespace Korvane::Processor {
namespace {

// Walks the ranges with a running next id, which must equal the start of the following range. A
// gap or an overlap shows up as a mismatch, and the final value has to land on the total count.
TEST(IdMap, RangesCoverEveryIdOnceInOrder)
{
    std::uint32_t next = 0;
    for (const auto& range : kEngineIdRanges) {
        EXPECT_EQ(range.first, next) << range.what;
        EXPECT_GT(range.count, 0u) << range.what;
        // Continues from the range's own start rather than from the expected one, so a single
        // misplaced range does not make the correct ones after it fail as well.
        next = range.first + range.count;
    }
    EXPECT_EQ(next, ParamIds::kParameterCount);
}

// An owner may hold several separate ranges, so the sizes are added per owner. The expected values
// are literals, which means that moving a parameter from one owner to another fails here even
// though the total stays the same.
TEST(IdMap, OwnersHoldTheirParameterCounts)
{
    struct {
        ParamOwner owner;
        std::uint32_t count;
    } cases[] = {
        {ParamOwner::Sequencer, 1968}, {ParamOwner::FilterCloner, 17}, {ParamOwner::VoiceEngine, 411},
        {ParamOwner::VoiceUpsampler, 2}, {ParamOwner::Effects, 45},   {ParamOwner::InternalRate, 166},
        {ParamOwner::Meter, 2},        {ParamOwner::Root, 71},        {ParamOwner::Adapter, 2},
    };
    for (const auto& c : cases) {
        std::uint32_t sum = 0;
        for (const auto& range : kEngineIdRanges)
            if (range.owner == c.owner)
                sum += range.count;
        EXPECT_EQ(sum, c.count) << static_cast<int>(c.owner);
    }
}

// The 2684 entries include the filter ids, whose names are empty, so that an id can serve directly
// as the index into the list.
TEST(IdMap, NameListHasOneEntryPerId)
{
    EXPECT_EQ(EngineParameterNames().size(), 2684u);
    EXPECT_EQ(SequencerOwnNames().size(), ParamIds::kSeqOwnCount);
    EXPECT_EQ(VoiceEngineOwnNames().size(), ParamIds::kVoiceOwnCount);
    EXPECT_EQ(EffectsOwnNames().size(), ParamIds::kFxOwnCount);
    EXPECT_EQ(HostParameterNames().size(), ParamIds::kHostCount);
}

// The ids sit mostly at the first and last member of a run, where an insertion or a wrong run
// length becomes visible. For example, 64 steps of 24 ids end at 1535, so 1536 must be the first
// modulation name.
TEST(IdMap, SpotChecksAcrossTheWholeList)
{
    const struct {
        std::uint32_t id;
        const char* name;
    } cases[] = {
        {0, "Pitch_S0_I0"},
        {1535, "Reserved4_S63"},
        {1536, "Mod_S0_I0"},
        {1919, "AutomReserved1_S63"},
        {1920, "Seq_Mode"},
        {1954, "dummy4"},
        {1955, "Seq_IsRunning"},
        {1956, "Seq_CurentStep"},
        {1957, "Seq_CurentPositionInStep"},
        {1963, "Seq_LaunchDice"},
        {1964, "GUI_Seq_Autom_Dest_0"},
        {1967, "GUI_Seq_Autom_Dest_3"},
        {1985, "DummyOld"},
        {2208, "MxCtrl_Amount_Last"},
        {2209, "Shp1_Step_En_0"},
        {2340, "Shp2_Rate"},
        {2341, "GUI_Mx_ColId_0"},
        {2349, "GUI_Mx_ColId_8"},
        {2350, "GUI_Macro1_Dest_0"},
        {2354, "GUI_Macro2_Dest_0"},
        {2357, "GUI_Macro2_Dest_3"},
        {2358, "MasterTune"},
        {2359, "Env1_ADSR_CurPhase"},
        {2368, "LFO2Value"},
        {2369, "Voice1_Used"},
        {2380, "Voice12_Used"},
        {2381, "FeedbackData"},
        {2382, "Envelope1"},
        {2388, "Envelope7"},
        {2389, "Panning1"},
        {2395, "Panning7"},
        {2396, "Filter Type"},
        {2397, "Upsampling Factor"},
        {2398, "FX1_Enable"},
        {2428, "Stereo_Distrib"},
        {2429, "FX_Envelope_1"},
        {2435, "FX_Envelope_7"},
        {2436, "FX_Panning_1"},
        {2442, "FX_Panning_7"},
        {2443, "Mod_Wheel"},
        {2496, "ctrDummy4"},
        {2497, "Midi_Chan_In"},
        {2545, "Favorite_Slot_0"},
        {2608, "Favorite_Slot_Last"},
        {2609, "MasterVuL_Level"},
        {2610, "MasterVuR_Level"},
        {2611, "VST3_PitchBend"},
        {2618, "GUI Visible"},
        {2619, "Synth_Master_Volume"},
        {2627, "VU_LevelRight"},
        {2628, "MPE_PitchBend_0"},
        {2643, "MPE_PitchBend_15"},
        {2644, "MPE_Aftertouch_0"},
        {2660, "MPE_Brightness_0"},
        {2675, "MPE_Brightness_15"},
        {2676, "OscopeFreqOSC1"},
        {2680, "MasterVolume"},
        {2681, "Instance State AudioEngine"},
        {2682, "ToolTipUpdate"},
        {2683, "ToolTipText"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EngineParameterName(c.id), c.name) << "id " << c.id;
}

TEST(IdMap, FilterIdsAndIdsPastTheEndHaveNoName)
{
    // These are 17 ids, the FilterCloner count above. The neighbours 1967 and 1985 are checked
    // below to pin both ends of the range.
    for (std::uint32_t id = 1968; id <= 1984; ++id) {
        EXPECT_TRUE(IsFilterParameterId(id)) << id;
        EXPECT_TRUE(EngineParameterName(id).empty()) << id;
    }
    EXPECT_FALSE(IsFilterParameterId(1967));
    EXPECT_FALSE(IsFilterParameterId(1985));
    // 2684 is the first id past the list and 0xFFFFFFFF the largest possible one; both must give
    // an empty name.
    EXPECT_TRUE(EngineParameterName(2684).empty());
    EXPECT_TRUE(EngineParameterName(0xFFFFFFFFu).empty());
}

// The plug-in refuses an engine whose names repeat; feedback names are never
// registered.
TEST(IdMap, NamesAreUniqueAndNoneIsAFeedbackName)
{
    std::set<std::string> seen;
    const auto& names = EngineParameterNames();
    for (std::uint32_t id = 0; id < names.size(); ++id) {
        // The filter ids share the empty name and would otherwise fail the non-empty check and
        // count as repeats.
        if (IsFilterParameterId(id))
            continue;
        const std::string& name = names[id];
        EXPECT_FALSE(name.empty()) << id;
        EXPECT_LE(name.size(), 256u) << name;
        EXPECT_TRUE(seen.insert(name).second) << "repeated name " << name << " at " << id;
        EXPECT_FALSE(name.ends_with("_Feedback")) << name;
    }
    // Confirms that 2667 names were collected, so the loop visited the full list apart from the 17
    // filter ids.
    EXPECT_EQ(seen.size(), 2684u - 17u);
}

}  // namespace
}  // namespace Korvane::Processor
