#pragma once
// Integer-factor rate converter of one audio channel: interpolates a block
// up by L (for a child's input) and decimates a block down by L (for a
// child's output). Both directions share the coefficients and keep their own
// state. Two families:
//   0: IIR cascade of second-order sections, run at the high rate;
//   1: linear-phase FIR, polyphase upward, decimating filter downward.
// Built off the processing thread; Interpolate/Decimate never allocate.

#include <cstdint>
#include <vector>

#include <boost/align/aligned_allocator.hpp>

namespace Korvane::dsp {

class RateConverter
{
public:
    enum Family : uint32_t
    {
        kIIR = 0,
        kFIR = 1,
    };

    // Factors above this are limited to it.
    static constexpr uint32_t kMaxFactor = 32;

    // factor >= 2 (at most kMaxFactor); maxBlock: the largest block (in low-rate samples) a single
    // call handles without splitting. Larger calls are split internally.
    RateConverter(uint32_t factor, uint32_t family, uint32_t maxBlock);

    // n low-rate samples x -> n * L high-rate samples y.
    void Interpolate(const float* x, float* y, uint32_t n) noexcept;
    // n * L high-rate samples u -> n low-rate samples z.
    void Decimate(const float* u, float* z, uint32_t n) noexcept;
    // Every filter state and history back to zero.
    void ClearState() noexcept;

    // Decimate of `count` channels, channel c by converters[c] from u[c]
    // into z[c]: the same output and states as calling Decimate on each.
    // IIR channels of one design run side by side in SIMD lanes, each lane
    // with the one-channel arithmetic in the same order: up to `maxLanes`
    // at a time (8 needs AVX2 and otherwise means 4).
    static void DecimateChannels(RateConverter* const* converters, const float* const* u, float* const* z,
                                 uint32_t count, uint32_t n, uint32_t maxLanes = LaneWidth()) noexcept;
    // Lanes a pass may use: 8 where the processor runs AVX2, else 4.
    static uint32_t LaneWidth() noexcept;

    // Whether the IIR cascade of a direction rests: every state +0, left so
    // by a silent block, so that each further silent block gives the output
    // that block gave and leaves the states as they are.
    bool DownResting() const noexcept { return downResting; }
    bool UpResting() const noexcept { return upResting; }

    // With shortcuts off every block runs the whole filter, silent or not
    // (for checking that the silent shortcuts change no output). On by default.
    void SetShortcuts(bool on) noexcept { shortcuts = on; }

    uint32_t GetFactor() const noexcept { return factor; }
    uint32_t GetFamily() const noexcept { return family; }
    uint32_t GetLatency() const noexcept { return latency; }

private:
    using AlignedVector = std::vector<float, boost::alignment::aligned_allocator<float, 16>>;

    struct Section
    {
        float b, a1, a2;
    };
    struct State
    {
        float s1, s2;
    };

    // One sample through the IIR sections with the given state.
    float Cascade(std::vector<State>& state, float v) noexcept;
    // IIR decimation of up to eight channels of one design side by side
    // (more than four on AVX2 lanes; with `avx2`, up to four of eight
    // sections each with their sections in AVX2 lanes).
    static void DecimateLanes(RateConverter* const* converters, const float* const* u, float* const* z, uint32_t lanes,
                              uint32_t n, bool avx2) noexcept;
    bool IsSilentChunk(const float* u, uint32_t n) const noexcept;
    // A silent block into a resting cascade: its output written without
    // running the cascade. False (nothing written) for any other block.
    bool DecimateResting(const float* u, float* z, uint32_t n) noexcept;
    bool InterpolateResting(const float* x, float* y, uint32_t n) noexcept;
    // Same factor, family and IIR coefficients.
    bool SameDesign(const RateConverter& other) const noexcept;
    void InterpolateChunk(const float* x, float* y, uint32_t n) noexcept;
    void DecimateChunk(const float* u, float* z, uint32_t n) noexcept;

    uint32_t factor;
    uint32_t family;
    uint32_t latency = 0;
    uint32_t maxBlock;
    bool shortcuts = true;

    // IIR
    float gain = 0.0f;
    float upScale = 0.0f;
    std::vector<Section> sections;
    std::vector<State> upState;
    std::vector<State> downState;
    // Set only while the states of that direction are all +0 after a silent
    // block gave `...RestingOutput` for each of its samples; cleared by any
    // other change of those states.
    bool upResting = false;
    bool downResting = false;
    float upRestingOutput = 0.0f;
    float downRestingOutput = 0.0f;

    // FIR
    uint32_t taps = 0;          // N
    uint32_t phaseLength = 0;   // Q taps per phase, rounded up to a multiple of 4
    AlignedVector phases;       // L phases of phaseLength taps, each reversed in time
    float upGain = 0.0f;        // L
    AlignedVector upHistory;    // phaseLength - 1 past inputs, then the block
    uint32_t kernelLength = 0;  // C: N rounded up to a multiple of 4
    AlignedVector reversed;     // r[m] = h[C - 1 - m]
    AlignedVector downHistory;  // C - 1 past inputs, then the block
};

} // namespace Korvane::dsp
