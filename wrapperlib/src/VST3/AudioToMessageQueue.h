#pragma once
// Parameter changes made on the audio thread (for example the "MidiEvent"
// pulse), carried to the message thread without a toolkit message, a lock or
// an allocation: a preallocated single-producer single-consumer ring. A full
// ring drops the change and counts it.
#include <atomic>
#include <cstdint>

#include "wrapperlib/KorvaneProcessor/SpscRing.h"

namespace Korvane::WrapperLib {

struct AudioThreadChange
{
    int32_t source = 0;
    uint32_t id = 0;
    float value = 0.0f;
};

class AudioToMessageQueue
{
public:
    static constexpr size_t kCapacity = 1024;
    AudioToMessageQueue() : mRing(kCapacity) {}

    bool Push(const AudioThreadChange& change)
    {
        if (mRing.Push(change))
            return true;
        mDropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    bool Pop(AudioThreadChange& out) { return mRing.Pop(out); }
    uint64_t TakeDropped() { return mDropped.exchange(0, std::memory_order_relaxed); }

private:
    SpscRing<AudioThreadChange> mRing;
    std::atomic<uint64_t> mDropped{0};
};

} // namespace Korvane::WrapperLib
