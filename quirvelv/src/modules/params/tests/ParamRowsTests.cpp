/*
 * Checks the content of the parameter row tables themselves: row counts, names, shapes and value
 * limits. Some tests call a row builder directly and index by table position, while others use the
 * helper map keyed by engine id so that one list of cases can span many tables. Literal spot
 * checks cover boundary rows, and formula-based loops cover the repeating layouts between them.
 * Order matters throughout, because a row's place in its table determines its engine id.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "TableRowIndex.h"
#include "params/ParamRows.h"

namespace Korvane::Processor {
namespace {

// Pairs a table builder with its expected size. The builder is stored as a callable, so the rows
// are created when the loop reaches the case.
struct CountCase {
    const char* table;
    std::function<std::vector<ParamRow>()> build;
    std::size_t rows;
};

TEST(ParamRows, EveryTableHasItsRowCount)
{
    const CountCase cases[] = {
        {"step", SeqStepRows, 1536},     {"automation", SeqAutomRows, 384}, {"seq settings", SeqSettingsRows, 35},
        {"synth", SynthRows, 224},       {"shaper", ShaperRows, 132},       {"effect", FxRows, 31},
        {"control", CtrlRows, 54},       {"settings", SettingsRows, 112},   {"product", ProductRows, 6},
        {"feedback", FeedbackNameRows, 145},
    };
    std::size_t total = 0;
    for (const auto& c : cases) {
        const auto rows = c.build();
        EXPECT_EQ(rows.size(), c.rows) << c.table;
        total += rows.size();
    }
    // The sum includes the 145 feedback names, which take no engine ids; without them 2514 rows
    // remain.
    EXPECT_EQ(total, 2659u);
}

// Expected properties of one row, looked up by engine id. The limits are plain values, not
// normalised ones: Tempo is listed as 300 to 2400.
struct SpotCase {
    std::uint32_t id;
    const char* name;
    RowShape shape;
    float low;
    float high;
};

// One-letter aliases keep each case of the long list below on a single line.
constexpr RowShape R = RowShape::Raw;
constexpr RowShape S = RowShape::Stepped;
constexpr RowShape B = RowShape::Bipolar;
constexpr RowShape M = RowShape::Mapped;

// First, last and boundary rows of every table, the "_Last" members, the
// reserved and dummy rows, and rows whose ranges do not start at 0.
const SpotCase kSpotCases[] = {
    // step table
    {0, "Pitch_S0_I0", S, 0, 128},
    {5, "Pitch_S0_I5", S, 0, 128},
    {6, "Velo_S0_I0", S, 0, 127},
    {12, "Length_S0_I0", S, 1, 128},
    {18, "Gate_S0", S, 1, 99},
    {19, "StepState_S0", S, 0, 1},
    {20, "Reserved1_S0", R, 0, 1},
    {23, "Reserved4_S0", R, 0, 1},
    {24, "Pitch_S1_I0", S, 0, 128},
    {134, "Length_S5_I2", S, 1, 128},
    {1530, "Gate_S63", S, 1, 99},
    {1535, "Reserved4_S63", R, 0, 1},
    // automation-lane table
    {1536, "Mod_S0_I0", B, -1, 1},
    {1539, "Mod_S0_I3", B, -1, 1},
    {1540, "ModState_S0", R, 0, 1},
    {1541, "AutomReserved1_S0", R, 0, 1},
    {1542, "Mod_S1_I0", B, -1, 1},
    {1611, "Mod_S12_I3", B, -1, 1},
    {1919, "AutomReserved1_S63", R, 0, 1},
    // sequencer-settings table
    {1920, "Seq_Mode", S, 0, 3},
    {1921, "Tempo", S, 300, 2400},
    {1922, "Seq_TimeDiv", S, 0, 14},
    {1923, "Seq_Gate", S, 1, 99},
    {1924, "Seq_Swing", S, 50, 75},
    {1925, "Seq_Length", S, 1, 64},
    {1926, "Seq_Autom_Dest_0", R, 0, 1},
    {1929, "Seq_Autom_Dest_Last", R, 0, 1},
    {1933, "Seq_Autom_Set_Last", R, 0, 1},
    {1934, "Seq_Autom_Smooth_0", S, 0, 1},
    {1937, "Seq_Autom_Smooth_Last", S, 0, 1},
    {1938, "Seq_Autom_Val_0", B, -1, 1},
    {1941, "Seq_Autom_Val_Last", B, -1, 1},
    {1942, "Arp_Mode", S, 0, 7},
    {1944, "Arp_Patt_Length", S, 1, 64},
    {1948, "Arp_Mutate", S, 0, 1},
    {1949, "Spice", R, 0, 1},
    {1950, "Dice_Seed", R, 0, 1},
    {1951, "dummy1", R, 0, 1},
    {1954, "dummy4", R, 0, 1},
    // synth table
    {1985, "DummyOld", R, 0, 1},
    {1986, "Osc1_CoarseTune", B, -1, 1},
    {1988, "Osc1_Type", S, 0, 23},
    {1995, "Osc1_Volume", R, 0, 1},
    {1998, "Osc2_Type", S, 0, 29},
    {2005, "Osc2_Volume", R, 0, 1},
    {2007, "Osc_GlideMode", S, 0, 5},
    {2008, "Osc_BendRange", S, 1, 12},
    {2009, "Vcf_Type", S, 0, 6},
    {2010, "Vcf_Cutoff", R, 0, 1},
    {2012, "Vcf_EnvAmount", B, -1, 1},
    {2031, "CycEnv_RetrigSrc", S, 0, 4},
    {2034, "LFO1_RateSync", S, 0, 26},
    {2038, "LFO1_Retrig", S, 0, 7},
    {2039, "LFO2_Wave", S, 0, 8},
    {2045, "LFO2_Retrig", S, 0, 7},
    {2048, "Macro1_Dest_0", R, 0, 1},
    {2051, "Macro1_Dest_Last", R, 0, 1},
    {2055, "Macro2_Dest_Last", R, 0, 1},
    {2056, "Macro1_Amount_0", B, -1, 1},
    {2063, "Macro2_Amount_Last", B, -1, 1},
    {2064, "Gen_NoteMode", S, 0, 3},
    {2068, "Gen_UnisonCount", S, 2, 6},
    {2071, "Vibrato_Depth", S, 1, 120},
    {2072, "Mx_ColId_0", R, 0, 1},
    {2079, "Mx_ColId_7", R, 0, 1},
    {2080, "Mx_ColId_Last", R, 0, 1},
    {2081, "Mx_Dot_0", B, -1, 1},
    {2107, "Mx_Dot_26", B, -1, 1},
    {2108, "Mx_Dot_Last", B, -1, 1},
    {2109, "Mx_AssignDot_0", B, -1, 1},
    {2170, "Mx_AssignDot_61", B, -1, 1},
    {2171, "Mx_AssignDot_Last", B, -1, 1},
    {2172, "Gen_UnisonOn", S, 0, 1},
    {2173, "Mx_VeloAt", S, 0, 2},
    {2175, "Osc2_TuneModQuantize", S, 0, 10},
    {2180, "Osc_Glide_Sync", S, 0, 11},
    {2181, "Pitch1_Mod_On", B, -1, 1},
    {2184, "MxDst_LFO1_Amp", R, 0, 1},
    {2186, "MxDst_CycEnv_Amp", R, 0, 1},
    {2191, "AudioFileName", R, 0, 1},
    {2193, "Voice_Pan", B, -1, 1},
    {2194, "MxCtrl_Value_0", R, 0, 1},
    {2198, "MxCtrl_Value_Last", R, 0, 1},
    {2203, "MxCtrl_Dest_Last", R, 0, 1},
    {2204, "MxCtrl_Amount_0", B, -1, 1},
    {2208, "MxCtrl_Amount_Last", B, -1, 1},
    // shaper table
    {2209, "Shp1_Step_En_0", S, 0, 2},
    {2223, "Shp1_Step_En_14", S, 0, 2},
    {2224, "Shp1_Step_En_Last", S, 0, 2},
    {2225, "Shp1_Step_Slope_0", S, 0, 3},
    {2241, "Shp1_Step_Amp_0", B, -1, 1},
    {2257, "Shp1_Step_Curve_0", B, -1, 1},
    {2272, "Shp1_Step_Curve_Last", B, -1, 1},
    {2273, "Shp1_Length", S, 1, 16},
    {2274, "Shp2_Step_En_0", S, 0, 2},
    {2248, "Shp1_Step_Amp_7", B, -1, 1},
    {2337, "Shp2_Step_Curve_Last", B, -1, 1},
    {2338, "Shp2_Length", S, 1, 16},
    {2339, "Shp1_Rate", S, 0, 1},
    {2340, "Shp2_Rate", S, 0, 1},
    // effect table
    {2398, "FX1_Enable", S, 0, 1},
    {2399, "FX1_Type", S, 0, 12},
    {2400, "FX1_Param1", R, 0, 1},
    {2405, "FX1_Opt3", R, 0, 1},
    {2406, "Delay_Routing", S, 0, 1},
    {2407, "FX2_Enable", S, 0, 1},
    {2408, "FX2_Type", S, 0, 12},
    {2415, "Reverb_Routing", S, 0, 1},
    {2416, "FX3_Enable", S, 0, 1},
    {2419, "FX3_Param2", R, 0, 1},
    {2424, "old_FX3_Send", S, 0, 1},
    {2425, "Preset_Volume", S, 0, 28},
    {2426, "Has_VocExt", S, 0, 1},
    {2427, "Voice_Spread", R, 0, 1},
    {2428, "Stereo_Distrib", S, 0, 1},
    // control table
    {2443, "Mod_Wheel", R, 0, 1},
    {2444, "Pitch_Wheel", B, -1, 1},
    {2445, "Kbd_Octave", S, -3, 3},
    {2446, "ctrl_old_dummy", R, 0, 1},
    {2447, "Kbd_Scale", S, 0, 8},
    {2449, "Kbd_User_Scale_Note_0", S, 0, 1},
    {2459, "Kbd_User_Scale_Note_10", S, 0, 1},
    {2460, "Kbd_User_Scale_Note_Last", S, 0, 1},
    {2462, "Kbd_Chord_Length", S, 2, 8},
    {2463, "Kbd_Chord_Strum", B, -1, 1},
    {2465, "Kbd_Chord_Offset_0", S, -127, 127},
    {2472, "Kbd_Chord_Offset_Last", S, -127, 127},
    {2473, "MxCtrl_BipolarUser_Dest_0", R, 0, 1},
    {2477, "MxCtrl_BipolarUser_Dest_Last", R, 0, 1},
    {2482, "MxCtrl_BipolarUser_Amount_Last", B, -1, 1},
    {2483, "MxCtrl_VectorUser_Dest_0", R, 0, 1},
    {2492, "MxCtrl_VectorUser_Amount_Last", B, -1, 1},
    {2493, "ctrDummy1", R, 0, 1},
    {2496, "ctrDummy4", R, 0, 1},
    // settings table
    {2497, "Midi_Chan_In", S, 0, 16},
    {2498, "Midi_Chan_Out", S, 0, 15},
    {2501, "Kbd_Global_Scale", S, 0, 7},
    {2507, "AudioInput_Gain", S, 0, 24},
    {2514, "Master_Tune", B, -1, 1},
    {2516, "Glob_User_Scale_Note_0", S, 0, 1},
    {2527, "Glob_User_Scale_Note_Last", S, 0, 1},
    {2528, "HW_UI", S, 0, 2},
    {2529, "Led_Intensity", S, 20, 100},
    {2544, "Panel_Mode", S, 0, 1},
    {2545, "Favorite_Slot_0", S, 0, 511},
    {2552, "Favorite_Slot_7", S, 0, 511},
    {2607, "Favorite_Slot_62", S, 0, 511},
    {2608, "Favorite_Slot_Last", S, 0, 511},
    // product table
    {2676, "OscopeFreqOSC1", R, 0, 1},
    {2679, "Osc1SamplePath", R, 0, 1},
    {2680, "MasterVolume", M, -70, 6},
    {2681, "Instance State AudioEngine", R, 0, 1},
};

TEST(ParamRows, SpotChecksByEngineId)
{
    // Keying by id lets the cases name rows as the engine does. The synth table starts at 1985,
    // for example, so id 2081 stands for its row 96.
    const auto rows = test::RowsByEngineId();
    for (const auto& c : kSpotCases) {
        // Adds the parameter name to failures inside this pass, since the checks below print
        // values without saying which case they came from.
        SCOPED_TRACE(c.name);
        const auto it = rows.find(c.id);
        // Has to stop the test on a missing id, because the next line dereferences the iterator.
        ASSERT_NE(it, rows.end());
        const ParamRow& row = it->second;
        EXPECT_EQ(row.name, c.name);
        EXPECT_EQ(row.shape, c.shape);
        EXPECT_EQ(row.Low(), c.low);
        EXPECT_EQ(row.High(), c.high);
        // For a bipolar row this means -1 and not the centre, and for MasterVolume it means -70.
        EXPECT_EQ(row.InitialPlain(), c.low);  // every row starts at its minimum
        if (c.shape == S) {
            // Both limits belong to the range, so the number of steps is one more than the
            // difference: Kbd_Octave from -3 to 3 has 7, and Tempo from 300 to 2400 has 2101.
            EXPECT_EQ(row.count, static_cast<std::uint32_t>(c.high - c.low) + 1);
        }
    }
}

// Runs over the full map rather than a sample, so a new row with an unexpected combination of
// shape, kind and curve fails here. The kind number must follow from the shape: 0 for raw, 18 for
// stepped, 1 for bipolar and 7 for mapped.
TEST(ParamRows, ShapesMapToModuleParamKinds)
{
    const auto rows = test::RowsByEngineId();
    std::size_t mapped = 0;
    for (const auto& [id, row] : rows) {
        switch (row.shape) {
        case RowShape::Raw:
            EXPECT_EQ(row.Kind(), 0u) << row.name;
            break;
        case RowShape::Stepped:
            EXPECT_EQ(row.Kind(), 18u) << row.name;
            // With a single step the lower and upper limits would coincide, leaving nothing to
            // select.
            EXPECT_GE(row.count, 2u) << row.name;
            break;
        case RowShape::Bipolar:
            EXPECT_EQ(row.Kind(), 1u) << row.name;
            // Bipolar rows are built through the same constructor as mapped ones, which takes the
            // curve, so the value has to be right even though it is the same for each of them.
            EXPECT_EQ(row.curve, 1.0f) << row.name;
            break;
        case RowShape::Mapped:
            ++mapped;
            EXPECT_EQ(row.name, "MasterVolume");
            EXPECT_EQ(row.Kind(), 7u);
            EXPECT_EQ(row.curve, 2.0f);
            break;
        }
    }
    // The name check inside the switch would pass if no mapped row existed; this count makes sure
    // MasterVolume was really seen.
    EXPECT_EQ(mapped, 1u);
}

// The three totals add up to 224, the size of the table, which leaves no room for a mapped row. Of
// the 113 bipolar rows, 28 + 63 = 91 are matrix amounts.
TEST(ParamRows, SynthTableShapeCounts)
{
    std::size_t raw = 0, bipolar = 0, stepped = 0;
    for (const auto& row : SynthRows()) {
        raw += row.shape == RowShape::Raw;
        bipolar += row.shape == RowShape::Bipolar;
        stepped += row.shape == RowShape::Stepped;
    }
    EXPECT_EQ(raw, 71u);
    EXPECT_EQ(bipolar, 113u);
    EXPECT_EQ(stepped, 40u);
}

// A slot's first row is at 9 * slot, so FX3_Enable is row 18 and has id 2398 + 18 = 2416. The
// ninth row of a slot has its own name, such as Delay_Routing in row 8, and is therefore left out
// of the loop.
TEST(ParamRows, EffectTableHasNoBipolarRowAndSlotsStartNineApart)
{
    const auto rows = FxRows();
    for (const auto& row : rows)
        EXPECT_NE(row.shape, RowShape::Bipolar) << row.name;
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
        const std::string fx = "FX" + std::to_string(slot + 1);
        EXPECT_EQ(rows[9 * slot].name, fx + "_Enable");
        EXPECT_EQ(rows[9 * slot + 1].name, fx + "_Type");
        EXPECT_EQ(rows[9 * slot + 2].name, fx + "_Param1");
        EXPECT_EQ(rows[9 * slot + 7].name, fx + "_Opt3");
    }
}

// Within a step, and within each shaper step, the rows follow one fixed layout.
TEST(ParamRows, StepAndShaperLayoutsHoldForEveryStep)
{
    // A step takes 24 rows: six pitches, six velocities, six lengths, then gate, state and four
    // reserved rows. Length_S5_I2 is row 24 * 5 + 12 + 2 = 134.
    const auto steps = SeqStepRows();
    // An automation step takes 6 rows, four modulation values followed by state and a reserved
    // row. Mod_S12_I3 is row 6 * 12 + 3 = 75, which is id 1536 + 75 = 1611.
    const auto lanes = SeqAutomRows();
    for (std::uint32_t s = 0; s < 64; ++s) {
        // This local string hides the shape alias S inside the loop, so a shape check added here
        // would have to spell out RowShape::Stepped.
        const std::string S = "_S" + std::to_string(s);
        for (std::uint32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(steps[24 * s + i].name, "Pitch" + S + "_I" + std::to_string(i));
            EXPECT_EQ(steps[24 * s + 6 + i].name, "Velo" + S + "_I" + std::to_string(i));
            EXPECT_EQ(steps[24 * s + 12 + i].name, "Length" + S + "_I" + std::to_string(i));
        }
        EXPECT_EQ(steps[24 * s + 18].name, "Gate" + S);
        EXPECT_EQ(steps[24 * s + 19].name, "StepState" + S);
        EXPECT_EQ(steps[24 * s + 23].name, "Reserved4" + S);
        EXPECT_EQ(lanes[6 * s + 3].name, "Mod" + S + "_I3");
        EXPECT_EQ(lanes[6 * s + 4].name, "ModState" + S);
        EXPECT_EQ(lanes[6 * s + 5].name, "AutomReserved1" + S);
    }
    const auto shaper = ShaperRows();
    // A shaper block is four runs of 16 rows plus its length, 65 rows in total, so the second
    // block starts at row 65. Shp1_Step_Amp_7 is row 32 + 7 = 39, or id 2209 + 39 = 2248. The two
    // rate rows come after both blocks, at 130 and 131.
    for (std::uint32_t b : {0u, 65u}) {
        const std::string X = b == 0 ? "Shp1" : "Shp2";
        for (std::uint32_t s = 0; s < 16; ++s) {
            // The sixteenth member of a run is spelled Last, so index 15 does not appear as a
            // number in the names.
            const std::string n = s == 15 ? "Last" : std::to_string(s);
            EXPECT_EQ(shaper[b + s].name, X + "_Step_En_" + n);
            EXPECT_EQ(shaper[b + 16 + s].name, X + "_Step_Slope_" + n);
            EXPECT_EQ(shaper[b + 32 + s].name, X + "_Step_Amp_" + n);
            EXPECT_EQ(shaper[b + 48 + s].name, X + "_Step_Curve_" + n);
        }
        EXPECT_EQ(shaper[b + 64].name, X + "_Length");
    }
}

// Names must differ between tables too, not just within one, so a single set collects the names
// from the full map.
TEST(ParamRows, NamesAreUniqueAcrossAllRegisteredTables)
{
    std::set<std::string> seen;
    for (const auto& [id, row] : test::RowsByEngineId())
        EXPECT_TRUE(seen.insert(row.name).second) << "repeated name " << row.name << " at " << id;
}

// Rows are counted from 0 here, one less than the destination entry: row 31 is entry 32, Mx_Dot_0.
// The literals also fix the two spellings of a final member, Mx_Dot_27 in row 58 but
// MxCtrl_Value_Last in row 135.
TEST(ParamRows, FeedbackNameTableRows)
{
    const auto rows = FeedbackNameRows();
    // Stops on a wrong size, because the indexing below is unchecked and goes up to row 144.
    ASSERT_EQ(rows.size(), 145u);
    const struct {
        std::size_t row;
        const char* name;
    } cases[] = {
        {0, "Osc1_Type_Feedback"},          {4, "Osc1_Volume_Feedback"},
        {5, "Osc2_Type_Feedback"},          {10, "Osc_Glide_Feedback"},
        {14, "Vca_Mod_Feedback"},           {18, "Env_Release_Feedback"},
        {21, "CycEnv_Hold_Feedback"},       {27, "LFO2_RateSync_Feedback"},
        {30, "Gen_UnisonSpread_Feedback"},  {31, "Mx_Dot_0_Feedback"},
        {58, "Mx_Dot_27_Feedback"},         {59, "Mx_AssignDot_0_Feedback"},
        {121, "Mx_AssignDot_62_Feedback"},  {122, "Vibrato_Amount_Global_Feedback"},
        {125, "MxDst_LFO1_Amp_Feedback"},   {128, "Vibrato_Rate_Feedback"},
        {130, "Voice_Pan_Feedback"},        {131, "MxCtrl_Value_0_Feedback"},
        {134, "MxCtrl_Value_3_Feedback"},   {135, "MxCtrl_Value_Last_Feedback"},
        {136, "FX1_Param1_Feedback"},       {141, "FX2_Param3_Feedback"},
        {144, "FX3_Param3_Feedback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rows[c.row].name, c.name) << "row " << c.row;
    std::set<std::string> seen;
    for (const auto& row : rows) {
        // Feedback rows carry a name and no range of their own, so a stepped or bipolar shape
        // would be a mistake whatever its limits.
        EXPECT_EQ(row.shape, RowShape::Raw) << row.name;
        EXPECT_TRUE(seen.insert(row.name).second) << row.name;
    }
}

}  // namespace
}  // namespace Korvane::Processor
