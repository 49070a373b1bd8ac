/*
 * Checks that the position helpers of the modulation matrix agree with the rows of the parameter
 * tables. Each test builds fresh rows, computes a position from source, column or macro numbers,
 * and compares the name found there with one assembled independently. The destination list is
 * resolved through the synth and effect rows in the same way, and the feedback names and
 * enumerations are then held against those results. A row inserted or moved in a table therefore
 * fails here unless the layout constants follow.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "params/MatrixLayout.h"
#include "params/ParamEnums.h"
#include "params/ParamRows.h"

namespace Korvane::Processor {
namespace {

using namespace Matrix;

// Builds the name of member n of a numbered run whose final member is spelled with Last. With last
// = 27, n = 26 gives Mx_Dot_26 and n = 27 gives Mx_Dot_Last.
std::string RunName(const std::string& prefix, std::uint32_t n, std::uint32_t last)
{
    return prefix + (n == last ? std::string("Last") : std::to_string(n));
}

// The amounts are stored source by source with four columns each. Source 6, column 3 is member 4 *
// 6 + 3 = 27, the last one, at position 96 + 27 = 123.
TEST(MatrixLayout, FixedAmountsAreRowsOfSources)
{
    const auto synth = SynthRows();
    for (std::uint32_t k = 0; k < kSources; ++k)
        for (std::uint32_t c = 0; c < kFixedColumns; ++c) {
            const auto& row = synth[FixedAmountPosition(k, c)];
            EXPECT_EQ(row.name, RunName("Mx_Dot_", 4 * k + c, 27));
            EXPECT_EQ(row.shape, RowShape::Bipolar) << row.name;
        }
    const struct {
        std::uint32_t k, c, position, engineId;
        const char* name;
    } cases[] = {
        {0, 0, 96, 2081, "Mx_Dot_0"},
        {0, 3, 99, 2084, "Mx_Dot_3"},
        {1, 0, 100, 2085, "Mx_Dot_4"},
        {6, 3, 123, 2108, "Mx_Dot_Last"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FixedAmountPosition(c.k, c.c), c.position);
        // 1985 is the engine id of the synth table's first row, so adding it turns a table
        // position into an id: 96 becomes 2081.
        EXPECT_EQ(1985 + FixedAmountPosition(c.k, c.c), c.engineId);
        EXPECT_EQ(synth[c.position].name, c.name);
    }
}

// Same source-by-source order as the fixed amounts, but nine columns wide and starting at 124.
// Source 6, column 8 is member 9 * 6 + 8 = 62 and lands on position 186. The column selectors hold
// a choice rather than an amount, which is why they must be raw and not bipolar.
TEST(MatrixLayout, AssignableAmountsAndColumnSelectors)
{
    const auto synth = SynthRows();
    for (std::uint32_t k = 0; k < kSources; ++k)
        for (std::uint32_t c = 0; c < kAssignColumns; ++c) {
            const auto& row = synth[AssignAmountPosition(k, c)];
            EXPECT_EQ(row.name, RunName("Mx_AssignDot_", 9 * k + c, 62));
            EXPECT_EQ(row.shape, RowShape::Bipolar) << row.name;
        }
    for (std::uint32_t c = 0; c < kAssignColumns; ++c) {
        const auto& row = synth[ColumnSelectorPosition(c)];
        EXPECT_EQ(row.name, RunName("Mx_ColId_", c, 8));
        EXPECT_EQ(row.shape, RowShape::Raw) << row.name;
    }
    const struct {
        std::uint32_t k, c, position;
        const char* name;
    } cases[] = {
        {0, 0, 124, "Mx_AssignDot_0"},
        {0, 8, 132, "Mx_AssignDot_8"},
        {1, 0, 133, "Mx_AssignDot_9"},
        {6, 8, 186, "Mx_AssignDot_Last"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AssignAmountPosition(c.k, c.c), c.position);
        EXPECT_EQ(synth[c.position].name, c.name);
    }
    EXPECT_EQ(1985 + AssignAmountPosition(0, 0), 2109u);
    EXPECT_EQ(1985 + AssignAmountPosition(6, 8), 2171u);
    // The last selector is at position 95, directly before the first fixed amount at 96.
    EXPECT_EQ(1985 + ColumnSelectorPosition(8), 2080u);
    EXPECT_EQ(synth[kVeloAt].name, "Mx_VeloAt");
    EXPECT_EQ(synth[kVeloAt].count, 3u);
}

// Macros are numbered from 1 in the helpers, as in the names, while the destinations and amounts
// inside a macro are numbered from 0. Mixing the two up would read the rows of the other macro or
// of a neighbouring run.
TEST(MatrixLayout, MacroAndControlRoutingPositions)
{
    const auto synth = SynthRows();
    for (std::uint32_t m = 1; m <= 2; ++m) {
        const std::string macro = "Macro" + std::to_string(m);
        EXPECT_EQ(synth[MacroValuePosition(m)].name, macro + "_Value");
        for (std::uint32_t n = 0; n < 4; ++n) {
            EXPECT_EQ(synth[MacroDestPosition(m, n)].name, RunName(macro + "_Dest_", n, 3));
            EXPECT_EQ(synth[MacroAmountPosition(m, n)].name, RunName(macro + "_Amount_", n, 3));
            EXPECT_EQ(synth[MacroAmountPosition(m, n)].shape, RowShape::Bipolar);
        }
    }
    for (std::uint32_t n = 0; n < 5; ++n) {
        EXPECT_EQ(synth[ControlValuePosition(n)].name, RunName("MxCtrl_Value_", n, 4));
        EXPECT_EQ(synth[ControlDestPosition(n)].name, RunName("MxCtrl_Dest_", n, 4));
        EXPECT_EQ(synth[ControlAmountPosition(n)].name, RunName("MxCtrl_Amount_", n, 4));
    }
}

std::string DestinationName(const Destination& d, const std::vector<ParamRow>& synth,
                            const std::vector<ParamRow>& fx)
{
    // The position is meaningful only together with its table. The checked at() makes a position
    // outside that table throw and fail the test instead of reading past the rows.
    return d.table == DestinationTable::Synth ? synth.at(d.position).name : fx.at(d.position).name;
}

// Entries in the case list are counted from 1, hence the subtraction when indexing. Entry 137 is
// element 136, the first effect destination.
TEST(MatrixLayout, DestinationListHas145DistinctColumns)
{
    const auto synth = SynthRows();
    const auto fx = FxRows();
    ASSERT_EQ(kDestinations.size(), 145u);
    const struct {
        std::uint32_t entry;
        const char* name;
    } cases[] = {
        {1, "Osc1_Type"},         {5, "Osc1_Volume"},         {6, "Osc2_Type"},
        {10, "Osc2_Volume"},      {11, "Osc_Glide"},          {12, "Vcf_Cutoff"},
        {15, "Vca_Mod"},          {19, "Env_Release"},        {20, "CycEnv_Rise"},
        {22, "CycEnv_Hold"},      {23, "LFO1_Wave"},          {28, "LFO2_RateSync"},
        {29, "Macro1_Value"},     {31, "Gen_UnisonSpread"},   {32, "Mx_Dot_0"},
        {59, "Mx_Dot_Last"},      {60, "Mx_AssignDot_0"},     {122, "Mx_AssignDot_Last"},
        {123, "Vibrato_Amount_Global"}, {124, "Pitch1_Mod_On"}, {126, "MxDst_LFO1_Amp"},
        {128, "MxDst_CycEnv_Amp"}, {129, "Vibrato_Rate"},     {131, "Voice_Pan"},
        {132, "MxCtrl_Value_0"},  {136, "MxCtrl_Value_Last"}, {137, "FX1_Param1"},
        {139, "FX1_Param3"},      {140, "FX2_Param1"},        {145, "FX3_Param3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DestinationName(kDestinations[c.entry - 1], synth, fx), c.name) << "entry " << c.entry;

    std::set<std::string> seen;
    std::uint32_t effects = 0;
    for (const auto& d : kDestinations) {
        // Uniqueness is tested on the resolved names, so two entries that reach the same row are
        // caught; insert reports false for a name already present.
        EXPECT_TRUE(seen.insert(DestinationName(d, synth, fx)).second);
        // The comparison adds 1 for an effect entry and 0 otherwise. The expected nine are three
        // parameters for each of three effect slots.
        effects += d.table == DestinationTable::Effect;
    }
    EXPECT_EQ(effects, 9u);
    // Effect positions count from the start of the effect table: FX1_Param1 is row 2, and
    // FX3_Param3 is row 2 * 9 + 4 = 22.
    EXPECT_EQ(kDestinations[136].position, 2u);
    EXPECT_EQ(kDestinations[144].position, 22u);
}

// Feedback column k is destination entry k + 1 with "_Feedback" appended; the
// two matrix runs are numbered straight through in the feedback names.
TEST(MatrixLayout, FeedbackNamesFollowTheDestinationList)
{
    const auto synth = SynthRows();
    const auto fx = FxRows();
    const auto feedback = FeedbackNameRows();
    ASSERT_EQ(feedback.size(), kDestinations.size());
    for (std::size_t k = 0; k < feedback.size(); ++k) {
        std::string expected = DestinationName(kDestinations[k], synth, fx);
        // Just these two names change. Other runs keep their spelling, so MxCtrl_Value_Last
        // becomes MxCtrl_Value_Last_Feedback.
        if (expected == "Mx_Dot_Last")
            expected = "Mx_Dot_27";
        if (expected == "Mx_AssignDot_Last")
            expected = "Mx_AssignDot_62";
        EXPECT_EQ(feedback[k].name, expected + "_Feedback") << "column " << k;
    }
}

// The enumerators are used as row indexes, so their values must match the table order. Spot checks
// at the start, middle and end together with the Count comparison catch a member added on one side
// alone.
TEST(MatrixLayout, EnumerationsMatchTablePositions)
{
    const auto synth = SynthRows();
    const struct {
        eSynthParams e;
        const char* name;
    } cases[] = {
        {eSynthParams::DummyOld, "DummyOld"},           {eSynthParams::Osc1_Type, "Osc1_Type"},
        {eSynthParams::Osc2_Type, "Osc2_Type"},         {eSynthParams::LFO2_Retrig, "LFO2_Retrig"},
        {eSynthParams::Gen_NoteMode, "Gen_NoteMode"},   {eSynthParams::Gen_PolyAlloc, "Gen_PolyAlloc"},
        {eSynthParams::Mx_ColId_0, "Mx_ColId_0"},       {eSynthParams::Mx_Dot_Last, "Mx_Dot_Last"},
        {eSynthParams::Gen_UnisonOn, "Gen_UnisonOn"},   {eSynthParams::Gen_UnisonMode, "Gen_UnisonMode"},
        {eSynthParams::Voice_Pan, "Voice_Pan"},         {eSynthParams::MxCtrl_Amount_Last, "MxCtrl_Amount_Last"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(synth[static_cast<std::size_t>(c.e)].name, c.name);
    EXPECT_EQ(static_cast<std::size_t>(eSynthParams::Count), synth.size());
    EXPECT_EQ(static_cast<std::size_t>(eCtrlParams::Count), CtrlRows().size());
    EXPECT_EQ(static_cast<std::size_t>(eSettingsParams::Count), SettingsRows().size());
    // This enumeration runs 13 members beyond the 35 table rows, as many as the ids 1955 to 1967
    // that follow the table in the engine list.
    EXPECT_EQ(static_cast<std::size_t>(eSeqParams::Count), SeqSettingsRows().size() + 13);
    // Here the surplus is 14, matching ids 2429 to 2442 after the 31 effect rows and giving the 45
    // ids owned by the effects.
    EXPECT_EQ(static_cast<std::size_t>(eFXParams::Count), FxRows().size() + 14);
    EXPECT_EQ(CtrlRows()[static_cast<std::size_t>(eCtrlParams::Kbd_Chord_En)].name, "Kbd_Chord_En");
    EXPECT_EQ(CtrlRows()[static_cast<std::size_t>(eCtrlParams::ctrDummy4)].name, "ctrDummy4");
    EXPECT_EQ(SettingsRows()[static_cast<std::size_t>(eSettingsParams::Master_Tune)].name, "Master_Tune");
    EXPECT_EQ(SettingsRows()[static_cast<std::size_t>(eSettingsParams::Panel_Mode)].name, "Panel_Mode");
    EXPECT_EQ(SeqSettingsRows()[static_cast<std::size_t>(eSeqParams::Dice_Seed)].name, "Dice_Seed");
    EXPECT_EQ(SeqSettingsRows()[static_cast<std::size_t>(eSeqParams::dummy4)].name, "dummy4");
    EXPECT_EQ(FxRows()[static_cast<std::size_t>(eFXParams::Stereo_Distrib)].name, "Stereo_Distrib");
    EXPECT_EQ(FxRows()[static_cast<std::size_t>(eFXParams::FX3_Type)].name, "FX3_Type");
}

}  // namespace
}  // namespace Korvane::Processor
