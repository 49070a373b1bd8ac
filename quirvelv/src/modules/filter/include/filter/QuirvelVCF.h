// The analog filter of a voice: a two-integrator state-variable filter
// (lowpass, bandpass, highpass) modelled at circuit level. Each sample solves
// the filter node implicitly, sends the resonance path through a diode-like
// nonlinearity (Wright omega), saturates the selected output and removes DC.
//
// Two variants, chosen by "QV49ModeOn":
//  - 37 variant (off): cutoff and resonance come only from the parameters and
//    are smoothed once per block;
//  - 49 variant (on): a smaller capacitor, its own cutoff/resonance curves and
//    a per-sample cutoff modulation (input 1) through a 16-bit converter code,
//    a correction table and an exponential table.
//
// Channels: input 0 audio, input 1 cutoff modulation in normalized cutoff
// units (49 variant only), output 0 filtered audio.
#pragma once

#include <cstdint>
#include <string_view>

#include "adapter/ProcessContext.h"
#include "framework/Module.h"
#include "framework/Smoothers.h"

namespace Korvane::Processor {

class VCFBatch;

class QuirvelVCF : public dsp::UnitModule {
public:
    static constexpr std::string_view kDefaultName = "QuirvelVCF";
    static constexpr std::uint32_t kNumParams = 5;
    static constexpr std::uint32_t kCutoff = 0;       // linear 0..100, read normalized
    static constexpr std::uint32_t kResonance = 1;    // linear 0..100, read normalized
    static constexpr std::uint32_t kFilterMode = 2;   // stepped 0 lowpass, 1 bandpass, 2 highpass
    static constexpr std::uint32_t kNoiseOn = 3;      // on above 0.5
    static constexpr std::uint32_t kQV49ModeOn = 4;   // 49 variant above 0.5

    // Capacitor values of the two variants.
    static constexpr float kCapacitor37 = 4.7e-11f;
    static constexpr float kCapacitor49 = 2.2e-11f;

    // A state magnitude beyond this (or NaN/infinity) means the implicit
    // solve has blown up: the filter state is cleared and the sample muted.
    static constexpr float kStateLimit = 1.0e8f;

    explicit QuirvelVCF(std::string_view moduleName = kDefaultName);
    ~QuirvelVCF() override = default;
    QuirvelVCF(const QuirvelVCF&) = delete;
    QuirvelVCF& operator=(const QuirvelVCF&) = delete;

    // Stores the rate, applies the variant, sets up the DC blocker and the
    // smoothers for the block size and sizes the work buffer. Not real time.
    void Prepare(float sampleRate, std::uint32_t blockSize) override;
    // Clears the filter and DC state; at resonance 0.98 and above the state
    // gets a kick that starts self-oscillation.
    void DoReset(bool hard) override;
    // Applies changed parameters; always true.
    bool ProcessParams(dsp::ProcessContext& context) override;
    // Filters numFrames samples of input 0 into output 0; always true.
    bool Process(dsp::ProcessContext& context) override;

    // --- read-only views of the present state ---
    bool Is49Variant() const noexcept { return variant49; }
    bool IsNoiseOn() const noexcept { return noiseOn; }
    std::int32_t GetFilterMode() const noexcept { return filterMode; }
    float GetCutoffHz() const noexcept { return cutoffHz; }
    float GetCapacitor() const noexcept { return capacitor; }
    float GetLeak() const noexcept { return leak; }
    float GetSampleRate() const noexcept { return fs; }
    // Number of times a blown-up state was detected and cleared.
    std::uint32_t GetRecoveryCount() const noexcept { return recoveries; }

    // Restarts the noise generator from `seed` (0, which would keep it
    // silent, is replaced by a fixed non-zero seed). Filters seeded alike
    // and driven alike give identical output.
    void SeedNoise(std::uint32_t seed) noexcept;

    // With a batch attached, a "37" block with an input and an output is
    // queued there instead of being run (see VCFBatch); null detaches.
    void SetBatch(VCFBatch* b) noexcept { batch = b; }

private:
    friend class VCFBatch;
    void ApplyVariant();
    void ClearState() noexcept;
    float ResonanceFor(float resonance, float hz) const noexcept;
    void RunSamples(const float* x, float* y, std::uint32_t n, const float* perSampleG,
                    const float* perSampleR, float blockG, float blockR) noexcept;
    void Convert49(const float* m, std::uint32_t n, float c, float a) noexcept;

    bool variant49 = false;
    bool noiseOn = true;
    std::uint32_t noiseState = 1;
    float fs = 1.0f;
    float period = 1.0f;
    std::int32_t filterMode = 0;
    float capacitor = kCapacitor37;
    float leak = 0.0f;
    float cutoffHz = 1.0f;
    float gain = 0.0f;
    float reso = 0.0f;
    float outputOffset = 0.0f;
    float diodeBias = 6.81606e-09f;
    // filter state
    float s1 = 0.0f;
    float s2 = 0.0f;
    float cp = 0.0f;
    float nf = 0.0f;
    // DC blocker
    float dcPole = 0.0f;
    float dcGain = 0.0f;
    float dcState = 0.0f;

    dsp::SmootherLPF gainSmoother{0.01};
    dsp::SmootherLPF resoSmoother{0.01};

    // Six arrays of `arrayLength` floats: per-sample r, cutoff (normalized,
    // then Hz), converter code, correction factor, static cutoff, static code.
    dsp::AlignedFloatBuffer work;
    std::uint32_t arrayLength = 0;
    float* rArray = nullptr;
    float* cutoffArray = nullptr;
    float* codeArray = nullptr;
    float* correctionArray = nullptr;
    float* staticCutoffArray = nullptr;
    float* staticCodeArray = nullptr;

    std::uint32_t recoveries = 0;
    VCFBatch* batch = nullptr;
};

}  // namespace Korvane::Processor
