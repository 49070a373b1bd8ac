#pragma once
// An NKS host's VST3 interface that records the vendor calls a plug-in sends
// it (from any thread) and answers them with a chosen value. It counts its
// references, so that a test sees a plug-in that keeps or lets go of it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/NksHost.h"

namespace Korvane::TestSupport {

class NksRecordingHost : public nks::INKSHost
{
public:
    struct Call
    {
        int32_t opcode = 0;
        std::vector<uint8_t> data;
    };

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, nks::INKSHost::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown_iid))
        {
            addRef();
            *obj = static_cast<nks::INKSHost*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
    Steinberg::uint32 PLUGIN_API release() override { return --refs; }

    Steinberg::TPtrInt PLUGIN_API vendorCall(Steinberg::int32 opcode, Steinberg::int32 size, void* data,
                                             float) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::lock_guard<std::mutex> lock(mLock);
        mCalls.push_back({opcode, bytes != nullptr && size > 0 ? std::vector<uint8_t>(bytes, bytes + size)
                                                               : std::vector<uint8_t>()});
        return answer;
    }

    std::vector<Call> Calls() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mCalls;
    }
    // The key colours sent so far, by key (-1: none); the last one counts.
    std::vector<int> KeyColours() const
    {
        std::vector<int> colours(128, -1);
        for (const Call& c : Calls())
            if (c.opcode == ((NKSHostNotifier::kVendorTag << 16) | NKSHostNotifier::kOpcodeKeyColour) &&
                c.data.size() == 2 && c.data[0] < 128)
                colours[c.data[0]] = c.data[1];
        return colours;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mCalls.clear();
    }

    std::atomic<Steinberg::TPtrInt> answer{1};
    std::atomic<Steinberg::uint32> refs{1};

private:
    mutable std::mutex mLock;
    std::vector<Call> mCalls;
};

} // namespace Korvane::TestSupport
