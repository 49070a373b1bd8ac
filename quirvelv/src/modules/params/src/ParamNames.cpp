#include "params/ParamNames.h"

#include "params/ParamRows.h"

namespace Korvane::Processor {

namespace {

void AppendRowNames(std::vector<std::string>& names, const std::vector<ParamRow>& rows)
{
    for (const auto& row : rows)
        names.push_back(row.name);
}

void AppendNames(std::vector<std::string>& names, const std::vector<std::string>& more)
{
    names.insert(names.end(), more.begin(), more.end());
}

std::vector<std::string> BuildNames()
{
    std::vector<std::string> names;
    names.reserve(ParamIds::kParameterCount);
    AppendRowNames(names, SeqStepRows());
    AppendRowNames(names, SeqAutomRows());
    AppendRowNames(names, SeqSettingsRows());
    AppendNames(names, SequencerOwnNames());
    names.resize(names.size() + ParamIds::kFilterCount);  // named by the filter module
    AppendRowNames(names, SynthRows());
    AppendRowNames(names, ShaperRows());
    AppendNames(names, VoiceEngineOwnNames());
    names.emplace_back("Filter Type");
    names.emplace_back("Upsampling Factor");
    AppendRowNames(names, FxRows());
    AppendNames(names, EffectsOwnNames());
    AppendRowNames(names, CtrlRows());
    AppendRowNames(names, SettingsRows());
    names.emplace_back("MasterVuL_Level");
    names.emplace_back("MasterVuR_Level");
    AppendNames(names, HostParameterNames());
    AppendRowNames(names, ProductRows());
    names.emplace_back("ToolTipUpdate");
    names.emplace_back("ToolTipText");
    return names;
}

}  // namespace

std::vector<std::string> SequencerOwnNames()
{
    std::vector<std::string> names{"Seq_IsRunning", "Seq_CurentStep",     "Seq_CurentPositionInStep",
                                   "Seq_AutoPlay",  "Seq_KeyPlayback",    "Seq_Record",
                                   "Seq_Record_Overdub", "Seq_Transpose", "Seq_LaunchDice"};
    for (int n = 0; n < 4; ++n)
        names.push_back("GUI_Seq_Autom_Dest_" + std::to_string(n));
    return names;
}

std::vector<std::string> VoiceEngineOwnNames()
{
    std::vector<std::string> names;
    for (int n = 0; n < 9; ++n)
        names.push_back("GUI_Mx_ColId_" + std::to_string(n));
    for (int m = 1; m <= 2; ++m)
        for (int n = 0; n < 4; ++n)
            names.push_back("GUI_Macro" + std::to_string(m) + "_Dest_" + std::to_string(n));
    for (const char* name : {"MasterTune", "Env1_ADSR_CurPhase", "Env1_ADSR_CurValue", "Env2_Cyc_CurPhase",
                             "Env2_Cyc_CurPos", "Env2_ADSR_CurPhase", "Env2_ADSR_CurValue", "LFO1Phase", "LFO1Value",
                             "LFO2Phase", "LFO2Value"})
        names.emplace_back(name);
    for (int n = 1; n <= 12; ++n)
        names.push_back("Voice" + std::to_string(n) + "_Used");
    names.emplace_back("FeedbackData");
    for (int n = 1; n <= 7; ++n)
        names.push_back("Envelope" + std::to_string(n));
    for (int n = 1; n <= 7; ++n)
        names.push_back("Panning" + std::to_string(n));
    return names;
}

std::vector<std::string> EffectsOwnNames()
{
    std::vector<std::string> names;
    for (int n = 1; n <= 7; ++n)
        names.push_back("FX_Envelope_" + std::to_string(n));
    for (int n = 1; n <= 7; ++n)
        names.push_back("FX_Panning_" + std::to_string(n));
    return names;
}

std::vector<std::string> HostParameterNames()
{
    std::vector<std::string> names{"VST3_PitchBend",  "VST3_CtrlModWheel",  "VST3_CtrlSustainOnOff",
                                   "VST3_CtrlAllNotesOff", "VST3_AfterTouch", "Panic",
                                   "PresetLoading",   "GUI Visible",        "Synth_Master_Volume",
                                   "MPE_Enabled",     "MPE_PitchRange",     "MPE_SlideMode",
                                   "MPE_GlobalBrightness", "MTS_HasMaster", "MTS_Retuning_Mode",
                                   "VU_LevelLeft",    "VU_LevelRight"};
    for (const char* family : {"MPE_PitchBend_", "MPE_Aftertouch_", "MPE_Brightness_"})
        for (int n = 0; n < 16; ++n)
            names.push_back(family + std::to_string(n));
    return names;
}

const std::vector<std::string>& EngineParameterNames()
{
    static const std::vector<std::string> names = BuildNames();
    return names;
}

std::string_view EngineParameterName(std::uint32_t id)
{
    const auto& names = EngineParameterNames();
    if (id >= names.size())
        return {};
    return names[id];
}

}  // namespace Korvane::Processor
