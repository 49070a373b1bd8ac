/*
 * Builds the sequencer's parameter list in id order and keeps the few fields the engine frame
 * reads, while Process makes no sound, notes or clock events. RefreshParameters turns changed
 * settings into signed 16-bit words in settingsModel. CommandInput and SetPresetLoadingState write
 * their flags directly and do not depend on that step.
 */
#include "standins/QRVSequencer.h"

#include <cmath>
#include <string>

namespace Korvane::Quirvel {

using dsp::ModuleParam;

QRVSequencer::QRVSequencer(std::string_view moduleName) : dsp::UnitModule(moduleName)
{
    params.reserve(kNumParams);
    paramChanged.reserve(kNumParams);
    // The position in the list is the parameter id, so the order of all appends must stay: steps
    // from 0, automation from 1536, settings from 1920, Seq_IsRunning at 1955.
    for (const ModuleParam& row : SeqStepParams_dsp_module<0>::Table())
        AppendParameter(row);
    for (const ModuleParam& row : SeqAutomParams_dsp_module<1536>::Table())
        AppendParameter(row);
    for (const ModuleParam& row : SeqParams_dsp_module<1920>::Table())
        AppendParameter(row);

    AppendParameter(ModuleParam("Seq_IsRunning", 2, 0.0f, 1.0f));
    AppendParameter(ModuleParam("Seq_CurentStep", 64, 0.0f, 1.0f));
    AppendParameter(ModuleParam("Seq_CurentPositionInStep"));
    for (const char* name : {"Seq_AutoPlay", "Seq_KeyPlayback", "Seq_Record", "Seq_Record_Overdub", "Seq_Transpose",
                             "Seq_LaunchDice"})
        AppendParameter(ModuleParam(name, 2, 0.0f, 1.0f));
    for (int n = 0; n < 4; ++n)
        AppendParameter(ModuleParam("GUI_Seq_Autom_Dest_" + std::to_string(n), 48, 0.0f, 1.0f));
}

bool QRVSequencer::Process(dsp::ProcessContext&)
{
    // No audio, no notes, no clock events.
    return true;
}

void QRVSequencer::RefreshParameters() noexcept
{
    for (std::uint32_t id = kSettingsFirst; id <= kSettingsLast; ++id) {
        if (!IsParamChanged(id))
            continue;
        const float n = params[id].GetNormalizedValue();
        // Maps 0..1 onto the signed range: 0 gives -32768, 0.5 gives -0.5 and rounds to -1, and 1
        // gives 32767.
        double scaled = std::round(static_cast<double>(n) * 65535.0 - 32768.0);
        // The negated test is also true for NaN, which becomes 0; a plain less-than would let NaN
        // reach the integer cast.
        if (!(scaled >= -32768.0))
            scaled = std::isnan(scaled) ? 0.0 : -32768.0;
        if (scaled > 32767.0)
            scaled = 32767.0;
        settingsModel[id - kSettingsFirst] = static_cast<std::int16_t>(scaled);
    }
}

void QRVSequencer::CommandInput(seq_command_t command) noexcept
{
    if (command.code == kSustainCommand)
        sustainHeld = command.value != 0 ? 1 : 0;
}

void QRVSequencer::SetPresetLoadingState(bool loading) noexcept
{
    loadingFlags[0] = loading ? 1 : 0;
    loadingFlags[1] = loading ? 1 : 0;
    if (loading) {
        loadingField = 0;
        loadingByte = 60;
    }
}

}  // namespace Korvane::Quirvel
