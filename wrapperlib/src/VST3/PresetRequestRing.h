#pragma once
// The asynchronous preset loader's queue: a ring of 11 requests (10 pending
// at most, one entry always free), written by the requesting thread and
// emptied by the loader's worker without a lock, and the batch that the
// worker builds from it: per slot 0, 1 and 2 the request that survives.
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "jucekorvanelib/Preset/IPresetManager.h"

namespace Korvane::WrapperLib {

class PresetRequestRing
{
public:
    static constexpr uint64_t kEntries = 11;
    using Request = JuceKorvaneLib::PresetLoadRequest;
    using Batch = std::array<std::optional<Request>, 3>;

    // Requesting thread: false when 10 requests are pending (the request is dropped).
    bool Push(const Request& request);
    bool IsEmpty() const { return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire); }
    // The oldest pending request, when there is one.
    std::optional<Request> PeekOldest() const;
    // Worker: moves every pending request into a batch. A whole-preset
    // request empties the batch first; a part request replaces the earlier
    // one of its part; a slot above 2 is dropped.
    Batch TakeBatch();
    // Worker: drops every pending request.
    void Clear() { mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release); }

    static void CoalesceRequest(Batch& batch, const Request& request);

private:
    std::array<Request, kEntries> mEntries{};
    std::atomic<uint64_t> mWrite{0};
    std::atomic<uint64_t> mRead{0};
};

} // namespace Korvane::WrapperLib
