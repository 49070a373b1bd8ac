/*
 * Blocks change hands between the audio and message threads through their state alone: a
 * compare-exchange takes a block before its bytes are used or replaced, and a release store frees
 * it again. A claim that finds no fitting block leaves the size and a count in two atomics. `Grow`
 * collects both and lets `Fill` enlarge and add blocks; the block size itself never shrinks.
 */
#include "wrapperlib/KorvaneProcessor/LargeMessagePool.h"

#include <algorithm>

namespace Korvane::WrapperLib {

uint8_t* LargeMessagePool::Claim(size_t size) noexcept
{
    for (Block& b : mBlocks)
    {
        uint8_t expected = kFree;
        if (!b.state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire))
            continue;
        if (b.capacity >= size)
            return b.bytes.get();
        b.state.store(kFree, std::memory_order_release);
    }
    // Keeps the largest size that was missed; a failed exchange reloads `wanted`, so the loop also
    // ends when a size at least as large is already there.
    size_t wanted = mWantedSize.load(std::memory_order_relaxed);
    while (wanted < size && !mWantedSize.compare_exchange_weak(wanted, size, std::memory_order_relaxed))
    {
    }
    // Counted after the size is recorded: this release pairs with the acquire in `Grow`, so a
    // shortfall seen there comes with its size.
    mShortfalls.fetch_add(1, std::memory_order_release);
    return nullptr;
}

void LargeMessagePool::Release(const uint8_t* data) noexcept
{
    for (Block& b : mBlocks)
        if (data != nullptr && b.bytes.get() == data && b.state.load(std::memory_order_relaxed) == kBusy)
        {
            b.state.store(kFree, std::memory_order_release);
            return;
        }
}

size_t LargeMessagePool::GetBlockCount() const noexcept
{
    return static_cast<size_t>(std::count_if(mBlocks.begin(), mBlocks.end(), [](const Block& b) {
        return b.state.load(std::memory_order_relaxed) != kEmpty;
    }));
}

void LargeMessagePool::Fill(size_t count)
{
    size_t made = 0;
    size_t blocks = GetBlockCount();
    for (Block& b : mBlocks)
    {
        uint8_t s = b.state.load(std::memory_order_relaxed);
        if (s == kFree && b.capacity >= mBlockSize)
            continue;
        // At a block size of 3 MiB, 21 blocks take 63 MiB and a 22nd is not added.
        if (s == kEmpty && (made >= count || (blocks + 1) * mBlockSize > kMaxPoolBytes))
            continue;
        if (s != kFree && s != kEmpty)
            continue;  // busy: enlarged by a later call
        // The audio thread may have claimed a free block since the load above; the exchange then
        // fails and the block keeps its bytes.
        if (!b.state.compare_exchange_strong(s, kChanging, std::memory_order_acquire))
            continue;
        if (s == kEmpty)
        {
            ++made;
            ++blocks;
        }
        b.bytes = std::make_unique<uint8_t[]>(mBlockSize);
        b.capacity = mBlockSize;
        b.state.store(kFree, std::memory_order_release);
    }
}

void LargeMessagePool::Reserve(size_t size)
{
    if (size == 0 && mBlockSize == 0)
        return;
    mBlockSize = std::max(mBlockSize, size);
    const size_t count = GetBlockCount();
    Fill(count < kInitialBlocks ? kInitialBlocks - count : 0);
}

void LargeMessagePool::Grow(size_t maxSize)
{
    const uint32_t shortfalls = mShortfalls.exchange(0, std::memory_order_acquire);
    const size_t wanted = std::min(mWantedSize.exchange(0, std::memory_order_relaxed), maxSize);
    mBlockSize = std::max(mBlockSize, wanted);
    if (mBlockSize == 0)
        return;
    // As many blocks more as messages went without one.
    Fill(shortfalls);
}

} // namespace Korvane::WrapperLib
