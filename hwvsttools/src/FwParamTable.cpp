/*
 * Builds the table of hardware parameter names once and turns ids into names and names into
 * plug-in ids. Nine functions each return the names of one group in order, and a name's position
 * in its list is the low 12 bits of its id, with the group number in the high nibble. The order of
 * the lists is therefore the data itself: inserting or removing a name shifts the ids of all names
 * behind it in that group. BindFwParamIds walks the finished table and fills the maps for both
 * directions.
 */
#include "FwParamTable.h"

#include <array>
#include <string>

#include "basictools/Log.h"

namespace Korvane::HwVstTools {

namespace {

struct Group
{
    uint16_t base = 0;
    std::vector<std::string> names;
};

// Appends one name, or a family of n ids named stem_0 ... stem_(n-2), stem_Last.
void Add(std::vector<std::string>& names, const std::string& name) { names.push_back(name); }
void Family(std::vector<std::string>& names, const std::string& stem, int count)
{
    for (int i = 0; i < count - 1; ++i)
        names.push_back(stem + "_" + std::to_string(i));
    // A count of 4 gives stem_0, stem_1, stem_2 and stem_Last. The last member never carries its
    // number, and a count of 1 gives stem_Last alone.
    names.push_back(stem + "_Last");
}
void List(std::vector<std::string>& names, std::initializer_list<const char*> list)
{
    for (const char* n : list)
        names.emplace_back(n);
}
void Prefixed(std::vector<std::string>& names, const std::string& prefix, std::initializer_list<const char*> list)
{
    for (const char* n : list)
        names.push_back(prefix + n);
}

// Gives 224 names. The placeholder at index 0 keeps the rest in place: Osc1_CoarseTune has index 1
// and thus id 0x1001.
std::vector<std::string> Group1()
{
    std::vector<std::string> n;
    Add(n, "DummyOld");
    for (const char* osc : {"Osc1_", "Osc2_"})
        Prefixed(n, osc, {"CoarseTune", "FineTune", "Type", "Param1", "Param2", "Param3", "Opt1", "Opt2", "Opt3",
                          "Volume"});
    List(n, {"Osc_Glide", "Osc_GlideMode", "Osc_BendRange"});
    List(n, {"Vcf_Type", "Vcf_Cutoff", "Vcf_Resonance", "Vcf_EnvAmount", "Vca_Mod"});
    List(n, {"Env_Attack", "Env_Decay", "Env_Sustain", "Env_Release", "Env_AttackCurve", "Env_DecayCurve"});
    List(n, {"VeloMod_VCA", "VeloMod_Env", "VeloMod_Time"});
    List(n, {"CycEnv_Mode", "CycEnv_Rise", "CycEnv_Fall", "CycEnv_Hold", "CycEnv_RiseCurve", "CycEnv_FallCurve",
             "CycEnv_StageOrder", "CycEnv_TempoSync", "CycEnv_RetrigSrc"});
    for (const char* lfo : {"LFO1_", "LFO2_"})
        Prefixed(n, lfo, {"Wave", "Rate", "RateSync", "SyncEn", "SyncFilter", "Loop", "Retrig"});
    List(n, {"Macro1_Value", "Macro2_Value"});
    Family(n, "Macro1_Dest", 4);
    Family(n, "Macro2_Dest", 4);
    Family(n, "Macro1_Amount", 4);
    Family(n, "Macro2_Amount", 4);
    List(n, {"Gen_NoteMode", "Gen_RetrigMode", "Gen_LegatoMode", "Gen_UnisonSpread", "Gen_UnisonCount",
             "Gen_PolyAlloc", "Gen_PolySteal", "Vibrato_Depth"});
    // 87 names stand before this family, so Mx_ColId_0 has id 0x1057. The sizes of the families
    // count as much as the order of the lists.
    Family(n, "Mx_ColId", 9);
    Family(n, "Mx_Dot", 28);
    Family(n, "Mx_AssignDot", 63);
    List(n, {"Gen_UnisonOn", "Mx_VeloAt", "Osc1_TuneModQuantize", "Osc2_TuneModQuantize", "Env_ReleaseCurve",
             "Vibrato_Amount_Global", "Vibrato_On", "Osc_Mixer_NonLinearity", "Osc_Glide_Sync", "Pitch1_Mod_On",
             "Pitch2_Mod_On", "VeloMod_EnvAmount", "MxDst_LFO1_Amp", "MxDst_LFO2_Amp", "MxDst_CycEnv_Amp",
             "Vibrato_Rate", "Kbd_Src", "Gen_UnisonMode", "Osc_Freerun", "AudioFileName", "Vcf_FmAmount",
             "Voice_Pan"});
    Family(n, "MxCtrl_Value", 5);
    Family(n, "MxCtrl_Dest", 5);
    Family(n, "MxCtrl_Amount", 5);
    return n;
}

// Gives 31 names. Each effect block takes eight and the routing entries sit between them: FX1_
// fills 0 to 7, Delay_Routing is 8 and FX2_Enable is 9, or id 0x2009.
std::vector<std::string> Group2()
{
    std::vector<std::string> n;
    const auto fx = [&n](const std::string& p) {
        Prefixed(n, p, {"Enable", "Type", "Param1", "Param2", "Param3", "Opt1", "Opt2", "Opt3"});
    };
    fx("FX1_");
    Add(n, "Delay_Routing");
    fx("FX2_");
    Add(n, "Reverb_Routing");
    fx("FX3_");
    List(n, {"old_FX3_Send", "Preset_Volume", "Has_VocExt", "Voice_Spread", "Stereo_Distrib"});
    return n;
}

// Gives 132 names: 65 for each shape, four families of 16 and a length, and then both rates.
// Shp2_Step_En_0 therefore has index 65, or id 0x3041, and Shp1_Rate has index 130.
std::vector<std::string> Group3()
{
    std::vector<std::string> n;
    for (const std::string shp : {"Shp1", "Shp2"})
    {
        for (const char* part : {"_Step_En", "_Step_Slope", "_Step_Amp", "_Step_Curve"})
            Family(n, shp + part, 16);
        Add(n, shp + "_Length");
    }
    List(n, {"Shp1_Rate", "Shp2_Rate"});
    return n;
}

// Gives 54 names. The dummy entries take up ids like any others and cannot be dropped without
// moving their successors.
std::vector<std::string> Group4()
{
    std::vector<std::string> n;
    List(n, {"Mod_Wheel", "Pitch_Wheel", "Kbd_Octave", "ctrl_old_dummy", "Kbd_Scale", "Kbd_Root"});
    Family(n, "Kbd_User_Scale_Note", 12);
    List(n, {"Kbd_Chord_En", "Kbd_Chord_Length", "Kbd_Chord_Strum", "Kbd_Chord_VelNotes"});
    Family(n, "Kbd_Chord_Offset", 8);
    Family(n, "MxCtrl_BipolarUser_Dest", 5);
    Family(n, "MxCtrl_BipolarUser_Amount", 5);
    Family(n, "MxCtrl_VectorUser_Dest", 5);
    Family(n, "MxCtrl_VectorUser_Amount", 5);
    List(n, {"ctrDummy1", "ctrDummy2", "ctrDummy3", "ctrDummy4"});
    return n;
}

// Gives 35 names. The four families of four follow six single names, so Arp_Mode has index 22, or
// id 0x5016.
std::vector<std::string> Group5()
{
    std::vector<std::string> n;
    List(n, {"Seq_Mode", "Tempo", "Seq_TimeDiv", "Seq_Gate", "Seq_Swing", "Seq_Length"});
    Family(n, "Seq_Autom_Dest", 4);
    Family(n, "Seq_Autom_Set", 4);
    Family(n, "Seq_Autom_Smooth", 4);
    Family(n, "Seq_Autom_Val", 4);
    List(n, {"Arp_Mode", "Arp_Oct", "Arp_Patt_Length", "Arp_Repeat", "Arp_Ratchet", "Arp_Rand_Oct", "Arp_Mutate",
             "Spice", "Dice_Seed", "dummy1", "dummy2", "dummy3", "dummy4"});
    return n;
}

// Gives 1536 names, 24 for each of 64 steps: 18 for pitch, velocity and length, two for gate and
// state, four reserved. Velo_S2_I3 has index 2 * 24 + 6 + 3 = 57, or id 0x6039.
std::vector<std::string> Group6()
{
    std::vector<std::string> n;
    for (int s = 0; s < 64; ++s)
    {
        const std::string step = std::to_string(s);
        for (const char* kind : {"Pitch_S", "Velo_S", "Length_S"})
            for (int i = 0; i < 6; ++i)
                n.push_back(kind + step + "_I" + std::to_string(i));
        n.push_back("Gate_S" + step);
        n.push_back("StepState_S" + step);
        for (int r = 1; r <= 4; ++r)
            n.push_back("Reserved" + std::to_string(r) + "_S" + step);
    }
    return n;
}

std::vector<std::string> Group7()
{
    std::vector<std::string> n;
    List(n, {"HwPanic", "Ping", "CalibCmd", "CalibStatus", "CalibNotif", "PresetCopy", "PresetPaste", "PresetErase",
             "SIBP_In", "SIBP_Out", "NRPN_Out", "Reset_Settings", "Autom_NewVal", "Autom_Full_Slot",
             "Autom_Loopback", "Exit_Calib", "Seq_Transpose_Offset", "GetCurrentPresetIndex",
             "NotifyPresetLoadIndex", "NotifyPresetBrowseIndex", "LoadPresetAt", "Fuzz_Test",
             "NotifyPresetSaveIndex", "ErasePresetAt", "Format_FileSystem", "GetMemoryUsageFullPartition",
             "NotifyMemoryUsageFullPartition", "GetMemoryUsageWavetableFactory",
             "NotifyMemoryUsageWavetableFactory", "GetWaveTableFactoryCount", "NotifyWaveTableFactoryCount"});
    return n;
}

// Gives 384 names, six for each of 64 steps. ModState_S10 has index 10 * 6 + 4 = 64, or id 0x8040.
std::vector<std::string> Group8()
{
    std::vector<std::string> n;
    for (int s = 0; s < 64; ++s)
    {
        const std::string step = std::to_string(s);
        for (int i = 0; i < 4; ++i)
            n.push_back("Mod_S" + step + "_I" + std::to_string(i));
        n.push_back("ModState_S" + step);
        n.push_back("AutomReserved1_S" + step);
    }
    return n;
}

// Gives 112 names. The favourites come last, from index 48 to 111, so their ids run from 0x9030 to
// 0x906F.
std::vector<std::string> Group9()
{
    std::vector<std::string> n;
    List(n, {"Midi_Chan_In", "Midi_Chan_Out", "Midi_Src", "Midi_Dest", "Kbd_Global_Scale", "ArpSeq_Out",
             "Local_Control", "Knob_Sends_CC", "Kbd_Global_Root", "AudioInput_Type", "AudioInput_Gain", "PotMode",
             "MidiDinThru", "Clock_Source", "Clock_In_Type", "Clock_Out_Type", "Click_To_Load", "Master_Tune",
             "Metronome_Level"});
    Family(n, "Glob_User_Scale_Note", 12);
    List(n, {"HW_UI", "Led_Intensity", "Stereo_To_Mono", "Sustain_Polarity", "Global_Tempo", "Program_Change",
             "VelocityCurve", "AftCurve", "Metro_PreCount", "SDNamePreserve", "AftertouchStartSens",
             "AftertouchEndSens", "Transport_Receive", "TouchButton_Sensitivity", "Transport_Send", "Clocks_Send",
             "Panel_Mode"});
    Family(n, "Favorite_Slot", 64);
    return n;
}

struct Table
{
    std::array<std::vector<std::string>, 9> groups;
    std::vector<uint32_t> ids;

