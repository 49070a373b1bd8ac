#pragma once
// A fixed single-producer single-consumer queue without locks: the audio
// thread pushes, the output sender pops. Capacity entries, one slot kept free.
#include <array>
#include <atomic>
#include <cstddef>

namespace Korvane::WrapperLib {

template <typename T, size_t Capacity>
class OutputMidiRing
{
public:
    static constexpr size_t kCapacity = Capacity;

    // Producer side; false when full. Never blocks, never allocates.
    bool Push(const T& item) noexcept
    {
        const size_t w = mWrite.load(std::memory_order_relaxed);
        const size_t next = w + 1 == kSlots ? 0 : w + 1;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mSlots[w] = item;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    // Consumer side; false when empty.
    bool Pop(T& item) noexcept
    {
        const size_t r = mRead.load(std::memory_order_relaxed);
        if (r == mWrite.load(std::memory_order_acquire))
            return false;
        item = mSlots[r];
        mRead.store(r + 1 == kSlots ? 0 : r + 1, std::memory_order_release);
        return true;
    }

    bool Empty() const noexcept
    {
        return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire);
    }

private:
    static constexpr size_t kSlots = Capacity + 1;
    alignas(64) std::atomic<size_t> mWrite{0};
    alignas(64) std::atomic<size_t> mRead{0};
    alignas(64) std::array<T, kSlots> mSlots{};
};

} // namespace Korvane::WrapperLib
