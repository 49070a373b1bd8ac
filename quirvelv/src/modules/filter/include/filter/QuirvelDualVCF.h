// The filter each voice owns: both variants of the analog filter, one of
// which runs per block, chosen by "Mode":
//  - 0: "VCFv37", the 37 variant at the voice rate;
//  - 1: "VCFv49", the 49 variant inside an upsampler that can run it at a
//       multiple of the voice rate (factor list {2, 4, 6, 8}, halved per
//       octave of voice rate above 44.1 kHz); a change of factor or filter
//       type fades the upsampled filter out, rebuilds it on a worker thread
//       and fades it back in.
//
// Parameter ids (17):
//   0..4   "VCFv37":  Cutoff, Resonance, FilterMode, NoiseOn, QV49ModeOn
//   5..9   "VCFv49" child "QuirvelVCF": the same five
//   10     "VCFv49": "Filter Type" (0, 1)
//   11     "VCFv49": "Upsampling Factor" (index 0..3 into the factor list)
//   12..15 own "Cutoff", "Resonance", "FilterMode", "NoiseOn", each forwarded
//          to its pair {0,5}, {1,6}, {2,7}, {3,8}
//   16     own "Mode" (not forwarded)
// Channels: input 0 audio, input 1 per-sample cutoff modulation, output 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "adapter/ProcessContext.h"
#include "filter/QuirvelVCF.h"
#include "framework/ModuleContainer.h"
#include "resampling/ModuleUpsampler.h"

namespace Korvane::Processor {

using QuirvelVCFUpsampler = dsp::ModuleUpsampler<QuirvelVCF>;

class QuirvelDualVCF : public dsp::ModuleContainer<QuirvelVCF, QuirvelVCFUpsampler> {
    using Base = dsp::ModuleContainer<QuirvelVCF, QuirvelVCFUpsampler>;

public:
    static constexpr std::string_view kModuleName = "QuirvelDualVCF";
    static constexpr std::uint32_t kNumOwnParams = 5;
    static constexpr std::uint32_t kNumParams = Base::kNumChildParams + kNumOwnParams;
    static_assert(kNumParams == 17, "the dual filter exposes 17 parameter ids");

    // Ids of the two children's ranges.
    static constexpr std::uint32_t kFirst37 = 0;
    static constexpr std::uint32_t kFirst49 = 5;
    static constexpr std::uint32_t kFilterType = 10;
    static constexpr std::uint32_t kUpsamplingFactor = 11;
    // Own parameters.
    static constexpr std::uint32_t kCutoff = 12;
    static constexpr std::uint32_t kResonance = 13;
    static constexpr std::uint32_t kFilterMode = 14;
    static constexpr std::uint32_t kNoiseOn = 15;
    static constexpr std::uint32_t kMode = 16;

    explicit QuirvelDualVCF(std::string_view moduleName = kModuleName);
    ~QuirvelDualVCF() override = default;

    // Resets "VCFv37" and, unless it is being rebuilt on its worker, the
    // upsampler (a rebuild ends with a hard reset of its own).
    void Reset(bool hard) override;
    // The soft reset of the variant that runs. The other one is not read
    // until it is selected, and a change of "Mode" soft-resets both before
    // the selected one runs: it starts from the same state as after
    // Reset(false).
    void ResetSelected() noexcept;
    void Prepare(float, std::uint32_t) override {}
    void DoReset(bool) override {}
    // Applies "Mode" (soft-resetting both filters when it changed); always true.
    bool ProcessParams(dsp::ProcessContext& context) override;
    // Runs the selected filter; always true. While the upsampled filter is
    // being rebuilt its output is silence.
    bool Process(dsp::ProcessContext& context) override;

    // Selected filter: 0 "VCFv37", otherwise the upsampled "VCFv49".
    std::int32_t GetMode() const noexcept { return mode; }
    QuirvelVCF& GetFilter37() noexcept { return GetChild<0>(); }
    QuirvelVCFUpsampler& GetUpsampler() noexcept { return GetChild<1>(); }
    QuirvelVCF& GetFilter49() noexcept { return GetChild<1>().GetChildModule(); }

private:
    std::int32_t mode = 0;
};

}  // namespace Korvane::Processor
