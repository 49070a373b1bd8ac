#pragma once
// What a widget that drags presets out gives the widget they are dropped
// on: the first preset's file, the presets read whole, their number, and an
// action the drop leaves for the source to run once the mouse is released.
// A drop target may also keep the presets it read with the source, so that
// the next target takes them over instead of reading the files again.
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

    // The presets of this drag: the prepared list when one is ready (taken
    // over: the source's list is emptied and its flag cleared), else those
    // the source reads on request.
    std::vector<std::pair<PresetData, std::string>> TakeDraggedPresets()
    {
        if (!mDraggedPresetsReady)
            return GetDraggedPresets();
        std::vector<std::pair<PresetData, std::string>> presets = std::move(mDraggedPresets);
        ClearDraggedPresets();
        return presets;
    }
    // The number of presets dragged: the prepared list's size when it is
    // ready, else the source's own count.
    int DraggedPresetCount()
    {
        return mDraggedPresetsReady ? static_cast<int>(mDraggedPresets.size()) : GetDraggedPresetCount();
    }
    void ClearDraggedPresets()
    {
        mDraggedPresets.clear();
        mDraggedPresetsReady = false;
    }

    // The prepared list and the flag that says it is filled.
    std::vector<std::pair<PresetData, std::string>> mDraggedPresets;
    bool mDraggedPresetsReady = false;

    // Set by a drop target; run once on the message thread after the drop.
    std::function<void()> mDeferredDrop;
};

}  // namespace Korvane::JuceKorvaneLib
