#pragma once
// Controller services that slots, presets and the editor use.
#include <cstdint>
#include <string>

#include "wrapperlib/Params/VersionnedPresetConverter.h"

namespace Korvane::WrapperLib {

class PolyLimiter;

class IBaseController
{
public:
    virtual ~IBaseController() = default;
    // Locates the description files of the product and sets the resources folder.
    virtual void FindDescriptionFiles(const std::string& productName) = 0;
    virtual bool IsDefaultPresetApplied() const = 0;
    virtual void ResetProcessHasRun() = 0;
};

// Value access and slot flags for the parts of the plug-in that modify
// parameters (engine binding, presets).
class IParametersModifier
{
public:
    virtual ~IParametersModifier() = default;
    // The sound store starts or stops auditioning a pack's presets; any thread.
    virtual void OnPreviewModeChanged(bool previewMode) = 0;
    // Points every slot's samples manager at the pack the store shows.
    virtual void RefreshPackSamplesFolders() = 0;
    // Whether a slot exists and holds an instrument (in the calling thread's set).
    virtual bool IsSlotUsed(uint32_t slot) const = 0;
    // The voice limiter of a slot; none when the slot has none.
    virtual PolyLimiter* GetSlotPolyLimiter(uint32_t slot) const
    {
        (void)slot;
        return nullptr;
    }
    // The converter that loaded presets go through after their versioned
    // parameters; the frame's converts nothing.
    virtual const VersionnedPresetConverter& GetVersionnedPresetConverter()
    {
        return VersionnedPresetConverter::NoConversion();
    }
};

} // namespace Korvane::WrapperLib
