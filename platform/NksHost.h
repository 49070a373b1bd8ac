#pragma once
// The vendor-call channel of NKS hosts (keyboards that light their keys,
// host requests for view modes): the VST3 host interface that such a host
// offers through its host context, and the notifier through which a plug-in
// sends its calls, either over that interface or, under a VST2 host, through
// the host callback.
#include <cstdint>
#include <functional>

#include "pluginterfaces/base/funknown.h"

namespace nks {

// The NKS extension of a VST3 host, asked from the context the host hands
// to the plug-in's initialize.
class INKSHost : public Steinberg::FUnknown
{
public:
    // One vendor call; non-zero when the host handled it.
    virtual Steinberg::TPtrInt PLUGIN_API vendorCall(Steinberg::int32 opcode, Steinberg::int32 size, void* data,
                                                     float opt) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(INKSHost, 0x66CE0222, 0xEF124867, 0xA29B88E1, 0xF6565E61)

} // namespace nks

namespace Korvane {

class NKSHostNotifier
{
public:
    // A VST2 host callback bound to the plug-in's effect:
    // (opcode, index, value, ptr, opt) -> result.
    using Vst2Callback = std::function<intptr_t(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)>;

    static constexpr int32_t kVendorTag = 0x4B49;  // "KI"
    static constexpr int32_t kOpcodeKeyColour = 20;
    static constexpr int32_t kVst2VendorSpecific = 35;
    static constexpr int32_t kVst2Version = 1;
    static constexpr int32_t kVst2CanDo = 37;

    virtual ~NKSHostNotifier() = default;

    void SetVst2Host(Vst2Callback callback) { mVst2 = std::move(callback); }
    // The VST3 host's interface; the caller keeps it alive while it is set.
    void SetNksHost(nks::INKSHost* host) { mHost = host; }
    nks::INKSHost* GetNksHost() const { return mHost; }
    bool HasVst2Host() const { return static_cast<bool>(mVst2); }

    bool IsNKSHost() const;
    // Key colour: vendor opcode 20 with (key, colour).
    virtual bool SetKeyColour(uint8_t key, uint8_t colour);
    virtual bool SendOpcode19(uint8_t a, uint8_t b);
    virtual bool SendOpcode22(uint8_t a);
    // Sends opcode | 0x4B49 << 16 with the data; true when the host took it.
    virtual bool SendVendorCall(int32_t opcode, void* data, int32_t size);

    bool WasViewModeReceived() const { return mViewModeReceived; }
    void SetViewModeReceived() { mViewModeReceived = true; }

private:
    Vst2Callback mVst2;
    nks::INKSHost* mHost = nullptr;
    bool mViewModeReceived = false;
};

} // namespace Korvane
