#pragma once
// A single-producer single-consumer ring of N + 1 entries that holds at most
// N. The write index and the read index live on separate cache lines; each is
// written by one thread only. Entries are copied in before the write index
// advances and copied out before the read index advances. No allocation after
// construction, no lock.
#include <atomic>
#include <cstddef>
#include <memory>

namespace Korvane::WrapperLib {

template <typename T>
class SpscRing
{
public:
    explicit SpscRing(size_t capacity) : mSize(capacity + 1), mOwned(new T[capacity + 1]()), mEntries(mOwned.get()) {}
    // A ring over storage of capacity + 1 entries that the caller owns and
    // keeps alive (several rings can share one allocation).
    SpscRing(T* storage, size_t capacity) : mSize(capacity + 1), mEntries(storage) {}
    SpscRing(const SpscRing&) = delete;
    SpscRing& operator=(const SpscRing&) = delete;

    size_t Capacity() const { return mSize - 1; }

    // Producer side.
    bool Push(const T& value)
    {
        const size_t w = mWrite.load(std::memory_order_relaxed);
        const size_t next = w + 1 == mSize ? 0 : w + 1;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mEntries[w] = value;
        mWrite.store(next, std::memory_order_release);
        return true;
    }
    bool Full() const
    {
        const size_t w = mWrite.load(std::memory_order_relaxed);
        return (w + 1 == mSize ? 0 : w + 1) == mRead.load(std::memory_order_acquire);
    }

    // Consumer side.
    bool Pop(T& out)
    {
        const size_t r = mRead.load(std::memory_order_relaxed);
        if (r == mWrite.load(std::memory_order_acquire))
            return false;
        out = mEntries[r];
        mRead.store(r + 1 == mSize ? 0 : r + 1, std::memory_order_release);
        return true;
    }
    const T* Front() const
    {
        const size_t r = mRead.load(std::memory_order_relaxed);
        return r == mWrite.load(std::memory_order_acquire) ? nullptr : &mEntries[r];
    }
    bool Empty() const { return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire); }
    // Drops everything queued: the read index moves to the write index.
    void Clear() { mRead.store(mWrite.load(std::memory_order_acquire), std::memory_order_release); }
    size_t Count() const
    {
        const size_t w = mWrite.load(std::memory_order_acquire);
        const size_t r = mRead.load(std::memory_order_acquire);
        return w >= r ? w - r : w + mSize - r;
    }

private:
    const size_t mSize;
    alignas(64) std::atomic<size_t> mWrite{0};
    alignas(64) std::atomic<size_t> mRead{0};
    std::unique_ptr<T[]> mOwned;
    T* mEntries;
};

// A float ring for feedback streams: the engine's feedback output written on
// the audio thread, read by the editor's displays.
class CircularBuffer
{
public:
    explicit CircularBuffer(size_t capacity) : mRing(capacity > 0 ? capacity - 1 : 0) {}
    size_t Write(const float* samples, size_t n)
    {
        size_t done = 0;
        while (done < n && mRing.Push(samples[done]))
            ++done;
        return done;
    }
    size_t Read(float* destination, size_t n)
    {
        size_t done = 0;
        while (done < n && mRing.Pop(destination[done]))
            ++done;
        return done;
    }
    size_t Capacity() const { return mRing.Capacity() + 1; }
    // Consumer side: the samples waiting, and all of them thrown away.
    size_t GetAvailable() const { return mRing.Count(); }
    void Discard() { mRing.Clear(); }

private:
    SpscRing<float> mRing;
};

} // namespace Korvane::WrapperLib
