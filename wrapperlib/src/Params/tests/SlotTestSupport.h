#pragma once
// Listeners and descriptor sets shared by the slot and parameter tests.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParamValue.h"
#include "wrapperlib/Params/ParameterDescriptors.h"

namespace Korvane::WrapperLib::Testing {

// Records every notification; an optional action runs inside the call.
struct RecordingListener : IParamListener
{
    struct Call
    {
        uint32_t id;
        ParamValue value;
        int32_t source;
    };
    std::vector<Call> calls;
    std::function<void(uint32_t)> onNotify;

    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) override
    {
        calls.push_back({id, value, source});
        if (onNotify)
            onNotify(id);
    }
};

inline ParamDescriptor MakeFloatDescriptor(const std::string& name, float defaultValue, uint32_t flags)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mDefaultValue = ParamValue(defaultValue);
    d.mFlags = flags;
    return d;
}

// Adds a descriptor to a list of a set, at the next local index.
inline uint32_t AddParam(InstrumentParamDesc& set, InstrumentParamDesc::List list, const ParamDescriptor& d)
{
    const bool vst = list == InstrumentParamDesc::List::Vst;
    const auto position = static_cast<uint32_t>(vst ? set.GetVstParamCount() : set.GetInternalParamCount());
    const uint32_t local = vst ? position : (kInternalParamBit | position);
    set.AddDescriptor(list, d, local);
    return local;
}

} // namespace Korvane::WrapperLib::Testing
