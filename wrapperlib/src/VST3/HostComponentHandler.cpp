#include "wrapperlib/VST3/HostComponentHandler.h"

namespace Korvane::WrapperLib {

void HostComponentHandler::Set(Steinberg::Vst::IComponentHandler* handler)
{
    std::unique_ptr<Handlers> fresh;
    if (handler != nullptr)
    {
        fresh = std::make_unique<Handlers>();
        fresh->handler = handler;
        Steinberg::Vst::IComponentHandler2* second = nullptr;
        if (handler->queryInterface(Steinberg::Vst::IComponentHandler2::iid, reinterpret_cast<void**>(&second)) ==
                Steinberg::kResultOk &&
            second != nullptr)
            fresh->handler2 = Steinberg::owned(second);
    }
    // The handlers let go of are released after the lock: a host may answer
    // the release with a call of its own into the controller.
    std::vector<std::unique_ptr<Handlers>> released;
    {
        std::lock_guard<std::mutex> lock(mSetLock);
        if (Handlers* old = mCurrent.exchange(fresh.release(), std::memory_order_seq_cst))
            mRetired.emplace_back(old);
        // A call that starts after the exchange sees the new handler: once
        // none is in flight, none holds a replaced one.
        if (mInFlight.load(std::memory_order_seq_cst) == 0)
            released.swap(mRetired);
    }
}

} // namespace Korvane::WrapperLib
