// Digital peak programme meter over N channels (N = 1 or 2): the reading
// follows any new peak at once and falls back by 20 dB in 1.7 seconds.
// After every block each channel's reading is published as the normalized
// value of one parameter ("Level" for one channel, "Level1"/"Level2" for
// two), clipped to [0, 1]; the internal reading is not clipped.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "framework/Module.h"

namespace Korvane::dsp {

template <std::uint32_t N>
class DigitalPPMN : public UnitModule {
public:
    static_assert(N == 1 || N == 2, "one or two channels");
    static constexpr std::uint32_t kNumParams = N;
    // ln(10) / 1.7 in single precision: 20 dB of fall in 1.7 seconds.
    static constexpr float kFallRate = 1.3544618f;

    explicit DigitalPPMN(std::string_view moduleName = {});

    // c = 1.3544618 / rate and k = e^-c, in single precision.
    void Prepare(float sampleRate, std::uint32_t blockSize) override;
    // Every reading becomes 0.
    void DoReset(bool hard) override;
    bool ProcessParams(ProcessContext& context) override { return true; }
    // Reads inputs 0..N-1 for numFrames samples and publishes the readings.
    bool Process(ProcessContext& context) override;

    // Meters one block of channel pointers directly.
    void ProcessChannels(const float* const* channels, std::uint32_t numFrames);

    float GetReading(std::uint32_t channel) const noexcept { return readings[channel]; }

    float coefC = 0.0f;
    float coefK = 0.0f;
    std::array<float, N> readings{};
};

extern template class DigitalPPMN<1>;
extern template class DigitalPPMN<2>;

}  // namespace Korvane::dsp
