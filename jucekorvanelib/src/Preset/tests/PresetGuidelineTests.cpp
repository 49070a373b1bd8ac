// Per-instrument guideline checks and assignment checks of the validator.
#include <gtest/gtest.h>

#include "jucekorvanelib/Preset/PresetIssueList.h"
#include "jucekorvanelib/Preset/PresetValidator.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"

using namespace Korvane::JuceKorvaneLib;

namespace {

PresetData GuidelinePreset(int32_t instrument, const std::map<std::string, float>& params = {}, const std::string& type = "Lead")
{
    PresetData p;
    p.mId.mName = "Test Sound";
    p.mId.mInstrumentId = instrument;
    p.mId.mType = type;
    p.mParameters = params;
    return p;
}

// One validator run. Failures land on the list that CheckGuidelines is called on, warnings on the
// list passed to it. The modified flag goes in as well as out, so a test may set it before Run to
// stand for an earlier changed preset.
struct Pass
{
    PresetIssueList errors;
    PresetIssueList warnings;
    bool modified = false;

    void Run(PresetData& p) { errors.CheckGuidelines(warnings, p, modified); }

    // Every message of a code on a list, in order.
    static std::vector<std::string> Messages(const PresetIssueList& list, int32_t code = kIssueGuideline)
    {
        std::vector<std::string> out;
        // The count guards at(), which throws for a code without issues; such a code gives an
        // empty vector. Issues filed under other codes go unseen unless a test asks for them.
        if (list.mIssues.count(code) != 0)
            for (const PresetIssue& i : list.mIssues.at(code))
                out.push_back(i.mText);
        return out;
    }
};

// Only the id and name of the preset go into the text, so it can be built after a run has changed
// the parameters. The full stop is added here and left out in the tests.
std::string G(const PresetData& p, const std::string& text)
{
    return "[" + GetProductTableName(static_cast<uint32_t>(p.mId.mInstrumentId)) + "] " + p.mId.mName + " - " + text +
           ".";
}

std::string F(const PresetData& p, const std::string& text)
{
    return "[" + GetProductTableName(static_cast<uint32_t>(p.mId.mInstrumentId)) + "] " + p.mId.mName +
           " (failed). " + text + ".";
}

} // namespace

