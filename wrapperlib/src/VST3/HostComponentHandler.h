#pragma once
// The host's component handler as the controller holds it. The host sets or
// clears it on its own thread (setComponentHandler) while the controller's
// threads call it (edits, restart requests): a call takes the handler under a
// count of calls in flight, and a handler the host replaced is released only
// once no call is in flight, so no call ever reaches a handler the controller
// has let go. A call never locks and never allocates; only the host's setting
// of a handler does.
//
// A handler that is replaced while a call is in flight stays referenced until
// a later setting (or Reset) finds no call in flight: the controller never
// waits for a call here, as the call may itself wait for the host's thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace Korvane::WrapperLib {

class HostComponentHandler
{
public:
    struct Handlers
    {
        Steinberg::IPtr<Steinberg::Vst::IComponentHandler> handler;
        Steinberg::IPtr<Steinberg::Vst::IComponentHandler2> handler2;
    };

    HostComponentHandler() = default;
    ~HostComponentHandler() { Reset(); }
    HostComponentHandler(const HostComponentHandler&) = delete;
    HostComponentHandler& operator=(const HostComponentHandler&) = delete;

    // The host's thread. Null clears the handler.
    void Set(Steinberg::Vst::IComponentHandler* handler);
    // Clears the handler and releases the replaced ones no call still uses.
    void Reset() { Set(nullptr); }

    // Calls work(const Handlers&) with the current handlers and answers what
    // it answers; without a handler, answers `none` and calls nothing.
    template <typename Work>
    Steinberg::tresult Call(Work&& work, Steinberg::tresult none) const
    {
        InFlight pin(mInFlight);
        const Handlers* current = mCurrent.load(std::memory_order_seq_cst);
        if (current == nullptr)
            return none;
        return work(*current);
    }

    bool IsSet() const { return mCurrent.load(std::memory_order_acquire) != nullptr; }

private:
    struct InFlight
    {
        explicit InFlight(std::atomic<int32_t>& count) : mCount(count) { mCount.fetch_add(1, std::memory_order_seq_cst); }
        ~InFlight() { mCount.fetch_sub(1, std::memory_order_seq_cst); }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;
        std::atomic<int32_t>& mCount;
    };

    mutable std::atomic<int32_t> mInFlight{0};
    std::atomic<Handlers*> mCurrent{nullptr};
    mutable std::mutex mSetLock;
    std::vector<std::unique_ptr<Handlers>> mRetired;
};

} // namespace Korvane::WrapperLib
