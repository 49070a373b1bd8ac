#pragma once
// The plug-in compatibility interface: a class of the module that tells a
// host which older class identifiers the module's classes replace, as a JSON
// text written into a stream. Its identifier has, in memory, the bytes
// 6A 4B FD 4A D7 35 40 C2 A5 C3 14 14 FB 7D 15 E6 on every platform.
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace Steinberg {

class IPluginCompatibility : public FUnknown
{
public:
    virtual tresult PLUGIN_API getCompatibilityJSON(IBStream* stream) = 0;
    static const FUID iid;
};

#if COM_COMPATIBLE
DECLARE_CLASS_IID(IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0x1414C3A5, 0xE6157DFB)
#else
DECLARE_CLASS_IID(IPluginCompatibility, 0x6A4BFD4A, 0xD73540C2, 0xA5C31414, 0xFB7D15E6)
#endif

} // namespace Steinberg