// A slot value picks one of five effects in steps of 0.25, and that effect's On/Off parameter
// decides whether the slot is active. In these chains 0.75 is the delay and 0.5 the chorus. The
// rule looks at slot 5 and warns when the effect there is on.
TEST(PresetGuidelines, EffectChainOfTheFiveEffectInstrument)
{
    // All five slots on: one warning, no rebuild.
    PresetData p = GuidelinePreset(14, {{"FX 1", 0.f}, {"FX 2", 0.25f}, {"FX 3", 0.5f}, {"FX 4", 0.75f}, {"FX 5", 1.f},
                           {"Flanger On/Off", 1.f}, {"Phaser On/Off", 1.f}, {"Chorus On/Off", 1.f},
                           {"Delay On/Off", 1.f}, {"Overdrive On/Off", 1.f}});
    // With every effect on, any order would still leave an active one in slot 5, so the preset is
    // not touched and the flag stays false.
    Pass all;
    all.Run(p);
    EXPECT_EQ(Pass::Messages(all.warnings), std::vector<std::string>{G(p, "All slots active. Knob 5 will not be accessible on Vintrix")});
    EXPECT_FALSE(all.modified);

    // Slot 5 on, the rest off: the chain is rebuilt with the delay first.
    PresetData q = GuidelinePreset(14, {{"FX 1", 0.f}, {"FX 2", 0.25f}, {"FX 3", 0.5f}, {"FX 4", 1.f}, {"FX 5", 0.75f},
                           {"Delay On/Off", 1.f}});
    Pass reorder;
    reorder.Run(q);
    EXPECT_EQ(Pass::Messages(reorder.warnings),
              std::vector<std::string>{G(q, "FX 5 active will not be accessible on Vintrix - please reorder your fx")});
    EXPECT_TRUE(Pass::Messages(reorder.errors).empty());
    EXPECT_TRUE(reorder.modified);
    // The chain was 0, 0.25, 0.5, 1, 0.75. The active 0.75 moves to slot 1 and the inactive values
    // follow in their old order, which leaves 1 in slot 5. Multiples of 0.25 are exact in a float,
    // so plain equality holds.
    const float expected[] = {0.75f, 0.f, 0.25f, 0.5f, 1.f};
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(q.mParameters["FX " + std::to_string(k)], expected[k - 1]) << k;

    // A chorus that was on but unselected becomes active: the conversion failed.
    PresetData r = GuidelinePreset(14, {{"FX 1", 0.f}, {"FX 2", 0.25f}, {"FX 3", 1.f}, {"FX 4", 1.f}, {"FX 5", 0.75f},
                           {"Delay On/Off", 1.f}, {"Chorus On/Off", 1.f}});
    // The slots hold 0, 0.25, 1, 1 and 0.75, so 1 occurs twice and 0.5 not at all. A chain of five
    // different values has to bring in 0.5, the chorus, whose switch is already on. The slot 5
    // warning is raised as well as the failure.
    Pass failed;
    failed.Run(r);
    EXPECT_EQ(Pass::Messages(failed.warnings, kIssueGuideline),
              std::vector<std::string>{G(r, "FX 5 active will not be accessible on Vintrix - please reorder your fx")});
    EXPECT_EQ(Pass::Messages(failed.errors, kIssueGuideline), std::vector<std::string>{F(r, "Conversion failed")});

    // A slot that selects nothing is reported and counts as inactive.
    PresetData s = GuidelinePreset(14, {{"FX 1", 0.f}, {"FX 2", 0.25f}, {"FX 3", 0.3f}, {"FX 4", 0.75f}, {"FX 5", 1.f},
                           {"Flanger On/Off", 1.f}, {"Phaser On/Off", 1.f}});
    // 0.3 is no multiple of 0.25. The issue is a warning under its own code, and its text is just
    // tag and name, with the tag from GetProductName and not from the table name that G uses.
    Pass invalid;
    invalid.Run(s);
    EXPECT_EQ(Pass::Messages(invalid.warnings, kIssueSlotValue),
              std::vector<std::string>{"[" + GetProductName(14) + "] Test Sound"});
    EXPECT_TRUE(Pass::Messages(invalid.warnings).empty()); // slot 5 is off: nothing more

    // Two slots on the same effect: no five-value order, code 43.
    PresetData t = GuidelinePreset(14, {{"FX 1", 0.75f}, {"FX 2", 0.75f}, {"FX 3", 0.f}, {"FX 4", 0.5f}, {"FX 5", 1.f},
                           {"Delay On/Off", 1.f}, {"Overdrive On/Off", 1.f}});
    // Here the repeated value belongs to an effect that is on, the delay in slots 1 and 2; in the
    // failed conversion above it was the inactive 1.
    Pass twice;
    twice.Run(t);
    EXPECT_EQ(Pass::Messages(twice.errors, kIssueAlgorithm).size(), 1u);
}

TEST(PresetGuidelines, EnsembleVolumes)
{
    // A part level above 0 under a shared volume of 0 is reported and repaired: the volume goes to
    // 0.5 and the level to 0, so a silent part stays silent. Upper Volume is 0 here too, but no
    // upper part is raised, so there is no second warning.
    PresetData p = GuidelinePreset(12, {{"Cello", 0.2f}, {"Bass Volume", 0.f}, {"Upper Volume", 0.f}});
    Pass pass;
    pass.Run(p);
    EXPECT_EQ(Pass::Messages(pass.warnings).size(), 1u);
    EXPECT_EQ(p.mParameters["Bass Volume"], 0.5f);
    EXPECT_EQ(p.mParameters["Cello"], 0.f);
    EXPECT_TRUE(pass.modified);

    // Cello stays at 0.2 because its volume is 0.1 and not 0. "Upper Volume" is absent, which
    // counts as 0, so Horn drops from 0.4 to 0 and the volume is created at 0.5.
    PresetData q = GuidelinePreset(12, {{"Cello", 0.2f}, {"Bass Volume", 0.1f}, {"Horn", 0.4f}});
    Pass upper;
    upper.Run(q);
    ASSERT_EQ(Pass::Messages(upper.warnings).size(), 1u);
    EXPECT_NE(Pass::Messages(upper.warnings)[0].find("Upper Volume"), std::string::npos);
    EXPECT_EQ(q.mParameters["Cello"], 0.2f);
    EXPECT_EQ(q.mParameters["Horn"], 0.f);
    EXPECT_EQ(q.mParameters["Upper Volume"], 0.5f);
}

