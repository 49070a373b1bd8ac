#include "params/ParamRows.h"

#include <string>

namespace Korvane::Processor {

ParamRow ParamRow::Raw(std::string_view name)
{
    ParamRow row;
    row.name.assign(name);
    return row;
}

ParamRow ParamRow::Stepped(std::string_view name, std::uint32_t count, float start)
{
    ParamRow row;
    row.name.assign(name);
    row.shape = RowShape::Stepped;
    row.count = count;
    row.start = start;
    return row;
}

ParamRow ParamRow::Bipolar(std::string_view name)
{
    ParamRow row;
    row.name.assign(name);
    row.shape = RowShape::Bipolar;
    row.mappingKind = 1;
    row.min = -1.0f;
    row.max = 1.0f;
    row.curve = 1.0f;
    return row;
}

ParamRow ParamRow::Mapped(std::string_view name, std::uint32_t type, float min, float max, float curve)
{
    ParamRow row;
    row.name.assign(name);
    row.shape = RowShape::Mapped;
    row.mappingKind = type;
    row.min = min;
    row.max = max;
    row.curve = curve;
    return row;
}

std::uint32_t ParamRow::Kind() const noexcept
{
    switch (shape) {
    case RowShape::Raw: return 0;
    case RowShape::Stepped: return 18;
    case RowShape::Bipolar:
    case RowShape::Mapped: return mappingKind;
    }
    return 0;
}

float ParamRow::Low() const noexcept
{
    switch (shape) {
    case RowShape::Raw: return 0.0f;
    case RowShape::Stepped: return start;
    case RowShape::Bipolar:
    case RowShape::Mapped: return min;
    }
    return 0.0f;
}

float ParamRow::High() const noexcept
{
    switch (shape) {
    case RowShape::Raw: return 1.0f;
    case RowShape::Stepped: return start + static_cast<float>(count - 1);
    case RowShape::Bipolar:
    case RowShape::Mapped: return max;
    }
    return 1.0f;
}

float ParamRow::InitialPlain() const noexcept
{
    return Low();
}

namespace {

std::string Num(std::uint32_t n)
{
    return std::to_string(n);
}

// A run numbered from 0 whose final member is named "<prefix>Last":
// prefix0 .. prefix(count-2), prefixLast.
template <typename MakeRow>
void AddLastRun(std::vector<ParamRow>& rows, const std::string& prefix, std::uint32_t count, MakeRow make)
{
    for (std::uint32_t n = 0; n + 1 < count; ++n)
        rows.push_back(make(prefix + Num(n)));
    rows.push_back(make(prefix + "Last"));
}

ParamRow RawRow(const std::string& name) { return ParamRow::Raw(name); }
ParamRow BipolarRow(const std::string& name) { return ParamRow::Bipolar(name); }

auto SteppedMaker(std::uint32_t count, float start)
{
    return [count, start](const std::string& name) { return ParamRow::Stepped(name, count, start); };
}

}  // namespace

std::vector<ParamRow> SeqStepRows()
{
    std::vector<ParamRow> rows;
    rows.reserve(1536);
    for (std::uint32_t s = 0; s < 64; ++s) {
        const std::string step = "_S" + Num(s);
        for (std::uint32_t i = 0; i < 6; ++i)
            rows.push_back(ParamRow::Stepped("Pitch" + step + "_I" + Num(i), 129, 0.0f));
        for (std::uint32_t i = 0; i < 6; ++i)
            rows.push_back(ParamRow::Stepped("Velo" + step + "_I" + Num(i), 128, 0.0f));
        for (std::uint32_t i = 0; i < 6; ++i)
            rows.push_back(ParamRow::Stepped("Length" + step + "_I" + Num(i), 128, 1.0f));
        rows.push_back(ParamRow::Stepped("Gate" + step, 99, 1.0f));
        rows.push_back(ParamRow::Stepped("StepState" + step, 2, 0.0f));
        for (std::uint32_t r = 1; r <= 4; ++r)
            rows.push_back(ParamRow::Raw("Reserved" + Num(r) + step));
    }
    return rows;
}

std::vector<ParamRow> SeqAutomRows()
{
    std::vector<ParamRow> rows;
    rows.reserve(384);
    for (std::uint32_t s = 0; s < 64; ++s) {
        const std::string step = "_S" + Num(s);
        for (std::uint32_t i = 0; i < 4; ++i)
            rows.push_back(ParamRow::Bipolar("Mod" + step + "_I" + Num(i)));
        rows.push_back(ParamRow::Raw("ModState" + step));
        rows.push_back(ParamRow::Raw("AutomReserved1" + step));
    }
    return rows;
}

std::vector<ParamRow> SeqSettingsRows()
{
    std::vector<ParamRow> rows;
    rows.reserve(35);
    rows.push_back(ParamRow::Stepped("Seq_Mode", 4, 0.0f));
    rows.push_back(ParamRow::Stepped("Tempo", 2101, 300.0f));
    rows.push_back(ParamRow::Stepped("Seq_TimeDiv", 15, 0.0f));
    rows.push_back(ParamRow::Stepped("Seq_Gate", 99, 1.0f));
    rows.push_back(ParamRow::Stepped("Seq_Swing", 26, 50.0f));
    rows.push_back(ParamRow::Stepped("Seq_Length", 64, 1.0f));
    AddLastRun(rows, "Seq_Autom_Dest_", 4, RawRow);
    AddLastRun(rows, "Seq_Autom_Set_", 4, RawRow);
    AddLastRun(rows, "Seq_Autom_Smooth_", 4, SteppedMaker(2, 0.0f));
    AddLastRun(rows, "Seq_Autom_Val_", 4, BipolarRow);
    rows.push_back(ParamRow::Stepped("Arp_Mode", 8, 0.0f));
    rows.push_back(ParamRow::Stepped("Arp_Oct", 4, 0.0f));
    rows.push_back(ParamRow::Stepped("Arp_Patt_Length", 64, 1.0f));
    rows.push_back(ParamRow::Stepped("Arp_Repeat", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Arp_Ratchet", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Arp_Rand_Oct", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Arp_Mutate", 2, 0.0f));
    rows.push_back(ParamRow::Raw("Spice"));
    rows.push_back(ParamRow::Raw("Dice_Seed"));
    for (std::uint32_t d = 1; d <= 4; ++d)
        rows.push_back(ParamRow::Raw("dummy" + Num(d)));
    return rows;
}

namespace {

// Oscillator block: coarse/fine tune, type, three parameters, three options, volume.
void AddOscillator(std::vector<ParamRow>& rows, const std::string& osc, std::uint32_t typeCount)
{
    rows.push_back(ParamRow::Bipolar(osc + "_CoarseTune"));
    rows.push_back(ParamRow::Bipolar(osc + "_FineTune"));
    rows.push_back(ParamRow::Stepped(osc + "_Type", typeCount, 0.0f));
    for (std::uint32_t i = 1; i <= 3; ++i)
        rows.push_back(ParamRow::Raw(osc + "_Param" + Num(i)));
    for (std::uint32_t i = 1; i <= 3; ++i)
        rows.push_back(ParamRow::Raw(osc + "_Opt" + Num(i)));
    rows.push_back(ParamRow::Raw(osc + "_Volume"));
}

void AddLfo(std::vector<ParamRow>& rows, const std::string& lfo)
{
    rows.push_back(ParamRow::Stepped(lfo + "_Wave", 9, 0.0f));
    rows.push_back(ParamRow::Raw(lfo + "_Rate"));
    rows.push_back(ParamRow::Stepped(lfo + "_RateSync", 27, 0.0f));
    rows.push_back(ParamRow::Stepped(lfo + "_SyncEn", 2, 0.0f));
    rows.push_back(ParamRow::Stepped(lfo + "_SyncFilter", 4, 0.0f));
    rows.push_back(ParamRow::Stepped(lfo + "_Loop", 2, 0.0f));
    rows.push_back(ParamRow::Stepped(lfo + "_Retrig", 8, 0.0f));
}

}  // namespace

std::vector<ParamRow> SynthRows()
{
    std::vector<ParamRow> rows;
    rows.reserve(224);
    rows.push_back(ParamRow::Raw("DummyOld"));
    AddOscillator(rows, "Osc1", 24);
    AddOscillator(rows, "Osc2", 30);
    rows.push_back(ParamRow::Raw("Osc_Glide"));
    rows.push_back(ParamRow::Stepped("Osc_GlideMode", 6, 0.0f));
    rows.push_back(ParamRow::Stepped("Osc_BendRange", 12, 1.0f));
    rows.push_back(ParamRow::Stepped("Vcf_Type", 7, 0.0f));
    rows.push_back(ParamRow::Raw("Vcf_Cutoff"));
    rows.push_back(ParamRow::Raw("Vcf_Resonance"));
    rows.push_back(ParamRow::Bipolar("Vcf_EnvAmount"));
    rows.push_back(ParamRow::Raw("Vca_Mod"));
    rows.push_back(ParamRow::Raw("Env_Attack"));
    rows.push_back(ParamRow::Raw("Env_Decay"));
    rows.push_back(ParamRow::Raw("Env_Sustain"));
    rows.push_back(ParamRow::Raw("Env_Release"));
    rows.push_back(ParamRow::Stepped("Env_AttackCurve", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Env_DecayCurve", 2, 0.0f));
    rows.push_back(ParamRow::Raw("VeloMod_VCA"));
    rows.push_back(ParamRow::Raw("VeloMod_Env"));
    rows.push_back(ParamRow::Raw("VeloMod_Time"));
    rows.push_back(ParamRow::Stepped("CycEnv_Mode", 3, 0.0f));
    rows.push_back(ParamRow::Raw("CycEnv_Rise"));
    rows.push_back(ParamRow::Raw("CycEnv_Fall"));
    rows.push_back(ParamRow::Raw("CycEnv_Hold"));
    rows.push_back(ParamRow::Raw("CycEnv_RiseCurve"));
    rows.push_back(ParamRow::Raw("CycEnv_FallCurve"));
    rows.push_back(ParamRow::Stepped("CycEnv_StageOrder", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("CycEnv_TempoSync", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("CycEnv_RetrigSrc", 5, 0.0f));
    AddLfo(rows, "LFO1");
    AddLfo(rows, "LFO2");
    rows.push_back(ParamRow::Raw("Macro1_Value"));
    rows.push_back(ParamRow::Raw("Macro2_Value"));
    AddLastRun(rows, "Macro1_Dest_", 4, RawRow);
    AddLastRun(rows, "Macro2_Dest_", 4, RawRow);
    AddLastRun(rows, "Macro1_Amount_", 4, BipolarRow);
    AddLastRun(rows, "Macro2_Amount_", 4, BipolarRow);
    rows.push_back(ParamRow::Stepped("Gen_NoteMode", 4, 0.0f));
    rows.push_back(ParamRow::Stepped("Gen_RetrigMode", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Gen_LegatoMode", 2, 0.0f));
    rows.push_back(ParamRow::Raw("Gen_UnisonSpread"));
    rows.push_back(ParamRow::Stepped("Gen_UnisonCount", 5, 2.0f));
    rows.push_back(ParamRow::Stepped("Gen_PolyAlloc", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("Gen_PolySteal", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("Vibrato_Depth", 120, 1.0f));
    AddLastRun(rows, "Mx_ColId_", 9, RawRow);
    AddLastRun(rows, "Mx_Dot_", 28, BipolarRow);
    AddLastRun(rows, "Mx_AssignDot_", 63, BipolarRow);
    rows.push_back(ParamRow::Stepped("Gen_UnisonOn", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Mx_VeloAt", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("Osc1_TuneModQuantize", 11, 0.0f));
    rows.push_back(ParamRow::Stepped("Osc2_TuneModQuantize", 11, 0.0f));
    rows.push_back(ParamRow::Stepped("Env_ReleaseCurve", 2, 0.0f));
    rows.push_back(ParamRow::Raw("Vibrato_Amount_Global"));
    rows.push_back(ParamRow::Stepped("Vibrato_On", 2, 0.0f));
    rows.push_back(ParamRow::Raw("Osc_Mixer_NonLinearity"));
    rows.push_back(ParamRow::Stepped("Osc_Glide_Sync", 12, 0.0f));
    rows.push_back(ParamRow::Bipolar("Pitch1_Mod_On"));
    rows.push_back(ParamRow::Bipolar("Pitch2_Mod_On"));
    rows.push_back(ParamRow::Raw("VeloMod_EnvAmount"));
    rows.push_back(ParamRow::Raw("MxDst_LFO1_Amp"));
    rows.push_back(ParamRow::Raw("MxDst_LFO2_Amp"));
    rows.push_back(ParamRow::Raw("MxDst_CycEnv_Amp"));
    rows.push_back(ParamRow::Raw("Vibrato_Rate"));
    rows.push_back(ParamRow::Stepped("Kbd_Src", 4, 0.0f));
    rows.push_back(ParamRow::Stepped("Gen_UnisonMode", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("Osc_Freerun", 2, 0.0f));
    rows.push_back(ParamRow::Raw("AudioFileName"));
    rows.push_back(ParamRow::Bipolar("Vcf_FmAmount"));
    rows.push_back(ParamRow::Bipolar("Voice_Pan"));
    AddLastRun(rows, "MxCtrl_Value_", 5, RawRow);
    AddLastRun(rows, "MxCtrl_Dest_", 5, RawRow);
    AddLastRun(rows, "MxCtrl_Amount_", 5, BipolarRow);
    return rows;
}

std::vector<ParamRow> ShaperRows()
{
    std::vector<ParamRow> rows;
    rows.reserve(132);
    for (const char* shaper : {"Shp1", "Shp2"}) {
        const std::string x = shaper;
        AddLastRun(rows, x + "_Step_En_", 16, SteppedMaker(3, 0.0f));
        AddLastRun(rows, x + "_Step_Slope_", 16, SteppedMaker(4, 0.0f));
        AddLastRun(rows, x + "_Step_Amp_", 16, BipolarRow);
        AddLastRun(rows, x + "_Step_Curve_", 16, BipolarRow);
        rows.push_back(ParamRow::Stepped(x + "_Length", 16, 1.0f));
    }
    rows.push_back(ParamRow::Stepped("Shp1_Rate", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Shp2_Rate", 2, 0.0f));
    return rows;
}

std::vector<ParamRow> FxRows()
{
    std::vector<ParamRow> rows;
    rows.reserve(31);
    const char* switchRows[3] = {"Delay_Routing", "Reverb_Routing", "old_FX3_Send"};
    for (std::uint32_t slot = 1; slot <= 3; ++slot) {
        const std::string fx = "FX" + Num(slot);
        rows.push_back(ParamRow::Stepped(fx + "_Enable", 2, 0.0f));
        rows.push_back(ParamRow::Stepped(fx + "_Type", 13, 0.0f));
        for (std::uint32_t i = 1; i <= 3; ++i)
            rows.push_back(ParamRow::Raw(fx + "_Param" + Num(i)));
        for (std::uint32_t i = 1; i <= 3; ++i)
            rows.push_back(ParamRow::Raw(fx + "_Opt" + Num(i)));
        rows.push_back(ParamRow::Stepped(switchRows[slot - 1], 2, 0.0f));
    }
    rows.push_back(ParamRow::Stepped("Preset_Volume", 29, 0.0f));
    rows.push_back(ParamRow::Stepped("Has_VocExt", 2, 0.0f));
    rows.push_back(ParamRow::Raw("Voice_Spread"));
    rows.push_back(ParamRow::Stepped("Stereo_Distrib", 2, 0.0f));
    return rows;
}

std::vector<ParamRow> CtrlRows()
{
    std::vector<ParamRow> rows;
    rows.reserve(54);
    rows.push_back(ParamRow::Raw("Mod_Wheel"));
    rows.push_back(ParamRow::Bipolar("Pitch_Wheel"));
    rows.push_back(ParamRow::Stepped("Kbd_Octave", 7, -3.0f));
    rows.push_back(ParamRow::Raw("ctrl_old_dummy"));
    rows.push_back(ParamRow::Stepped("Kbd_Scale", 9, 0.0f));
    rows.push_back(ParamRow::Stepped("Kbd_Root", 12, 0.0f));
    AddLastRun(rows, "Kbd_User_Scale_Note_", 12, SteppedMaker(2, 0.0f));
    rows.push_back(ParamRow::Stepped("Kbd_Chord_En", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Kbd_Chord_Length", 7, 2.0f));
    rows.push_back(ParamRow::Bipolar("Kbd_Chord_Strum"));
    rows.push_back(ParamRow::Raw("Kbd_Chord_VelNotes"));
    AddLastRun(rows, "Kbd_Chord_Offset_", 8, SteppedMaker(255, -127.0f));
    AddLastRun(rows, "MxCtrl_BipolarUser_Dest_", 5, RawRow);
    AddLastRun(rows, "MxCtrl_BipolarUser_Amount_", 5, BipolarRow);
    AddLastRun(rows, "MxCtrl_VectorUser_Dest_", 5, RawRow);
    AddLastRun(rows, "MxCtrl_VectorUser_Amount_", 5, BipolarRow);
    for (std::uint32_t d = 1; d <= 4; ++d)
        rows.push_back(ParamRow::Raw("ctrDummy" + Num(d)));
    return rows;
}

std::vector<ParamRow> SettingsRows()
{
    std::vector<ParamRow> rows;
    rows.reserve(112);
    rows.push_back(ParamRow::Stepped("Midi_Chan_In", 17, 0.0f));
    rows.push_back(ParamRow::Stepped("Midi_Chan_Out", 16, 0.0f));
    rows.push_back(ParamRow::Stepped("Midi_Src", 4, 0.0f));
    rows.push_back(ParamRow::Stepped("Midi_Dest", 4, 0.0f));
    rows.push_back(ParamRow::Stepped("Kbd_Global_Scale", 8, 0.0f));
    rows.push_back(ParamRow::Stepped("ArpSeq_Out", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Local_Control", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Knob_Sends_CC", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Kbd_Global_Root", 12, 0.0f));
    rows.push_back(ParamRow::Stepped("AudioInput_Type", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("AudioInput_Gain", 25, 0.0f));
    rows.push_back(ParamRow::Stepped("PotMode", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("MidiDinThru", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Clock_Source", 5, 0.0f));
    rows.push_back(ParamRow::Stepped("Clock_In_Type", 4, 0.0f));
    rows.push_back(ParamRow::Stepped("Clock_Out_Type", 7, 0.0f));
    rows.push_back(ParamRow::Stepped("Click_To_Load", 2, 0.0f));
    rows.push_back(ParamRow::Bipolar("Master_Tune"));
    rows.push_back(ParamRow::Stepped("Metronome_Level", 4, 0.0f));
    AddLastRun(rows, "Glob_User_Scale_Note_", 12, SteppedMaker(2, 0.0f));
    rows.push_back(ParamRow::Stepped("HW_UI", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("Led_Intensity", 81, 20.0f));
    rows.push_back(ParamRow::Stepped("Stereo_To_Mono", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Sustain_Polarity", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Global_Tempo", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("Program_Change", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("VelocityCurve", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("AftCurve", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("Metro_PreCount", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("SDNamePreserve", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("AftertouchStartSens", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("AftertouchEndSens", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("Transport_Receive", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("TouchButton_Sensitivity", 3, 0.0f));
    rows.push_back(ParamRow::Stepped("Transport_Send", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Clocks_Send", 2, 0.0f));
    rows.push_back(ParamRow::Stepped("Panel_Mode", 2, 0.0f));
    AddLastRun(rows, "Favorite_Slot_", 64, SteppedMaker(512, 0.0f));
    return rows;
}

std::vector<ParamRow> ProductRows()
{
    std::vector<ParamRow> rows;
    rows.reserve(6);
    rows.push_back(ParamRow::Raw("OscopeFreqOSC1"));
    rows.push_back(ParamRow::Raw("OscopeFreqOSC2"));
    rows.push_back(ParamRow::Raw("Osc1WavetablePath"));
    rows.push_back(ParamRow::Raw("Osc1SamplePath"));
    rows.push_back(ParamRow::Mapped("MasterVolume", 7, -70.0f, 6.0f, 2.0f));
    rows.push_back(ParamRow::Raw("Instance State AudioEngine"));
    return rows;
}

std::vector<ParamRow> FeedbackNameRows()
{
    // Column k names destination entry k + 1. The matrix amounts are numbered
    // straight through (their last members become 27 and 62); the control
    // values keep their "Last".
    std::vector<ParamRow> rows;
    rows.reserve(145);
    auto add = [&rows](const std::string& name) { rows.push_back(ParamRow::Raw(name + "_Feedback")); };
    for (const char* osc : {"Osc1", "Osc2"}) {
        const std::string o = osc;
        add(o + "_Type");
        for (std::uint32_t i = 1; i <= 3; ++i)
            add(o + "_Param" + Num(i));
        add(o + "_Volume");
    }
    for (const char* name : {"Osc_Glide", "Vcf_Cutoff", "Vcf_Resonance", "Vcf_EnvAmount", "Vca_Mod", "Env_Attack",
                             "Env_Decay", "Env_Sustain", "Env_Release", "CycEnv_Rise", "CycEnv_Fall", "CycEnv_Hold",
                             "LFO1_Wave", "LFO1_Rate", "LFO1_RateSync", "LFO2_Wave", "LFO2_Rate", "LFO2_RateSync",
                             "Macro1_Value", "Macro2_Value", "Gen_UnisonSpread"})
        add(name);
    for (std::uint32_t n = 0; n < 28; ++n)
        add("Mx_Dot_" + Num(n));
    for (std::uint32_t n = 0; n < 63; ++n)
        add("Mx_AssignDot_" + Num(n));
    for (const char* name : {"Vibrato_Amount_Global", "Pitch1_Mod_On", "Pitch2_Mod_On", "MxDst_LFO1_Amp",
                             "MxDst_LFO2_Amp", "MxDst_CycEnv_Amp", "Vibrato_Rate", "Vcf_FmAmount", "Voice_Pan"})
        add(name);
    AddLastRun(rows, "MxCtrl_Value_", 5, [](const std::string& name) { return ParamRow::Raw(name + "_Feedback"); });
    for (std::uint32_t slot = 1; slot <= 3; ++slot)
        for (std::uint32_t i = 1; i <= 3; ++i)
            add("FX" + Num(slot) + "_Param" + Num(i));
    return rows;
}

}  // namespace Korvane::Processor
