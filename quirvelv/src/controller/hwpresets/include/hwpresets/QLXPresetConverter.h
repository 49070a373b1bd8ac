#pragma once
// Brings presets saved by earlier editions of the plug-in up to date: drops
// an oscillator-1 wavetable reference that names no file and, for presets
// older than 2.80.0, moves the reference into the factory wavetable folder
// (renaming three factory wavetables on the way).
#include <cstdint>
#include <string>

#include "wrapperlib/Params/VersionnedPresetConverter.h"
#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::Quirvel {

using WrapperLib::SlotParamContext;

class QLXPresetConverter : public WrapperLib::VersionnedPresetConverter
{
public:
    // The process-wide instance.
    static QLXPresetConverter& Get();

    // True when the preset was changed.
    bool Convert(SlotParamContext& context) const override;

private:
    bool DropEmptyWavetable(SlotParamContext& context) const;
    bool MoveToFactoryFolder(SlotParamContext& context) const;
};

} // namespace Korvane::Quirvel
