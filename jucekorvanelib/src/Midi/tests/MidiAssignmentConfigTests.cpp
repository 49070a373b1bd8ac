// The assignment record: controller indexes and keys, exclusivity, the
// entries that survive unassignment, ranges in 1/127 and 1/16383 steps, and
// the merge of editable entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jucekorvanelib/Midi/MidiAssignmentConfig.h"

namespace Korvane::JuceKorvaneLib {
namespace {

using Config = MidiAssignmentConfig;

// Collects the index entries of one parameter as (number, kind) pairs. They are sorted because the
// index keeps several entries under one parameter id, and a comparison must not depend on the
// order in which they were inserted.
std::vector<std::pair<int32_t, int32_t>> RefsOf(const Config& c, int32_t paramId)
{
    std::vector<std::pair<int32_t, int32_t>> refs;
    auto [first, last] = c.GetParamIndex().equal_range(paramId);
    for (auto it = first; it != last; ++it)
        refs.emplace_back(it->second.number, it->second.kind);
    std::sort(refs.begin(), refs.end());
    return refs;
}

TEST(MidiAssignmentConfig, IndexesKeysAndDefaults)
{
    struct Case
    {
        int32_t cc, channel;
        uint32_t index;
    };
    // The index is the controller plus 130 times the channel: 5 + 2 * 130 = 265 and 129 + 15 * 130
    // = 2079. Controllers 128 and 129 therefore have slots of their own and do not run into the
    // next channel.
    for (const Case& c : {Case{5, 2, 265}, Case{127, 15, 2077}, Case{129, 15, 2079}, Case{0, 0, 0}, Case{128, 1, 258}})
    {
        EXPECT_EQ(Config::ControllerIndex(c.cc, c.channel), c.index) << c.cc;
        EXPECT_EQ(Config::GetControllerIndex(c.cc, c.channel), static_cast<int32_t>(c.index)) << c.cc;
    }
    // An RPN key leaves 16384 numbers to a channel, so 300 on channel 1 becomes 300 + 16384 =
    // 16684.
    EXPECT_EQ(Config::RpnKey(300, 1), 16684u);
    EXPECT_EQ(Config::RpnKey(16383, 15), 16383u + 15u * 16384u);

    const Config fresh;
    EXPECT_TRUE(fresh.readOnly);
    EXPECT_FALSE(fresh.factory || fresh.editable || fresh.modified);
    EXPECT_TRUE(fresh.GetCCAssignments().empty() && fresh.GetParamIndex().empty());
    // A controller without an entry reads as parameter 0 with the full range. Since 0 could also
    // be an id, callers must look at the assigned flag, or use GetParamId, which answers -1.
    const MidiAssignmentInfo none = fresh.GetCCAssignment(7, 0);
    EXPECT_FALSE(none.assigned);
    EXPECT_EQ(none.paramId, 0);
    EXPECT_EQ(none.min, 0.0f);
    EXPECT_EQ(none.max, 1.0f);
    EXPECT_EQ(fresh.GetParamId(7, 0), -1);

    Config named;
    // A name is cut to 127 characters, and the second argument sets the factory flag.
    named.SetName(std::string(200, 'x'), true);
    EXPECT_EQ(named.GetName(), std::string(127, 'x'));
    EXPECT_TRUE(named.factory);
    named.SetName("Lead", false);
    EXPECT_EQ(named.GetName(), "Lead");
}

// A parameter has at most one exclusive controller; a non-exclusive entry on
// either side lets both stay.
TEST(MidiAssignmentConfig, ExclusiveAndNonExclusiveAssignments)
{
    struct Case
    {
        const char* what;
        bool oldNonExclusive;  // CC 11's entry
        bool newNonExclusive;  // the entry CC 10 had before
        bool bothStay;
    };
    const Case cases[] = {
        {"both exclusive", false, false, false},
        {"old non-exclusive", true, false, true},
        {"new non-exclusive", false, true, true},
    };
    constexpr int32_t P = 42;
    for (const Case& c : cases)
    {
        Config config;
        // The flag can only be tested on an entry that exists, so CC 11 takes the parameter first
        // and is marked afterwards.
        config.AssignCC(11, 0, P, false, false);
        config.SetNonExclusive(11, 0, c.oldNonExclusive);
        // CC 10 first drives an unrelated parameter so that it has an entry to mark. The later
        // assignment to P has to respect the flag left on that entry.
        if (c.newNonExclusive)
        {
            config.AssignCC(10, 0, 7, false, false);
            config.SetNonExclusive(10, 0, true);
        }
        config.AssignCC(10, 0, P, false, false);
        EXPECT_EQ(config.GetParamId(10, 0), P) << c.what;
        EXPECT_EQ(config.HasCCEntry(11, 0), c.bothStay) << c.what;
        EXPECT_EQ(config.GetParamId(11, 0), c.bothStay ? P : -1) << c.what;
        // The second number of each pair is the kind, 0 for a CC, and not the channel.
        const auto want = c.bothStay ? std::vector<std::pair<int32_t, int32_t>>{{10, 0}, {11, 0}}
                                     : std::vector<std::pair<int32_t, int32_t>>{{10, 0}};
        EXPECT_EQ(RefsOf(config, P), want) << c.what;
    }
    // An RPN takes the parameter from an exclusive CC too, and back.
    Config mixed;
    mixed.AssignCC(74, 0, P, false, false);
    // The last argument chooses between the two tables, true for NRPN. Number 300 on channel 1 is
    // then found as an NRPN and not as an RPN.
    mixed.AssignRPN(300, 1, P, false, true);
    EXPECT_FALSE(mixed.HasCCEntry(74, 0));
    int32_t found = 0;
    ASSERT_TRUE(mixed.FindNRPNParamId(300, 1, found));
    EXPECT_EQ(found, P);
    EXPECT_FALSE(mixed.FindRPNParamId(300, 1, found));
    mixed.AssignCC(74, 0, P, false, false);
    EXPECT_FALSE(mixed.FindNRPNParamId(300, 1, found));
    EXPECT_EQ(RefsOf(mixed, P), (std::vector<std::pair<int32_t, int32_t>>{{74, 0}}));
}

TEST(MidiAssignmentConfig, UnassignKeepsIgnoredAndEditableEntries)
{
    struct Case
    {
        const char* what;
        bool ignore, editable, nonExclusive;
        bool entryStays;
        int32_t paramAfter;
    };
    // Only the ignore flag makes unassigning leave the parameter in place. Editable and
    // non-exclusive entries stay as empty holders that answer -1, and a plain entry goes away.
    const Case cases[] = {
        {"plain", false, false, false, false, -1},
        {"ignore", true, false, false, true, 9},
        {"editable", false, true, false, true, -1},
        {"non-exclusive", false, false, true, true, -1},
    };
    for (const Case& c : cases)
    {
        Config config;
        config.AssignCC(20, 3, 9, c.ignore, false);
        config.SetEditable(20, 3, c.editable);
        config.SetNonExclusive(20, 3, c.nonExclusive);
        // The takeover mode is the setting followed through the unassignment: a kept entry must
        // still have it when parameter 5 is assigned below.
        config.SetTakeoverMode(20, 3, kTakeoverScale);
        config.UnassignCC(20, 3);
        EXPECT_EQ(config.HasCCEntry(20, 3), c.entryStays) << c.what;
        EXPECT_EQ(config.GetParamId(20, 3), c.paramAfter) << c.what;
        // The parameter index must drop an entry that stays without a parameter, otherwise
        // parameter 9 would still seem to have a controller.
        EXPECT_EQ(RefsOf(config, 9).size(), c.ignore ? 1u : 0u) << c.what;
        if (c.entryStays && !c.ignore)
        {
            // A kept entry keeps its settings through a new assignment.
            config.AssignCC(20, 3, 5, false, false);
            EXPECT_EQ(config.GetCCAssignment(20, 3).takeover, kTakeoverScale) << c.what;
            EXPECT_EQ(config.IsEditable(20, 3), c.editable) << c.what;
        }
    }
    // Without an entry there is nothing to mark, and the call reports this with false.
    EXPECT_FALSE(Config().SetEditable(1, 0, true));
}

TEST(MidiAssignmentConfig, RangesInStepsRoundedAwayFromZero)
{
    struct Case
    {
        float min, max;
        int stepMin, stepMax;
    };
    // Values are multiplied by 127 and rounded: 0.5 gives 63.5 and becomes 64, 0.25 gives 31.75
    // and becomes 32, 0.75 gives 95.25 and becomes 95. The last case is an inverted range, which
    // is stored as given and not swapped.
    const Case cc[] = {{0.5f, 1.0f, 64, 127}, {0.25f, 0.75f, 32, 95}, {0.0f, 1.0f, 0, 127}, {1.0f, 0.0f, 127, 0}};
    for (const Case& c : cc)
    {
        Config config;
        config.AssignCC(1, 0, 3, false, false);
        config.SetMinMax(1, 0, c.min, c.max);
        const auto& a = config.GetCCAssignments().at(Config::ControllerIndex(1, 0));
        EXPECT_EQ(a.min, c.stepMin) << c.min;
        EXPECT_EQ(a.max, c.stepMax) << c.max;
        // Reading back multiplies the step by a rounded 1/127, so 0.25 comes back as about 0.252
        // and not as the value that was set.
        EXPECT_FLOAT_EQ(config.GetMin(1, 0), static_cast<float>(c.stepMin) * 0.007874016f);
        EXPECT_EQ(config.GetCCAssignment(1, 0).max, static_cast<float>(c.stepMax) * 0.007874016f);
    }
    Config rpn;
    rpn.AssignRPN(2, 0, 3, true, false);
    rpn.SetRPNMinMax(2, 0, 0.5f, 1.0f, false);
    const auto& r = rpn.GetRPNAssignments(false).at(Config::RpnKey(2, 0));
    EXPECT_EQ(r.min, 8192);  // 8191.5 rounds away from zero
    EXPECT_EQ(r.max, 16383);
    EXPECT_TRUE(r.sendByAction);
    EXPECT_FLOAT_EQ(rpn.GetRPNMinMax(2, 0, false).first, 8192.0f * 0.000061038881f);
    // An RPN without an entry reads as the full range, as a CC does.
    EXPECT_EQ(rpn.GetRPNMinMax(9, 0, false), (std::pair<float, float>{0.0f, 1.0f}));
    // Relative is on only when stored as 1.
    Config rel;
    rel.AssignCC(4, 0, 1, false, false);
    rel.SetRelative(4, 0, true);
    EXPECT_TRUE(rel.IsRelative(4, 0));
    EXPECT_TRUE(rel.GetCCAssignment(4, 0).isRelative);
}

TEST(MidiAssignmentConfig, EditableEntriesFollowTheSource)
{
    // The record being updated. Its entries cover the cases of the merge: editable or not, held by
    // the source or missing there, CC or NRPN.
    Config stored;
    stored.AssignCC(10, 0, 1, false, false);
    stored.SetEditable(10, 0, true);
    stored.AssignCC(11, 0, 2, false, false);  // not editable: untouched
    stored.AssignCC(12, 0, 3, false, false);
    stored.SetEditable(12, 0, true);           // missing in the source
    stored.AssignRPN(5, 0, 4, false, true);
    stored.SetRPNEditable(5, 0, true, true);
    stored.AssignRPN(6, 0, 8, false, true);
    stored.SetRPNEditable(6, 0, true, true);   // missing in the source: kept
    // Editable markers at controller -1 (keys below 0): without a channel,
    // missing in the source; on channel 0, held by the source.
    stored.AssignCC(-1, -1, 20, false, false);
    stored.SetEditable(-1, -1, true);
    stored.AssignCC(-1, 0, 21, false, false);
    stored.SetEditable(-1, 0, true);

    Config source;
    source.AssignCC(10, 0, 77, false, false);
    source.SetMinMax(10, 0, 0.25f, 0.5f);
    source.SetRelative(10, 0, true);
    // The source has another parameter on this controller, so a merge that overlooked the missing
    // editable flag would turn parameter 2 into 99.
    source.AssignCC(11, 0, 99, false, false);
    source.AssignRPN(5, 0, 55, false, true);
    source.SetRPNMinMax(5, 0, 0.5f, 0.75f, true);
    source.AssignCC(-1, 0, 22, false, false);

    stored.UpdateEditableAssignmentsFrom(source);
    EXPECT_EQ(stored.GetParamId(10, 0), 77);
    // The range travels with the parameter, in steps: 0.25 is 32 and 0.5 is 64.
    EXPECT_EQ(stored.GetCCAssignments().at(Config::ControllerIndex(10, 0)).min, 32);
    EXPECT_EQ(stored.GetCCAssignments().at(Config::ControllerIndex(10, 0)).max, 64);
    EXPECT_TRUE(stored.IsRelative(10, 0));
    EXPECT_EQ(stored.GetParamId(11, 0), 2);
    // A CC missing in the source keeps its entry but loses its parameter and returns to the full,
    // absolute range. The entry must stay, since it carries the editable mark.
    EXPECT_TRUE(stored.HasCCEntry(12, 0));
    EXPECT_EQ(stored.GetParamId(12, 0), -1);
    EXPECT_EQ(stored.GetMin(12, 0), 0.0f);
    EXPECT_EQ(stored.GetMax(12, 0), 1.0f);
    EXPECT_FALSE(stored.IsRelative(12, 0));
    int32_t id = 0;
    ASSERT_TRUE(stored.FindNRPNParamId(5, 0, id));
    EXPECT_EQ(id, 55);
    EXPECT_EQ(stored.GetRPNMinMax(5, 0, true).first, 8192.0f * 0.000061038881f);
    // NRPNs follow another rule than CCs here: one that the source lacks keeps its parameter.
    ASSERT_TRUE(stored.FindNRPNParamId(6, 0, id));
    EXPECT_EQ(id, 8);
    // The parameter index follows the merged entries.
    EXPECT_EQ(RefsOf(stored, 77), (std::vector<std::pair<int32_t, int32_t>>{{10, 0}}));
    // The parameters that were replaced or removed must leave the index as well, or a lookup by
    // parameter would lead to controllers that no longer drive them.
    EXPECT_TRUE(RefsOf(stored, 1).empty());
    EXPECT_TRUE(RefsOf(stored, 3).empty());
    EXPECT_TRUE(stored.HasCCEntry(-1, -1));
    EXPECT_EQ(stored.GetParamId(-1, -1), -1);
    EXPECT_TRUE(RefsOf(stored, 20).empty());
    // The two markers share controller -1 and differ only in channel, so they need separate keys:
    // the one on channel 0 takes 22 from the source while the other one is emptied.
    EXPECT_EQ(stored.GetParamId(-1, 0), 22);
    EXPECT_TRUE(RefsOf(stored, 21).empty());
    EXPECT_EQ(RefsOf(stored, 22), (std::vector<std::pair<int32_t, int32_t>>{{-1, Config::kKindCc}}));
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