    Table()
    {
        groups = {Group1(), Group2(), Group3(), Group4(), Group5(), Group6(), Group7(), Group8(), Group9()};
        // Groups count from 0 in the array but from 1 in the ids. Walking them in order gives
        // ascending ids without a sort, as long as a group stays below 4096 names and its index
        // fits into the low 12 bits; the largest has 1536.
        for (size_t g = 0; g < groups.size(); ++g)
            for (size_t i = 0; i < groups[g].size(); ++i)
                ids.push_back(static_cast<uint32_t>(((g + 1) << 12) | i));
    }
};

const Table& GetTable()
{
    // Built on the first call, and the language lets concurrent first callers wait for the one
    // that builds it. The table is never changed afterwards, so views of its strings stay valid
    // until the program ends.
    static const Table table;
    return table;
}

} // namespace

// Splits the id into group and index: 0x1001 is group 1, index 1, "Osc1_CoarseTune". Group 0,
// groups 10 to 15 and an index behind the end of its group give the empty view.
std::string_view GetFwParamName(uint16_t id)
{
    const unsigned group = id >> 12;
    const unsigned index = id & 0x0FFFu;
    if (group < 1 || group > 9)
        return {};
    const auto& names = GetTable().groups[group - 1];
    if (index >= names.size())
        return {};
    return names[index];
}

const std::vector<uint32_t>& FwParamIds() { return GetTable().ids; }

void BindFwParamIds(const SwParamLookup& lookup, FwToSwMap& fwToSw, SwToFwMap& swToFw)
{
    auto& log = CSingleton<CLog>::GetInstance();
    for (const uint32_t fw : FwParamIds())
    {
        const std::string_view name = GetFwParamName(static_cast<uint16_t>(fw & 0xFFFFu));
        if (name.empty())
        {
            if (log.IsEnabled("hwvst.init", kLogWarning))
                log.Write("hwvst.init", kLogWarning, "Could not find a sw param for fw id " + std::to_string(fw));
            continue;
        }
        const uint32_t sw = lookup(name).value_or(kNoSwParamId);
        // Asked before the text is put together, so with debug logging off no string is built for
        // any of the 2,539 ids.
        if (log.IsEnabled("hwvst.init", kLogDebug))
            log.Write("hwvst.init", kLogDebug,
                      "New param binding: {fw=" + std::to_string(fw) + " ; sw=" + std::to_string(sw) +
                          " ; name=" + std::string(name) + "}");
        // emplace leaves existing keys alone, so entries already in the maps win over this
        // binding; a fresh binding needs empty maps. All names without a plug-in parameter share
        // one key in the reverse map.
        fwToSw.emplace(fw, sw);
        swToFw.emplace(sw, fw);
    }
}

} // namespace Korvane::HwVstTools
