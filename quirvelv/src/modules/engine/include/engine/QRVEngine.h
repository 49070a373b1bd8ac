// The voice engine behind its up-sampling wrapper: the voice engine runs at
// a multiple of the internal rate, by default twice (96 kHz in 32-sample
// blocks for the 48 kHz, 16-sample blocks of its parent).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/UpSampledQRVEngine.h"
#include "resampling/ModuleUpsampler.h"

namespace Korvane::Processor {

class QRVEngine : public dsp::ModuleUpsampler<UpSampledQRVEngine> {
public:
    using Base = dsp::ModuleUpsampler<UpSampledQRVEngine>;
    static constexpr std::uint32_t kFilterTypeId = VoiceIds::Local(ParamIds::kFilterType);
    static constexpr std::uint32_t kUpsamplingFactorId = VoiceIds::Local(ParamIds::kUpsamplingFactor);
    static_assert(kFilterTypeId == UpSampledQRVEngine::kNumParams &&
                      kUpsamplingFactorId + 1 == ParamIds::kUpsamplerLocalCount,
                  "the up-sampler's two parameters follow those of its child");

    // Factor list {2, 4, 6, 8}, rate-adaptive, "Upsampling Factor" at index 0 (factor 2).
    QRVEngine();

    // Replaces the factor list and the adaptive flag; "Upsampling Factor"
    // becomes a stepped index over the list, at 0.
    void SetUpsamplingFactors(const std::vector<std::uint32_t>& factors, std::uint8_t adaptive);

    UpSampledQRVEngine& Voices() noexcept { return GetChildModule(); }
};

}  // namespace Korvane::Processor
