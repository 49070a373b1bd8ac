// The render procedure: per instance of the batch, either the bypass copy or
// one buffer of the plug-in through its fake host.
#include <cstring>

#include "AAXBridge_Parameters.h"
#include "BridgeConfig.h"
#include "Log.h"
#include "PluginException.h"

using namespace Korvane::AAXBridge;

namespace {

template <typename T>
T* FieldOf(AAX::Context context, int32_t index)
{
    // The cast is unchecked: T has to agree with what the description declared for that index. A
    // null field comes back as null, and callers test for it.
    return static_cast<T*>(context[index]);
}

// No input gives silence, so the output buffer is always written over its full length.
void CopyOrClear(float* out, const float* in, int32_t frames)
{
    if (in != nullptr)
        std::memcpy(out, in, static_cast<size_t>(frames) * sizeof(float));
    else
        std::memset(out, 0, static_cast<size_t>(frames) * sizeof(float));
}

} // namespace

void AAXBridge_AlgorithmProcessFunction(AAX::Context const* first, AAX::Context const* last)
{
    for (AAX::Context const* it = first; it != last; ++it)
    {
        AAX::Context context = *it;
        if (context == nullptr)
            continue;
        const int32_t* framesField = FieldOf<int32_t>(context, kFieldBufferLength);
        const int32_t frames = framesField != nullptr ? *framesField : 0;
        const int32_t* bypassField = FieldOf<int32_t>(context, kFieldBypass);
        const bool bypassed = bypassField != nullptr && *bypassField != 0;
        float* const* outputs = FieldOf<float* const>(context, kFieldAudioOut);
        const float* const* inputs = FieldOf<const float* const>(context, kFieldAudioIn);
        const auto* privateData = FieldOf<AAXBridge_PrivateData>(context, kFieldPrivateData);
        // Needs at least the first output and the instance record. A skipped instance has nothing
        // written to its outputs here.
        if (outputs == nullptr || outputs[0] == nullptr || privateData == nullptr || privateData->parameters == nullptr)
            continue;
        AAXBridge_Parameters* parameters = privateData->parameters;
        // Tested before the fake host is used, so that no buffer is started while SetChunk has the
        // flag up.
        if (parameters->stateLoading.load(std::memory_order_acquire) || !parameters->fakeHost)
            continue;
        IFakeHost& host = *parameters->fakeHost;
        try
        {
            // The copy is for plug-ins without a bypass parameter. One that has it received the
            // change through UpdateParameterNormalizedValue and is processed as usual.
            if (bypassed && host.GetBypassParameterIndex() == -1)
            {
                const int32_t layout = host.GetChannelLayout();
                const float* in0 = inputs != nullptr ? inputs[0] : nullptr;
                CopyOrClear(outputs[0], in0, frames);
                if (layout != 0 && outputs[1] != nullptr)
                {
                    // Layout 2 is mono to stereo, so the single input feeds both outputs. Layout 1
                    // takes the second input, and layout 0 never gets here.
                    const float* in = layout == 2 ? in0 : (inputs != nullptr ? inputs[1] : nullptr);
                    CopyOrClear(outputs[1], in, frames);
                }
                continue;
            }
            host.Process(context);
        }
        catch (const Korvane::CException& e)
        {
            CLog::Log("process", kLogError, "Exception in Process - ", e.what());
            return;
        }
    }
}
