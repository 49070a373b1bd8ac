#pragma once
// The process-wide install worker: installers handed over by the update
// manager run one after the other, in the order pushed, and come back
// through a second queue. Both queues are lock-free single-producer
// single-consumer rings of 128 entries; the rings point to installers that
// belong to the update manager's product table.
#include <array>
#include <atomic>
#include <cstddef>
#include <thread>

#include "basictools/Singleton.h"

namespace Korvane::UpdateManager {

class Installer;

// A single-producer single-consumer ring of Capacity - 1 entries. The
// producer publishes an entry by storing the advanced write index with
// release order; the consumer frees a cell the same way with the read index.
template <typename T, std::size_t Capacity>
class SpscRing
{
public:
    bool Push(T value)
    {
        const std::size_t w = mWrite.load(std::memory_order_relaxed);
        const std::size_t next = (w + 1) % Capacity;
        if (next == mRead.load(std::memory_order_acquire))
            return false;
        mCells[w] = value;
        mWrite.store(next, std::memory_order_release);
        return true;
    }
    bool Pop(T& out)
    {
        const std::size_t r = mRead.load(std::memory_order_relaxed);
        if (r == mWrite.load(std::memory_order_acquire))
            return false;
        out = mCells[r];
        mRead.store((r + 1) % Capacity, std::memory_order_release);
        return true;
    }
    // The oldest entry, left in the ring.
    bool Peek(T& out) const
    {
        const std::size_t r = mRead.load(std::memory_order_relaxed);
        if (r == mWrite.load(std::memory_order_acquire))
            return false;
        out = mCells[r];
        return true;
    }
    bool Empty() const { return mRead.load(std::memory_order_acquire) == mWrite.load(std::memory_order_acquire); }
    static constexpr std::size_t MaxEntries() { return Capacity - 1; }

private:
    alignas(64) std::atomic<std::size_t> mWrite{0};
    alignas(64) std::atomic<std::size_t> mRead{0};
    alignas(64) std::array<T, Capacity> mCells{};
};

class InstallThread : public CSingleton<InstallThread>
{
public:
    InstallThread();
    ~InstallThread() override;
    InstallThread(const InstallThread&) = delete;
    InstallThread& operator=(const InstallThread&) = delete;

    // Appends an installer to the requests (update manager's thread only).
    // False for a null installer, and, logged, when 128 wait already.
    bool Push(Installer* installer);
    // Takes the oldest installer handed back by the worker (update manager's
    // thread only); false when none is waiting.
    bool PopFinished(Installer*& installer);
    bool PeekFinished(Installer*& installer) const { return finished.Peek(installer); }
    // Asks the worker to end and waits for it: a run in progress is
    // finished first. A second call returns at once.
    void Stop();

    static constexpr std::size_t kRingCells = 129;

private:
    void Run();
    void RunOne(Installer& installer);

    std::atomic<bool> stopRequested{false};
    SpscRing<Installer*, kRingCells> requests;
    SpscRing<Installer*, kRingCells> finished;
    std::thread worker;
};

} // namespace Korvane::UpdateManager
