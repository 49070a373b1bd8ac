#pragma once
// Which parameters of a slot are announced again to their listeners after a
// load or when the editor is built, by the source of the announcement.
#include <cstdint>

#include "wrapperlib/Params/ParamDescriptor.h"

namespace Korvane::WrapperLib::SlotRenotification {

struct Facts
{
    uint32_t flags = 0;   // descriptor flags
    bool pending = false; // the object's pending mark
    bool initialised = false;
    bool applyingPresetData = false;
};

inline bool SkippedOptimised(const Facts& f)
{
    return f.flags & OptimizeLoad ? !f.pending : false;
}

// An internal parameter takes part.
inline bool InternalTakesPart(const Facts& f, int32_t source)
{
    if ((f.flags & IgnoreOnLoad) != 0 || SkippedOptimised(f))
        return false;
    if (source != 4)
        return true;
    return (f.flags & SavedInPreset) != 0 ||
           (f.initialised && f.applyingPresetData && (f.flags & SavedInState) != 0);
}

// A VST parameter takes part.
inline bool VstTakesPart(const Facts& f, int32_t source)
{
    if ((f.flags & IgnoreOnLoad) != 0)
        return false;
    if (source == 4)
        return (f.flags & SavedInPreset) != 0 && !SkippedOptimised(f);
    if (source == 1)
        return !SkippedOptimised(f);
    return true;
}

} // namespace Korvane::WrapperLib::SlotRenotification
