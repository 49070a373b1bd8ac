#include <algorithm>
#include <cmath>
#include <cstring>

#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/VST3/BaseController.h"

namespace Korvane::WrapperLib {

// ------------------------------------------------------------- the controller

void BaseController::SetHost(JuceKorvaneLib::IStandaloneHostApp* app)
{
    JuceKorvaneLib::StandaloneHostNotifier::SetHost(app);
    if (app == nullptr)
        return;
    const MidiControllerDefinition* def = mOutputMidi ? mOutputMidi->GetCurrentDefinition() : nullptr;
    const StandaloneMidiSettings settings = def != nullptr ? def->standalone : StandaloneMidiSettings{};
    for (const std::string& name : settings.excludedMidiInputs)
        SetHostData(5, name.empty() ? nullptr : name.c_str(), name.empty() ? 0 : name.size() + 1);
    for (const std::string& name : settings.excludedMidiOutputs)
        SetHostData(6, name.empty() ? nullptr : name.c_str(), name.empty() ? 0 : name.size() + 1);
    if (settings.enableMidiOutput)
        SendByte(4, 1);
    if (settings.openAllInputs || settings.openAllOutputs)
    {
        const uint8_t flags[2] = {static_cast<uint8_t>(settings.openAllInputs ? 1 : 0),
                                  static_cast<uint8_t>(settings.openAllOutputs ? 1 : 0)};
        SetHostData(8, flags, 2);
    }
    if (!settings.openAllInputs)
    {
        if (!settings.midiInputs.empty())
        {
            for (const std::string& name : settings.midiInputs)
                SendPortName(1, name);
        }
        else if (def != nullptr)
        {
            auto pick = [this, def](int which) -> std::string {
                const std::string& selected = mOutputMidi->GetSelectedPortName(which);
                if (!selected.empty())
                    return selected;
                const auto& list = which == 0 ? def->ports1 : def->ports2;
                return list.empty() ? std::string() : list.front();
            };
            const std::string first = pick(0);
            const std::string second = pick(1);
            if (!first.empty())
            {
                SendPortName(1, first);
                if (!second.empty() && second != first)
                    SendPortName(1, second);
            }
        }
    }
    if (!settings.openAllOutputs)
        for (const std::string& name : settings.midiOutputs)
            SendPortName(2, name);
    if (!CachedIntegers().empty())
    {
        const std::vector<int32_t> values = std::move(CachedIntegers());
        CachedIntegers().clear();
        SendIntegers(values);
    }
    SendSampleRateRange(static_cast<int32_t>(mMinSampleRate), static_cast<int32_t>(mMaxSampleRate));
}

void BaseController::OnStandaloneMessage(int32_t type, const void* data)
{
    switch (type)
    {
    case 0:
    {
        const char* port = static_cast<const char*>(data);
        // The controller whose input this port is becomes the current one,
        // with its output port open.
        if (port == nullptr || *port == '\0' || !mOutputMidi)
            return;
        if (!mOutputMidi->SelectControllerByInputDevice(port) && !mOutputMidi->TakeDefinitionForPort(port))
            return;
        const auto id = FindReservedInternalParam("MIDI Controller");
        if (!id)
            return;
        const std::string& current = mOutputMidi->GetCurrentControllerName();
        if (current.empty())
        {
            ParamValue v(-0.0f);
            SetParamValue(kHostAutomation, *id, v);
            return;
        }
        const auto& items = GetParamDescriptor(*id, 0).GetItemList().mNames;
        const auto it = std::find(items.begin(), items.end(), current);
        if (it == items.end())
            return;
        const auto n = items.size();
        ParamValue v(n == 1 ? 0.0f
                            : static_cast<float>(std::distance(items.begin(), it)) / static_cast<float>(n - 1));
        SetParamValue(kHostAutomation, *id, v);
        return;
    }
    case 1:
    {
        const char* port = static_cast<const char*>(data);
        if (port == nullptr || !mOutputMidi)
            return;
        if (const MidiControllerDefinition* def = mOutputMidi->MatchDefinitionForPort(port))
            mOutputMidi->ReleaseDefinition(def->name);
        return;
    }
    case 2:
        CreateStandaloneRemoteController();
        return;
    case 3:
    {
        if (data == nullptr)
            return;
        JuceKorvaneLib::StandaloneTempo tempo;
        std::memcpy(&tempo.bpm, data, sizeof(float));
        std::memcpy(&tempo.externalSync, static_cast<const char*>(data) + sizeof(float), 1);
        auto setIfChanged = [this](const char* name, auto toNormalized) {
            const auto id = FindReservedSlotParam(name);
            if (!id)
                return;
            const float value = toNormalized(*id);
            if (value != GetFloatParamValue(*id))
            {
                ParamValue v(value);
                SetParamValue(kHostAutomation, *id, v);
            }
        };
        setIfChanged("StandaloneTempo", [this, &tempo](uint32_t id) {
            return static_cast<float>(GetParamDescriptor(id, 0).mMapping.ToNormalized(tempo.bpm));
        });
        setIfChanged("StandaloneTempoExternalSync",
                     [&tempo](uint32_t) { return tempo.externalSync != 0 ? 1.0f : 0.0f; });
        return;
    }
    case 4:
        CloseFirstStartPopup();
        return;
    default:
        return;
    }
}

} // namespace Korvane::WrapperLib
