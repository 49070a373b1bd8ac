#pragma once
// The converter of a preset's versioned content: after the versioned
// parameters of a loaded preset were converted, the controller's converter
// brings the rest of the preset up to date for one slot. The base converter
// changes nothing.
#include <string>

#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::WrapperLib {

// One preset of one slot, as the preset machinery hands it to a converter.
struct PresetConversionContext
{
    JuceKorvaneLib::PresetData& preset;
    unsigned slot = 0;
    std::string prefix; // the slot's parameter-name prefix
};

class VersionnedPresetConverter
{
public:
    virtual ~VersionnedPresetConverter() = default;
    // True when the preset was changed.
    virtual bool Convert(PresetConversionContext& context) const
    {
        (void)context;
        return false;
    }
    // The process-wide converter that converts nothing.
    static const VersionnedPresetConverter& NoConversion()
    {
        static const VersionnedPresetConverter instance;
        return instance;
    }
};

} // namespace Korvane::WrapperLib
