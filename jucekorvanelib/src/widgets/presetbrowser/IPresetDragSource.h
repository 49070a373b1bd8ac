#pragma once
// What a widget that drags presets out gives the widget they are dropped
// on: the first preset's file, the presets read whole, their number, and an
// action the drop leaves for the source to run once the mouse is released.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::JuceKorvaneLib {

class IPresetDragSource
{
public:
    virtual ~IPresetDragSource() = default;
    virtual std::string GetFirstPresetPath() = 0;
    // The dragged presets with their files; unreadable files are left out.
    virtual std::vector<std::pair<PresetData, std::string>> GetDraggedPresets() = 0;
    virtual int GetDraggedPresetCount() = 0;

    // Set by a drop target; run once on the message thread after the drop.
    std::function<void()> mDeferredDrop;
};

}  // namespace Korvane::JuceKorvaneLib
