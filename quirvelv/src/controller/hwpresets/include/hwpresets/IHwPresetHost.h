#pragma once
// What the hardware preset converter needs of the product controller: the
// id translation and value conversion of the hardware link, the plug-in's
// parameter descriptors, the preset format upgrade and the message thread.
// The product controller implements it; tests give a rig of their own.
#include <cstdint>
#include <optional>
#include <string>

#include "ParamConverter.h"
#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::WrapperLib {
struct ParamDescriptor;
}

namespace Korvane::Quirvel {

class IHwPresetHost
{
public:
    virtual ~IHwPresetHost() = default;

    // The plug-in parameter id of a hardware id; answers 2 when the unit has
    // no such id (the hardware link's ConvertRemoteToLocalId).
    virtual int32_t RemoteToLocalId(uint32_t hardwareId, uint32_t& localId) = 0;
    // The hardware link's normalisation type of a hardware id.
    virtual int32_t NormalizationTypeOf(uint32_t hardwareId) = 0;
    // The descriptor of a plug-in parameter of the main slot.
    virtual const WrapperLib::ParamDescriptor& DescriptorOf(uint32_t localId) = 0;
    // The value range the link's conversion reads for a plug-in parameter.
    virtual HwVstTools::ParamRange RangeOf(uint32_t localId) = 0;
    // Brings a preset's parameter format to the current version: true when
    // the preset was changed, false when it needed no change; an exception
    // when it cannot be converted.
    virtual bool ConvertPreset(JuceKorvaneLib::PresetData& preset) = 0;
    // The instrument version text of the preset manager's current
    // instrument; none without a preset manager.
    virtual std::optional<std::string> CurrentInstrumentVersion() = 0;
    // Shows a message box without icon, asynchronously on the message thread.
    virtual void ShowMessageAsync(const std::string& title, const std::string& text) = 0;
};

} // namespace Korvane::Quirvel