TEST(PresetGuidelines, MatrixCutoffLfo)
{
    PresetData tmpl = GuidelinePreset(3, {{"VST3_CtrlModWheel", 1.f}}, "Template");
    Pass none;
    none.Run(tmpl);
    EXPECT_EQ(none.warnings.CountIssues() + none.errors.CountIssues(), 0);

    // 0.80000007 marks a matrix slot as free. The run fills that slot's input, output and amount.
    // TRAPPE_MODUL at 1 keeps away the "Modulation Matrix OFF" warning that the next preset gets
    // without it.
    PresetData p = GuidelinePreset(3, {{"MODULATION06_INPUT", 0.80000007f}, {"TRAPPE_MODUL", 1.f}});
    Pass pass;
    pass.Run(p);
    EXPECT_EQ(Pass::Messages(pass.warnings),
              std::vector<std::string>{
                  G(p, "LFO must be connected on CUTOFF on modulation matrix (Slot 6 Available)")});
    EXPECT_EQ(p.mParameters["MODULATION06_INPUT"], 0.53333336f);
    EXPECT_EQ(p.mParameters["MODULATION06_OUTPUT"], 0.31428573f);
    EXPECT_EQ(p.mParameters["MODULATION06_AMOUNT"], 0.5f);
    EXPECT_TRUE(pass.modified);

    // 0.8 itself is not the free marker.
    PresetData q = GuidelinePreset(3, {{"MODULATION02_INPUT", 0.8f}, {"VST3_CtrlModWheel", 0.25f}});
    // The two literals become neighbouring floats, about 0.80000001 and 0.80000007. The marker
    // therefore needs an exact comparison: a tolerance of 0.0000001 would take slot 2 as free and
    // overwrite it.
    Pass plain;
    plain.Run(q);
    EXPECT_EQ(Pass::Messages(plain.warnings),
              (std::vector<std::string>{G(q, "LFO must be connected on CUTOFF on modulation matrix"),
                                        G(q, "Modulation Matrix OFF"), G(q, "Mod Wheel activated 0.250000")}));
}

TEST(PresetGuidelines, TwoOscillatorLfoUsesThePassFlag)
{
    std::map<std::string, float> allUsed;
    for (int k = 1; k <= 8; ++k)
        allUsed["Modulation " + std::to_string(k) + " Source"] = 0.5f;

    const std::string warning = "LFO not connected on modulation matrix / filter / vco1 / vco2";
    // An absent source counts as free, so with no parameters at all the LFO goes on modulation 1.
    PresetData p = GuidelinePreset(8);
    Pass pass;
    pass.Run(p);
    EXPECT_EQ(Pass::Messages(pass.warnings), std::vector<std::string>{G(p, warning)});
    EXPECT_EQ(p.mParameters["Modulation 1 Source"], 0.875f);
    EXPECT_EQ(p.mParameters["Modulation 1 Destination"], 0.30769232f);
    EXPECT_TRUE(pass.modified);

    PresetData q = GuidelinePreset(8, allUsed);
    Pass full;
    full.Run(q);
    EXPECT_EQ(Pass::Messages(full.errors), std::vector<std::string>{F(q, "LFO not connected - no empty slot")});

    // Set by an earlier preset: the warning alone, no assignment.
    PresetData r = GuidelinePreset(8);
    Pass later;
    // A flag that is already true on entry stops the repair but not the warning. When several
    // presets share one flag, this rule assigns nothing once an earlier one was changed.
    later.modified = true;
    later.Run(r);
    EXPECT_EQ(Pass::Messages(later.warnings).size(), 1u);
    EXPECT_TRUE(Pass::Messages(later.errors).empty());
    EXPECT_EQ(r.mParameters["Modulation 1 Source"], 0.f);

    PresetData routed = GuidelinePreset(8, {{"Modulation 4 Source", 1.f}});
    Pass ok;
    ok.Run(routed);
    EXPECT_EQ(ok.warnings.CountIssues(), 0);
}

