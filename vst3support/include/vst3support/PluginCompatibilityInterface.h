#pragma once
// The plug-in compatibility interface: a class of the module that tells a
// host which older class identifiers the module's classes replace, as a JSON
// text written into a stream. Its identifier is given as the same four words
// on every platform; the class-id macro lays them out in the platform's byte
// order, as it does for every other interface of the SDK.
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace Steinberg {

class IPluginCompatibility : public FUnknown
{
public:
    virtual tresult PLUGIN_API getCompatibilityJSON(IBStream* stream) = 0;
    static const FUID iid;
};

DECLARE_CLASS_IID(IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)

} // namespace Steinberg
