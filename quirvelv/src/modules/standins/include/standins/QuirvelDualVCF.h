// Stand-in for the per-voice dual filter (one clone per voice). It keeps the
// dual filter's 17 parameter ids with the names the real module reports
// through its children ("VCFv37_...", "VCFv49_QuirvelVCF_...",
// "VCFv49_Filter Type", "VCFv49_Upsampling Factor", then its own five), the
// forwarding of its own parameters 12..15 to both filter variants, and its
// channel counts. Its output is silence.
#pragma once

#include <cstdint>
#include <string_view>

#include "adapter/ProcessContext.h"
#include "framework/Module.h"

namespace Korvane::Processor {

class QuirvelDualVCF : public dsp::UnitModule {
public:
    static constexpr std::string_view kModuleName = "QuirvelDualVCF";
    static constexpr std::uint32_t kNumParams = 17;
    static constexpr std::uint32_t kCutoff = 12;
    static constexpr std::uint32_t kResonance = 13;
    static constexpr std::uint32_t kFilterMode = 14;
    static constexpr std::uint32_t kNoiseOn = 15;
    static constexpr std::uint32_t kMode = 16;

    explicit QuirvelDualVCF(std::string_view moduleName = kModuleName);
    ~QuirvelDualVCF() override = default;

    // Ids 12..15 also set their pair in both filter variants.
    bool SetParameterNormalized(std::uint32_t id, float value) override;
    bool SetParameterValue(std::uint32_t id, float value) override;

    void Prepare(float, std::uint32_t) override {}
    void DoReset(bool) override {}
    bool ProcessParams(dsp::ProcessContext&) override { return true; }
    // Writes silence to output 0.
    bool Process(dsp::ProcessContext& context) override;
};

}  // namespace Korvane::Processor
