#include "wrapperlib/KorvaneProcessor/MessageOutputQueue.h"

#include <cstdlib>
#include <stdexcept>

namespace Korvane::WrapperLib {

uint8_t* MessageOutputQueue::Reserve(size_t s)
{
    if (s > kMaxArenaMessage)
        return nullptr;
    const size_t w = mWrite.load(std::memory_order_relaxed);
    const size_t r = mRead.load(std::memory_order_acquire);
    if (w < r)
    {
        // The writer has wrapped and is behind the reader.
        if (w > kWrapLimit || w + s >= r)
            return nullptr;
        mWrite.store(w + s, std::memory_order_relaxed);
        return mArena + w;
    }
    if (w <= kWrapLimit)
    {
        mWrite.store(w + s, std::memory_order_relaxed);
        return mArena + w;
    }
    // Wrap to the start, which needs room before the reader.
    if (s >= r)
        return nullptr;
    mWrite.store(s, std::memory_order_relaxed);
    return mArena;
}

void MessageOutputQueue::Release(const Message& m)
{
    if (m.data == nullptr)
        throw std::logic_error("invalid free");
    if (m.place == Place::Heap)
    {
        std::free(m.data);
        return;
    }
    if (m.place != Place::Arena)
        return;
    const size_t offset = static_cast<size_t>(m.data - mArena);
    const size_t r = mRead.load(std::memory_order_relaxed);
    const size_t expected = r <= kWrapLimit ? r : 0;
    if (offset != expected)
    {
        // Behind the reader: released twice; ahead of it: one was skipped.
        throw std::logic_error(offset < expected ? "double free" : "forgot to free");
    }
    mRead.exchange(expected + static_cast<size_t>(m.size), std::memory_order_acq_rel);
}

} // namespace Korvane::WrapperLib
