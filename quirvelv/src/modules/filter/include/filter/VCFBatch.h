// Runs the blocks of several voices' filters ("37" variant, cutoff and
// resonance constant over the block) side by side in SIMD lanes, one voice a
// lane. Each lane performs exactly the operations of the one-voice loop, in
// the same order and in single precision, so every voice's output and state
// are bit for bit those of running its filter alone.
//
// Up to eight filters share one pass: eight AVX2 lanes where the processor
// has them (chosen at run time), else four SSE2 lanes; SetWidth(4) keeps a
// batch on the SSE2 lanes.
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

    // Lanes a pass may use: 8 only where the processor runs AVX2.
    static int BestWidth() noexcept;
    // 4 or 8 (8 falls back to 4 without AVX2); the batch starts at BestWidth.
    void SetWidth(int lanes) noexcept;
    int Width() const noexcept { return width_; }

    // One pass's lanes: every filter's settings and state gathered side by
    // side. Lanes from `used` on are spare: lane 0's settings from a cleared
    // state, their results dropped.
    struct Lanes {
        static constexpr int kMax = 8;
        alignas(32) float g[kMax];
        alignas(32) float r[kMax];
        alignas(32) float k[kMax];
        alignas(32) float s1[kMax];
        alignas(32) float s2[kMax];
        alignas(32) float cp[kMax];
        alignas(32) float nf[kMax];
        alignas(32) float dcState[kMax];
        alignas(32) float dcGain[kMax];
        alignas(32) float dcPole[kMax];
        alignas(32) float offset[kMax];
        alignas(32) float bias[kMax];
        alignas(32) std::uint32_t noise[kMax];
        alignas(32) std::uint32_t noiseOn[kMax];
        alignas(32) std::uint32_t mode0[kMax];
        alignas(32) std::uint32_t mode1[kMax];
        alignas(32) std::uint32_t mode2[kMax];
        const float* x[kMax];
        float* y[kMax];
        std::uint32_t recovered[kMax];
        int used;
    };

private:
    struct Entry {
        QuirvelVCF* filter;
        const float* x;
        float* y;
        std::uint32_t n;
        float g;
        float r;
    };
    void RunLanes(const Entry* entries, int lanes, int width, std::uint32_t n) noexcept;

    Entry entries_[kMaxEntries] = {};
    int count_ = 0;
    int width_ = BestWidth();
};

}  // namespace Korvane::Processor
