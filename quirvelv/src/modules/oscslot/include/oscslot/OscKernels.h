// Inner kernels shared by the oscillator-type modules: block render with the
// output gain, the two-frame wavetable read, the sample player's window
// rules, the FM / ring-modulation kernel and the surgeon filter's state clear.
#pragma once

#include <cstdint>

namespace Korvane::fw_dsp {

// Process step of the wave oscillators: render one block into `buffer`, then
// apply the kernel's output gain.
template <int Block, class Kernel>
void ProcessWithOutputGain(Kernel& kernel, float* buffer) noexcept
{
    kernel.Render(buffer, buffer);
    const float g = kernel.outputGain;
    for (int i = 0; i < Block; ++i)
        buffer[i] = buffer[i] * g;
}

// One sample of an installed wavetable (frames of 512 signed 32-bit samples),
// read from two adjacent frames with phase warp and frame crossfade.
struct WavetableFrameReader {
    static constexpr std::uint32_t kFrameSize = 512;

    const std::int32_t* table = nullptr;
    std::uint32_t frameA = 0;
    std::uint32_t frameB = 0;
    float frameFraction = 0.0f;
    float outputScale = 1.0f;
    float warpK = 1.0f;
    float warpLow = 0.0f;
    float warpHigh = 1.0f;

    // Frame offsets and crossfade from a position s (0..1) over `frames` frames.
    void SetFramePosition(float s, std::uint32_t frames) noexcept;
    // Warped phase x (0..1) as the read position 0..1.
    float WarpPhase(float x) const noexcept;
    // Interpolated, crossfaded and scaled value at phase x (0..1).
    float Read(float x) const noexcept;
};

// Playback window of the sample player: start, end (may lie before the start:
// backward playback), loop start and per-head crossfade lengths. Positions
// count 16-bit samples of the installed data.
struct SampleWindow {
    static constexpr std::int32_t kMinWindow = 959;
    static constexpr std::int32_t kMinPreLoop = 96;

    struct PlayHead {
        std::int32_t start = 0;
        std::int32_t end = 0;
        std::int32_t loopStart = 0;
        std::uint16_t crossfade = 0;
    };

    std::uint32_t byteCount = 0;
    std::int32_t start = 0;
    std::int32_t end = 0;
    std::int32_t loopStart = 0;
    float startFraction = 0.0f;
    float lengthFraction = 0.0f;
    float loopFraction = 0.0f;
    bool loopOn = false;
    PlayHead heads[2];
    bool headRunning[2] = {false, false};

    std::int32_t SampleCount() const noexcept { return static_cast<std::int32_t>(byteCount / 2u); }

    void SetStart(float y) noexcept;
    void SetLength(float x) noexcept;
    void SetLoop(float x) noexcept;
    // Crossfade length of a head from its own start, end and loop start.
    static std::uint16_t CrossfadeLength(std::int32_t s, std::int32_t e, std::int32_t p) noexcept;
};

// FM and ring modulation of oscillator 1's signal by two wave periods.
struct FMRMKernel {
    static constexpr int kPeriod = 512;

    const std::int16_t* period[2] = {nullptr, nullptr};
    float phase[2] = {0.0f, 0.0f};      // 0..512
    float increment[2] = {0.0f, 0.0f};  // table steps per sample
    float k1 = 0.0f;                    // derivative gain
    float k2 = 0.0f;                    // direct gain
    float mix = 0.0f;                   // 0 carrier .. 1 saturated ring product
    float outputGain = 1.0f;
    float previousInput = 0.0f;

    // n samples of input x (oscillator 1) into out, operator gains g0, g1.
    void Process(const float* in, float* out, int n, float g0, float g1) noexcept;
    float Tick(float x, float g0, float g1) noexcept;
};

// State of the surgeon filter: nine arrays of ten floats.
struct SurgeonFilterState {
    float state[9][10] = {};
    void Clear() noexcept;
};

}  // namespace Korvane::fw_dsp