TEST(PresetGuidelines, SmallerInstrumentRules)
{
    struct Case
    {
        const char* label;
        PresetData preset;
        std::vector<std::string> warnings; // texts of guideline warnings
        std::vector<std::string> failures;
    };
    PresetData chain10 = GuidelinePreset(26);
    for (int i = 0; i < 10; ++i)
    {
        PresetDataId child;
        child.mName = i == 9 ? "Empty" : "Voice";
        chain10.mChildren.push_back(child);
    }
    PresetData gap = chain10;
    gap.mChildren[2].mName = "Empty";
    // Without this rename only eight voices would be left and the case would pass by number alone.
    // Now nine of ten are named, as in chain10, yet nothing is reported: the "Empty" in third
    // place makes the difference, not the total.
    gap.mChildren[9].mName = "Voice";
    PresetData carrier = GuidelinePreset(25);
    carrier.mDataParameters["Macro 3 Name"] = "Carr Env RM";
    PresetData vintrix = GuidelinePreset(60, {{"FX1_OnOff", 0.f}, {"MasterReverb_OnOff", 1.f}});
    vintrix.mDataParameters["__Macro2_Name"] = "Bright";
    // The length is given because a string built from the literal alone would end at the first
    // zero byte and hold one byte instead of four.
    vintrix.mDataParameters["_Slot1_Macro3_Mapped1"] = std::string("\x01\0\0\0", 4);
    vintrix.mDataParameters["__Macro3_Name"] = "Time";

    // In the unison rows UnisonNb 0.5 reads as 5 and 0.4 as 4, and Polyphony 0.3 reads as 4, so
    // the first row suggests 5 * 4 = 20. FX1_Bypass at 1 keeps the "is bypassed" failure away,
    // while leaving it out brings it. A matrix amount of 0 still counts as a mod wheel assignment,
    // as the last row shows.
    const std::vector<Case> cases = {
        {"matrix line off", GuidelinePreset(6, {{"SYNTH_MODE", 0.f}}), {}, {}},
        {"matrix line on", GuidelinePreset(6, {{"SYNTH_MODE", 1.f}}), {"LFO not connected"}, {}},
        {"sustain", GuidelinePreset(4, {{"ON_CHORUS", 1.f}}), {"Sustain Time = 0, No Sustain Effect"}, {}},
        {"sustain without pedal", GuidelinePreset(4, {{"SUSTAIN_TIME", 0.5f}, {"DEPTH_CHORUS", 0.1f}}),
         {"Sustain Time defined but Pedal not activated"}, {}},
        {"amounts", GuidelinePreset(5), {"Amount ADSR empty"}, {}},
        {"instrument 7", GuidelinePreset(7, {{"VST3_CtrlModWheel", 0.5f}}), {"Mod Wheel activated 0.500000"}, {}},
        {"ten voices", chain10, {"More than 8 Voices defined, cannot access all voices level in Vintrix (8 faders available)"}, {}},
        {"voice gap", gap, {}, {}},
        {"carrier macros", carrier,
         {"Default Macro. Probably no real effect => please make sure the macros are well connected and update the "
          "name to what the macro do"},
         {}},
        {"vintrix", vintrix, {"Macro 2 has a defined name but no assigned paramaters", ": FX1_OnOff is OFF"}, {}},
        {"poly unison", GuidelinePreset(51, {{"UnisonNb", 0.5f}, {"Polyphony", 0.3f}, {"ModMatrixAmount_Src8_Dest7", 0.9f},
                                {"ModMatrixDest7", 0.2f}, {"FX1_ModuleType", 1.f}, {"FX2_ModuleType", 1.f},
                                {"FX1_Bypass", 1.f}, {"FX2_Bypass", 1.f}}),
         {"Uni = 5 and poly = 4. You should consider changing the poly to 20"}, {}},
        {"poly equals unison", GuidelinePreset(51, {{"UnisonNb", 0.4f}, {"Polyphony", 0.3f}, {"UnisonOn", 0.5f}}),
         {"Poly and unison are equal to 4. Maybe switch to 8/8 configuration"},
         {": Modwheel is not assigned", ": No FX is selected on slot 1", ": FX 1 is bypassed",
          ": No FX is selected on slot 2", ": FX 2 is bypassed"}},
        {"poly equals unison, unison on", GuidelinePreset(51, {{"UnisonNb", 0.4f}, {"Polyphony", 0.3f}, {"UnisonOn", 1.f},
                                                  {"ModMatrixAmount_Src8_Dest5", 0.f}, {"ModMatrixDest5", 1.f},
                                                  {"FX1_ModuleType", 1.f}, {"FX2_ModuleType", 1.f},
                                                  {"FX1_Bypass", 1.f}, {"FX2_Bypass", 1.f}}),
         {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        PresetData p = c.preset;
        Pass pass;
        pass.Run(p);
        std::vector<std::string> warnings, failures;
        for (const std::string& t : c.warnings)
            warnings.push_back(G(p, t));
        for (const std::string& t : c.failures)
            failures.push_back(F(p, t));
        EXPECT_EQ(Pass::Messages(pass.warnings), warnings);
        EXPECT_EQ(Pass::Messages(pass.errors), failures);
    }
}

TEST(PresetGuidelines, ModSlotEnvelopes)
{
    // Sources lie in steps of about 1/27. Envelope 1 is step 11, so 11 * 0.037037037 is about
    // 0.407; the LFO is step 16, about 0.593.
    const float e1 = 11.f * 0.037037037f;
    const float l1 = 16.f * 0.037037037f;
    // Envelope 1 on the resonance and on VCA 2, an LFO on the cutoff: nothing.
    PresetData ok = GuidelinePreset(13, {{"Voice1_ModSlot2_src", e1}, {"Voice1_ModSlot2_dest", 0.17021276f},
                            {"Voice1_ModSlot3_src", e1}, {"Voice1_ModSlot3_dest", 0.21276595f},
                            {"Voice1_ModSlot4_src", l1}, {"Voice1_ModSlot4_dest", 0.14893617f}});
    Pass quiet;
    quiet.Run(ok);
    EXPECT_EQ(quiet.warnings.CountIssues() + quiet.errors.CountIssues(), 0);

    // Slot 1 free, envelopes 1 and 2 used elsewhere: envelope 3 goes on slot 1.
    PresetData p = GuidelinePreset(13, {{"Voice1_ModSlot1_src", 0.f}, {"Voice1_ModSlot5_src", e1},
                           {"Voice1_LFO2_Input", 12.f * 0.037037037f}});
    Pass pass;
    pass.Run(p);
    EXPECT_EQ(p.mParameters["Voice1_ModSlot1_src"], 13.f * 0.037037037f);
    EXPECT_EQ(p.mParameters["Voice1_ModSlot1_dest"], 0.14893617f);
    EXPECT_EQ(p.mParameters["Voice1_Env3_Decay"], 0.41269842f);
    EXPECT_EQ(p.mParameters["Voice1_Env3_Amp"], 1.f);
    EXPECT_TRUE(pass.modified);
    EXPECT_EQ(Pass::Messages(pass.warnings),
              (std::vector<std::string>{G(p, "No Envelope assigned to filter"),
                                        G(p, "No LFO as input of CUTOFF on modulation")}));
    EXPECT_EQ(Pass::Messages(pass.errors), std::vector<std::string>{F(p, "No Env mapped on VCA2")});
    // The float nearest to 20/27 is about 0.7407407165, but the product with the rounded step
    // lands one float higher, at 0.740740776. An exact comparison with the quotient would miss it.
    EXPECT_EQ(20.f * 0.037037037f, 0.740740776f);
}

TEST(PresetGuidelines, ChromelVersionBandsCompareBytes)
{
    // Selector value that lands on the mod-wheel source in band 1 but not in band 0.
    const float selector = 18.5f / 27.f;
    // These values satisfy the other rules: both effect slots hold a module and each macro has an
    // amount, where 0 is enough. The version is then what tells the runs apart.
    auto make = [&](const std::string& version) {
        PresetData p = GuidelinePreset(22, {{"VCA_Source", selector}, {"FX1_ModuleType", 1.f}, {"FX2_ModuleType", 1.f},
                               {"Modulations_A_Macro 1_Amount", 0.f}, {"Modulations_B_Macro 2_Amount", 0.f},
                               {"Modulations_C_Macro 3_Amount", 0.f}, {"Modulations_D_Macro 4_Amount", 0.f}});
        p.mId.mInstrumentVersion = version;
        return p;
    };
    // Against "1.2" the second byte decides: '0' is 0x30 and '.' is 0x2E, so "10.0" is greater.
    // Against "2.81.1" the first byte does, as '1' is below '2'. Compared as numbers, 10 would lie
    // above 2.81.
    PresetData ten = make("10.0"); // above "1.2", below "2.81.1" byte by byte
    Pass band1;
    band1.Run(ten);
    EXPECT_EQ(band1.warnings.CountIssues() + band1.errors.CountIssues(), 0);

    PresetData old = make("1.0");
    Pass band0;
    band0.Run(old);
    EXPECT_EQ(Pass::Messages(band0.warnings), std::vector<std::string>{G(old, ": Modwheel is not assigned")});

    PresetData none = make("");
    none.mParameters.erase("FX2_ModuleType");
    Pass missing;
    missing.Run(none);
    EXPECT_EQ(Pass::Messages(missing.errors),
              std::vector<std::string>{F(none, "ERROR : No Chromel version in the preset")});
    EXPECT_EQ(Pass::Messages(missing.warnings),
              (std::vector<std::string>{G(none, ": Modwheel is not assigned"), G(none, ": Invalid FX configuration")}));
}

TEST(PresetAssignments, MacroAndControllerChecks)
{
    // The four macros cover the combinations: 1 has name and mapping, 2 only a name, 3 only a
    // mapping, 4 neither. Just 2 and 3 are reported. Macro 1 counts as mapped although its amount
    // is 0.
    PresetData p = GuidelinePreset(66);
    p.mDataParameters["__Macro1_Name"] = "Bright";
    p.mParameters["Modulations_Osc_Macro 1_Amount"] = 0.f; // mapped through a modulation amount
    p.mDataParameters["__Macro2_Name"] = "Timbre";          // name, no mapping
    p.mDataParameters[ConvertSlotParamName(1, 66).first + "Macro3_Mapped5"] = std::string("\x02\0\0\0", 4);
    PresetIssueList warnings;
    for (int m = 1; m <= 4; ++m)
        CheckMacroAssignment(warnings, p, m);
    EXPECT_EQ(Pass::Messages(warnings, kIssueMacroAssignment),
              (std::vector<std::string>{G(p, "'Test Sound': Macro 2 has name but no mapping"),
                                        G(p, "'Test Sound': Macro 3 has mapping but no name")}));

    struct Case
    {
        const char* label;
        std::map<std::string, float> params;
        std::vector<int32_t> codes;
    };
    // Mod wheel, velocity and aftertouch amounts rest at 0.5, and a move to either side counts,
    // such as velocity 0.1. An MPE amount counts by being present, even at 0. For macro 1 the rest
    // is 0: at 0.3 the delay target is reported, at 0 it is not.
    const std::vector<Case> cases = {
        {"nothing assigned", {}, {kIssueModWheel, kIssueVelocity, kIssueAftertouch, kIssueMpe}},
        {"all at rest", {{"Osc_ModWheel_Amount", 0.5f}, {"Env_Velocity_Amount", 0.5f}, {"F_AfterTouch_Amount", 0.5f},
                         {"Modulations_X_MPE Slide_Amount", 0.5f}},
         {kIssueModWheel, kIssueVelocity, kIssueAftertouch}},
        {"all assigned", {{"Modulations_F_MW_Amount", 0.7f}, {"Env_Velocity_Amount", 0.1f},
                          {"F_Aftertouch_Amount", 0.9f}, {"Modulations_X_MPE_Amount", 0.f}},
         {}},
        {"mod wheel controller", {{"VST3_CtrlModWheel", 1.f}}, {kIssueVelocity, kIssueAftertouch, kIssueMpe}},
        {"macro 1 on a delay", {{"Modulations_A_Macro 1_Amount_Delay_Time", 0.3f}, {"Modulations_X_MPE_Amount", 0.f}},
         {kIssueModWheel, kIssueVelocity, kIssueAftertouch, kIssueMacro1Monophonic}},
        {"macro 1 on a delay at 0", {{"Modulations_A_Macro 1_Amount_Delay_Time", 0.f}, {"Modulations_X_MPE_Amount", 0.f}},
         {kIssueModWheel, kIssueVelocity, kIssueAftertouch}},
    };
    AssignmentCheckOptions options;
    options.mModWheel = options.mVelocity = options.mAftertouch = options.mMpe = options.mMacro1Monophonic = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        PresetData q = GuidelinePreset(66, c.params);
        PresetIssueList list;
        RunAssignmentChecks(list, q, options);
        std::vector<int32_t> codes;
        // One code is added per issue, so a rule that reports twice makes the result too long and
        // fails the row.
        for (const auto& [code, issues] : list.mIssues)
            for (size_t i = 0; i < issues.size(); ++i)
                codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
    }
    PresetData delay = GuidelinePreset(66, {{"Modulations_A_Macro 1_Amount_Delay_Time", 0.3f}});
    PresetIssueList list;
    list.CheckMacro1MonophonicTargets(delay);
    EXPECT_EQ(Pass::Messages(list, kIssueMacro1Monophonic),
              std::vector<std::string>{G(delay, "'Test Sound': Macro 1 (MPE) targets monophonic destination "
                                                "'Modulations_A_Macro 1_Amount_Delay_Time'")});

    // "Default" is never checked.
    PresetData def = GuidelinePreset(66);
    // An empty preset gives four issues with these options in the first row above, so the silence
    // here comes from the name.
    def.mId.mName = "Default";
    PresetIssueList quiet;
    RunAssignmentChecks(quiet, def, options);
    EXPECT_EQ(quiet.CountIssues(), 0);
}
