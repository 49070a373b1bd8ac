#pragma once
// The ring that carries the engine's data messages (waveforms, sample data,
// texts) from the audio thread to the message thread, with the byte arena the
// messages are copied into. The producer (audio thread) reserves arena space
// at its write offset; the consumer (message thread) releases messages in
// queue order and moves the read offset. Neither side allocates or locks.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "wrapperlib/KorvaneProcessor/SpscRing.h"

namespace Korvane::WrapperLib {

class MessageOutputQueue
{
public:
    static constexpr size_t kCapacity = 512;
    static constexpr size_t kArenaSize = 40961;
    static constexpr size_t kMaxArenaMessage = 8192;
    static constexpr size_t kWrapLimit = 32768;

    // Where a message's bytes live.
    enum class Place : uint8_t
    {
        Heap,   // a block of the C heap (freed with free)
        Arena,  // the queue's arena
        Store,  // the slot's preallocated store for large messages
    };

    struct Message
    {
        int32_t id = -1;
        Place place = Place::Heap;
        uint64_t size = 0;
        uint8_t* data = nullptr;
    };

    struct Storage
    {
        Message entries[kCapacity + 1];
        uint8_t arena[kArenaSize];
    };

    // `storage` is owned by the caller and outlives the queue.
    explicit MessageOutputQueue(Storage& storage) : mRing(storage.entries, kCapacity), mArena(storage.arena) {}

    // Producer: arena space for `size` bytes, or null when the arena cannot
    // take them now. A non-null result must be pushed before the next call.
    uint8_t* Reserve(size_t size);
    bool Push(const Message& m) { return mRing.Push(m); }
    bool Full() const { return mRing.Full(); }

    // Consumer.
    bool Pop(Message& m) { return mRing.Pop(m); }
    // Gives an arena message's space back (in queue order) or frees a heap
    // message; a store message is left to its owner. Throws std::logic_error
    // when the order rules are broken.
    void Release(const Message& m);

    size_t GetWriteOffset() const { return mWrite.load(std::memory_order_relaxed); }
    size_t GetReadOffset() const { return mRead.load(std::memory_order_acquire); }
    const uint8_t* GetArena() const { return mArena; }
    // For tests: places both offsets (queue empty).
    void SetOffsetsForTest(size_t write, size_t read)
    {
        mWrite.store(write, std::memory_order_relaxed);
        mRead.store(read, std::memory_order_release);
    }

private:
    SpscRing<Message> mRing;
    uint8_t* mArena;
    std::atomic<size_t> mWrite{0};  // producer only
    std::atomic<size_t> mRead{0};   // consumer only
};

} // namespace Korvane::WrapperLib
