#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Korvane::WrapperLib {

// Homes for the engine's data messages that the message arena cannot take.
// The message thread allocates the blocks; the audio thread only claims a
// free one and the message thread frees it again after delivery, so the
// audio thread never allocates, locks or waits. When the audio thread finds
// no block that fits, it records what it needed and the message thread's
// next `Grow` adds blocks or makes them larger, so a burst that ran short
// once finds room from then on.
class LargeMessagePool
{
public:
    static constexpr size_t kMaxBlocks = 64;
    static constexpr size_t kInitialBlocks = 4;
    // New blocks stop here; enlarging the existing ones does not.
    static constexpr size_t kMaxPoolBytes = 64u * 1024u * 1024u;

    LargeMessagePool() = default;
    LargeMessagePool(const LargeMessagePool&) = delete;
    LargeMessagePool& operator=(const LargeMessagePool&) = delete;

    // Audio thread: a free block of at least `size` bytes, marked busy, or
    // null when none is free now (the shortfall is recorded for `Grow`).
    uint8_t* Claim(size_t size) noexcept;

    // Message thread: gives a claimed block back.
    void Release(const uint8_t* data) noexcept;
    // Message thread: every block holds at least `size` bytes (blocks busy
    // now are enlarged by a later call), and at least `kInitialBlocks` exist.
    void Reserve(size_t size);
    // Message thread: answers the audio thread's shortfalls since the last
    // call and enlarges blocks that were busy at an earlier call; `maxSize`
    // bounds what a block may grow to.
    void Grow(size_t maxSize);

    size_t GetBlockSize() const noexcept { return mBlockSize; }
    size_t GetBlockCount() const noexcept;

private:
    enum State : uint8_t
    {
        kEmpty,     // no bytes yet
        kFree,
        kBusy,      // holds a message the timer has not delivered yet
        kChanging,  // the message thread is (re)allocating it
    };
    struct Block
    {
        std::unique_ptr<uint8_t[]> bytes;
        size_t capacity = 0;
        std::atomic<uint8_t> state{kEmpty};
    };

    void Fill(size_t count);

    std::array<Block, kMaxBlocks> mBlocks;
    size_t mBlockSize = 0;  // message thread
    std::atomic<size_t> mWantedSize{0};
    std::atomic<uint32_t> mShortfalls{0};
};

} // namespace Korvane::WrapperLib
