/*
 * Checks that the parameter tables match the row lists they are built from, and that their entries
 * convert values correctly in both directions. kTables pairs a table accessor with its row source
 * and its id group, and ExpectBuiltFromRow compares one entry with one row. The accessors hand out
 * shared tables by reference, so the tests read those in place and change values only on copies.
 * One test calls PrepareParameterTables first, while the others rely on the accessors alone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "params/ParameterTables.h"

namespace Korvane::Processor {
namespace {

using Korvane::dsp::ModuleParam;

// One table under test, with what it is compared against. Both sources are held as functions, so
// filling the static array calls neither; the table and its rows are fetched when the test runs.
struct TableCase {
    const char* table;
    std::function<const ParamTable&()> table_;
    std::function<std::vector<ParamRow>()> rows;
    // Written by hand, so that it can be checked against the constant the group template reports
    // in groupFirstLocalId.
    std::uint32_t firstLocalId;
    std::uint32_t groupFirstLocalId;
    std::uint32_t groupRowCount;
};

// Ids are local to their owner, which is why step, effect and feedback can all start at 0. The
// feedback entry names no group template: its two zeros match trivially, and only its row count of
// 145 is a real check.
const TableCase kTables[] = {
    {"step", SeqStepTable, SeqStepRows, 0, SeqStepParams_dsp_module<0>::kFirstLocalId,
     SeqStepParams_dsp_module<0>::kRowCount},
    {"automation", SeqAutomTable, SeqAutomRows, 1536, SeqAutomParams_dsp_module<1536>::kFirstLocalId,
     SeqAutomParams_dsp_module<1536>::kRowCount},
    {"seq settings", SeqSettingsTable, SeqSettingsRows, 1920, SeqParams_dsp_module<1920>::kFirstLocalId,
     SeqParams_dsp_module<1920>::kRowCount},
    {"synth", SynthTable, SynthRows, 17, SynthParams_dsp_module<17>::kFirstLocalId,
     SynthParams_dsp_module<17>::kRowCount},
    {"shaper", ShaperTable, ShaperRows, 241, ShaperParams_dsp_module<241>::kFirstLocalId,
     ShaperParams_dsp_module<241>::kRowCount},
    {"effect", FxTable, FxRows, 0, FXParams_dsp_module<0>::kFirstLocalId, FXParams_dsp_module<0>::kRowCount},
    {"control", CtrlTable, CtrlRows, 2443, CtrlParams_dsp_module<2443>::kFirstLocalId,
     CtrlParams_dsp_module<2443>::kRowCount},
    {"settings", SettingsTable, SettingsRows, 2497, SettingsParams_dsp_module<2497>::kFirstLocalId,
     SettingsParams_dsp_module<2497>::kRowCount},
    {"feedback", FeedbackNameTable, FeedbackNameRows, 0, 0, 145},
};

// Compares one built entry with its source row. Name, kind, limits and starting plain value come
// from the row; the remaining fields must hold the same fixed starting values whatever the row,
// apart from stepCount, which depends on the shape.
void ExpectBuiltFromRow(const ModuleParam& p, const ParamRow& row)
{
    // The helper runs in loops, so a failure would otherwise show only this function's line and
    // not the row at fault.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(p.name, row.name);
    EXPECT_EQ(p.kind, row.Kind());
    EXPECT_EQ(p.low, row.Low());
    EXPECT_EQ(p.high, row.High());
    EXPECT_EQ(p.normalizedValue, 0.0f);
    EXPECT_EQ(p.plainValue, row.InitialPlain());
    EXPECT_EQ(p.state, 0);
    EXPECT_EQ(p.step, 1.0f);
    // Only stepped rows carry their own count: a stepped row with 24 choices gets 24, and a row of
    // another shape gets 2 whatever its count says.
    EXPECT_EQ(p.stepCount, row.shape == RowShape::Stepped ? static_cast<float>(row.count) : 2.0f);
    EXPECT_FALSE(p.mapping.inverted);
    EXPECT_EQ(p.mapping.minDecimals, -1);
    EXPECT_EQ(p.mapping.maxDecimals, -1);
}

TEST(ParameterTables, EveryRowIsBuiltWithTheFormOfItsShape)
{
    ASSERT_TRUE(PrepareParameterTables());
    for (const auto& t : kTables) {
        SCOPED_TRACE(t.table);
        const ParamTable& table = t.table_();
        const auto rows = t.rows();
        // Fatal on purpose: the loop below indexes both containers by the row count, so a shorter
        // table must end the test before it is read past its end.
        ASSERT_EQ(table.size(), rows.size());
        EXPECT_EQ(t.groupFirstLocalId, t.firstLocalId);
        EXPECT_EQ(t.groupRowCount, rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            ExpectBuiltFromRow(table[i], rows[i]);
    }
    // The product rows have no entry in kTables, so they are walked separately with the same
    // helper.
    const auto productRows = ProductRows();
    for (std::size_t i = 0; i < productRows.size(); ++i)
        ExpectBuiltFromRow(ProductTable()[i], productRows[i]);
}

// Compares addresses, not contents. A group that built its own equal table would pass a value
// comparison but fail here, and so would an accessor that returned a new table on a later call.
TEST(ParameterTables, TablesAreBuiltOnceAndSharedByTheGroups)
{
    EXPECT_EQ(&SynthTable(), &SynthParams_dsp_module<17>::Table());
    EXPECT_EQ(&SynthTable(), &SynthTable());
    EXPECT_EQ(&FxTable(), &FXParams_dsp_module<0>::Table());
    EXPECT_EQ(&CtrlTable(), &CtrlParams_dsp_module<2443>::Table());
    EXPECT_EQ(&ProductTable(), &ProductTable());
}

// Serves both directions: normalized is the input and plain the expected result in one test, and
// the roles swap in the other.
struct ConversionCase {
    const char* what;
    // Points into a shared table, so it must not be written through; the const keeps that rule.
    const ModuleParam* param;
    float normalized;
    float plain;
};

// Normalized -> plain for rows of every shape, edge values included.
TEST(ParameterTables, NormalizedToPlain)
{
    const auto& seq = SeqStepTable();
    const auto& settings = SeqSettingsTable();
    const auto& synth = SynthTable();
    const auto& shaper = ShaperTable();
    const auto& fx = FxTable();
    const auto& ctrl = CtrlTable();
    const auto& glob = SettingsTable();
    // The stepped expectations fit equal-width bins with the top one capped. Seq_Mode has the
    // choices 0 to 3: 0.74 * 4 = 2.96 gives 2, 0.75 * 4 gives 3, and 1.0 would give 4 but stays at
    // 3. Tempo is continuous, 300 + 0.5 * 2100 = 1350, and bipolar rows follow 2 * n - 1, so 0.75
    // gives 0.5.
    const ConversionCase cases[] = {
        {"Osc1_Type 0.5", &synth[3], 0.5f, 12.0f},
        {"Osc1_Type 1", &synth[3], 1.0f, 23.0f},
        {"Osc2_Type 0.5", &synth[13], 0.5f, 15.0f},
        {"Osc2_Type 1", &synth[13], 1.0f, 29.0f},
        {"Gen_UnisonCount 0", &synth[83], 0.0f, 2.0f},
        {"Gen_UnisonCount 1", &synth[83], 1.0f, 6.0f},
        {"Vibrato_Depth 1", &synth[86], 1.0f, 120.0f},
        {"Osc_BendRange 1", &synth[23], 1.0f, 12.0f},
        {"Osc1_CoarseTune 0.75", &synth[1], 0.75f, 0.5f},
        {"Mx_Dot_0 0.75", &synth[96], 0.75f, 0.5f},
        {"Mx_Dot_0 0.5", &synth[96], 0.5f, 0.0f},
        {"Vcf_Cutoff 0.3", &synth[25], 0.3f, 0.3f},
        {"Shp1_Length 0.99", &shaper[64], 0.99f, 16.0f},
        {"Shp2_Step_Amp_7 0.75", &shaper[65 + 32 + 7], 0.75f, 0.5f},
        {"Tempo 0", &settings[1], 0.0f, 300.0f},
        {"Tempo 0.5", &settings[1], 0.5f, 1350.0f},
        {"Tempo 1", &settings[1], 1.0f, 2400.0f},
        {"Seq_Mode 0.74", &settings[0], 0.74f, 2.0f},
        {"Seq_Mode 0.75", &settings[0], 0.75f, 3.0f},
        {"Seq_Mode 1", &settings[0], 1.0f, 3.0f},
        {"Seq_Swing 0.5", &settings[4], 0.5f, 63.0f},
        {"Seq_Gate 0.5", &settings[3], 0.5f, 50.0f},
        {"Seq_Autom_Val_0 0.75", &settings[18], 0.75f, 0.5f},
        {"Length_S5_I2 0", &seq[134], 0.0f, 1.0f},
        {"Length_S5_I2 1", &seq[134], 1.0f, 128.0f},
        {"Pitch_S0_I0 0.5", &seq[0], 0.5f, 64.0f},
        {"Pitch_S0_I0 1", &seq[0], 1.0f, 128.0f},
        {"FX2_Type 0", &fx[10], 0.0f, 0.0f},
        {"FX2_Type 0.5", &fx[10], 0.5f, 6.0f},
        {"FX2_Type 1", &fx[10], 1.0f, 12.0f},
        {"Preset_Volume 0.5", &fx[27], 0.5f, 14.0f},
        {"Preset_Volume 1", &fx[27], 1.0f, 28.0f},
        {"FX3_Param2 0.3", &fx[21], 0.3f, 0.3f},
        {"Kbd_Octave 0", &ctrl[2], 0.0f, -3.0f},
        {"Kbd_Octave 0.5", &ctrl[2], 0.5f, 0.0f},
        {"Kbd_Octave 1", &ctrl[2], 1.0f, 3.0f},
        {"Kbd_Chord_Offset_0 0.5", &ctrl[22], 0.5f, 0.0f},
        {"Kbd_Chord_Length 0", &ctrl[19], 0.0f, 2.0f},
        {"Kbd_Chord_Length 1", &ctrl[19], 1.0f, 8.0f},
        {"Pitch_Wheel 0.5", &ctrl[1], 0.5f, 0.0f},
        {"Led_Intensity 1", &glob[32], 1.0f, 100.0f},
        {"Favorite_Slot_7 0.5", &glob[48 + 7], 0.5f, 256.0f},
        {"Favorite_Slot_7 1", &glob[48 + 7], 1.0f, 511.0f},
        {"Master_Tune 0.5", &glob[17], 0.5f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.param->NormalizedToValue(c.normalized), c.plain) << c.what;
}

// Plain -> normalized through a copy, as a module holds it.
TEST(ParameterTables, PlainToNormalizedOnACopy)
{
    // The way back divides by the distance between the limits, not by the number of choices:
    // Gen_UnisonCount 4 gives (4 - 2) / (6 - 2) = 0.5, and Tempo 1200 gives 900 / 2100 =
    // 0.4285714. Out-of-range input depends on the row: Vcf_Cutoff keeps 1.7, while Pitch_Wheel 3
    // ends at 1.
    const ConversionCase cases[] = {
        {"Osc2_Type 29", &SynthTable()[13], 1.0f, 29.0f},
        {"Gen_UnisonCount 4", &SynthTable()[83], 0.5f, 4.0f},
        {"Tempo 1200", &SeqSettingsTable()[1], 0.4285714f, 1200.0f},
        {"Seq_Gate 50", &SeqSettingsTable()[3], 0.5f, 50.0f},
        {"Kbd_Octave 0", &CtrlTable()[2], 0.5f, 0.0f},
        {"Kbd_Chord_Offset_0 0", &CtrlTable()[22], 0.5f, 0.0f},
        {"Preset_Volume 14", &FxTable()[27], 0.5f, 14.0f},
        {"Mod_S0_I0 0", &SeqAutomTable()[0], 0.5f, 0.0f},
        {"Vcf_Cutoff 0.3", &SynthTable()[25], 0.3f, 0.3f},
        {"Vcf_Cutoff 1.7 (raw rows do not clamp)", &SynthTable()[25], 1.7f, 1.7f},
        {"Pitch_Wheel 3 (bipolar rows clamp)", &CtrlTable()[1], 1.0f, 3.0f},
        {"Master_Tune -5 (bipolar rows clamp)", &SettingsTable()[17], 0.0f, -5.0f},
        {"MasterVolume 0 dB", &ProductTable()[4], 0.8013f, 0.0f},
    };
    for (const auto& c : cases) {
        ModuleParam copy(*c.param);
        copy.SetPlainValue(c.plain);
        // The tolerance is needed because some expected values are rounded, such as 0.8013 for 0
        // dB.
        EXPECT_NEAR(copy.GetNormalizedValue(), c.normalized, 1e-4f) << c.what;
        // Setting a plain value must leave state at 0, on the copy as well as on the prototype.
        EXPECT_EQ(copy.state, 0) << c.what;
        EXPECT_EQ(c.param->state, 0) << c.what;  // the prototype is untouched
    }
}

TEST(ParameterTables, MasterVolumeMapping)
{
    const ModuleParam& volume = ProductTable()[4];
    EXPECT_EQ(volume.name, "MasterVolume");
    EXPECT_EQ(volume.kind, 7u);
    EXPECT_EQ(volume.plainValue, -70.0f);
    // The points lie on an S-curve over the 76 dB from -70 to 6. The lower half follows 2 * n * n:
    // 0.25 gives 0.125 * 76 - 70 = -60.5. The upper half mirrors it: 0.75 gives 0.875 * 76 - 70 =
    // -3.5.
    const struct {
        float normalized;
        float dB;
    } cases[] = {{0.0f, -70.0f}, {0.25f, -60.5f}, {0.5f, -32.0f}, {0.75f, -3.5f}, {1.0f, 6.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(volume.NormalizedToValue(c.normalized), c.dB, 1e-4f) << c.normalized;
}

TEST(ParameterTables, ModulesGetIndependentCopies)
{
    // Copies the entries out of the shared table. Writing to the copy must change neither the
    // value nor the state of the prototype, or one module's setting would leak into the next copy
    // taken.
    ParamTable mine(FxTable().begin(), FxTable().end());
    mine[1].SetNormalizedValue(1.0f);
    EXPECT_EQ(mine[1].GetPlainValue(), 12.0f);
    EXPECT_EQ(FxTable()[1].normalizedValue, 0.0f);
    EXPECT_EQ(FxTable()[1].state, 0);
    EXPECT_EQ(mine[1].name, "FX1_Type");
}

}  // namespace
}  // namespace Korvane::Processor
