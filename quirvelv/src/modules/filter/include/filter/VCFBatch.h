// Runs the blocks of several voices' filters ("37" variant, cutoff and
// resonance constant over the block) side by side in SIMD lanes, one voice a
// lane. Each lane performs exactly the operations of the one-voice loop, in
// the same order and in single precision, so every voice's output and state
// are bit for bit those of running its filter alone.
//
// A filter with a batch attached hands its block to the batch instead of
// running it (QuirvelVCF::SetBatch); the owner of the batch calls Run once
// every filter of the block has been processed and before any output is
// read. No allocation, no lock: the batch is a fixed array.
#pragma once

#include <cstdint>

namespace Korvane::Processor {

class QuirvelVCF;

class VCFBatch {
public:
    static constexpr int kMaxEntries = 8;

    // Queues one filter's block; false when the batch is full (the caller
    // then runs the block itself).
    bool Add(QuirvelVCF* filter, const float* x, float* y, std::uint32_t n, float g, float r) noexcept;
    // Runs every queued block and empties the batch.
    void Run() noexcept;
    int Pending() const noexcept { return count_; }

private:
    struct Entry {
        QuirvelVCF* filter;
        const float* x;
        float* y;
        std::uint32_t n;
        float g;
        float r;
    };
    void RunLanes(const Entry* entries, int lanes, std::uint32_t n) noexcept;

    Entry entries_[kMaxEntries] = {};
    int count_ = 0;
};

}  // namespace Korvane::Processor
