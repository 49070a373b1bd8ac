// Channel vocoder of 12 to 16 bands: the slot's signal (the carrier) is
// shaped by the band envelopes of a modulator, which is either the same
// signal (self mode) or the effect section's auxiliary input (external mode).
//
// Parameters (raw 16-bit):
//   0 modulator source (slot input / auxiliary)   10 carrier gain, dB
//   1 wet level                                   11 modulator gain, dB
//   2 band count                                  12 filter order
//   3 lowest band edge, Hz                        13 narrowing of the upper bands
//   4 highest band edge, Hz                       14 extra dry level
//   5 band width                                  15..17 macro targets
//   6 formant shift, semitones                    18 preset (macro 3)
//   7 attack, ms    8 release, ms    9 gate level
#pragma once

#include <cmath>
#include <cstdint>

#include "fx/common/FXArenas.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx_types1/Types1Common.h"

namespace Korvane::fw_dsp {

// One band: up to three band-pass biquad sections (b1 = 0, b2 = -b0), each
// run on the carrier and on the modulator with their own states.
struct VocoderBand {
    static constexpr int kMaxSections = 3;
    // The zero defaults keep a section that has not been designed silent.
    struct Section {
        float b0 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
    };
    int sections = 0;
    Section coef[kMaxSections];
    // Carrier and modulator share the coefficients, so both are split at the same frequencies, but
    // they are different signals and need separate filter memory.
    float carrier[kMaxSections][2] = {};
    float modulator[kMaxSections][2] = {};

    // Transposed direct form II through all sections.
    static float Run(const Section* c, float (*state)[2], int count, float x) noexcept
    {
        for (int i = 0; i < count; ++i) {
            const float y = c[i].b0 * x + state[i][0];
            // Reads the second state before the next line replaces it. Both updates still need
            // this section's input, so x takes over y only afterwards.
            state[i][0] = -c[i].a1 * y + state[i][1];
            state[i][1] = -c[i].b0 * x - c[i].a2 * y;
            x = y;
        }
        return x;
    }
    // Leaves the coefficients alone, so the band goes on filtering from silence.
    void ClearStates() noexcept
    {
        for (int i = 0; i < kMaxSections; ++i) {
            carrier[i][0] = carrier[i][1] = 0.0f;
            modulator[i][0] = modulator[i][1] = 0.0f;
        }
    }
};

// Butterworth band-pass of 2 x sections order between fLow and fHigh (Hz) at
// 48 kHz, each section normalised to unit gain at the band centre. Edges are
// limited to 10..20000 Hz and kept apart; a design that does not give finite
// coefficients leaves the band silent.
void DesignVocoderBand(VocoderBand& band, int sections, float fLow, float fHigh) noexcept;

// First-order high-pass: y = a0 x + s; s = -a0 x - b1 y.
struct VocoderHighPass {
    // The pole sits at -b1. A constant input dies away, because the stored -a0 x cancels the next
    // a0 x.
    float a0 = 1.0f;
    float b1 = 0.0f;
    float s = 0.0f;
    float Step(float x) noexcept
    {
        const float y = a0 * x + s;
        s = -a0 * x - b1 * y;
        return y;
    }
};

// ProcessParams turns changed parameters into gains, coefficients and smoother targets, and
// redesigns at most one band per call. Process then renders Block samples: each carrier band is
// multiplied by a modulator envelope, looked up a fractional number of bands away to shift the
// formants. Reset clears the filter memory and snaps the smoothers to the current parameter
// values.
template <int Block, int Rate, int N>
class Vocoder : public FXModule<Block, Rate, N> {
public:
    using Base = FXModule<Block, Rate, N>;

    // The values index the parameter rows, so they must keep the order of VocoderRows. This class
    // does not read 15 to 18; QuirvVocoder turns them into writes to other parameters.
    enum Param : int {
        kSource = 0,
        kWet = 1,
        kBands = 2,
        kLowEdge = 3,
        kHighEdge = 4,
        kBandWidth = 5,
        kShift = 6,
        kAttack = 7,
        kRelease = 8,
        kGate = 9,
        kCarrierGain = 10,
        kModulatorGain = 11,
        kOrder = 12,
        kNarrowing = 13,
        kExtraDry = 14,
        kMacro0 = 15,
        kMacro1 = 16,
        kMacro2 = 17,
        kPreset = 18,
    };
    static constexpr int kMaxBands = 16;

    Vocoder(const MappedParam* parameterRows, quirvel_main::IAllocator& engineArena) : Base(parameterRows)
    {
        // Band n keeps its envelope in slot n + 1; slots 0 and bandCount + 1 are the guards.
        envelope = quirvel_fx::ArenaArray<float>(engineArena, kMaxBands + 2);
        preA.a0 = 0.9385707f;
        preA.b1 = -0.87714142f;
        SetSourceFilter(false);
        preC.a0 = 0.99901921f;
        preC.b1 = -0.99803841f;
    }

    void ProcessParams() override
    {
        bool recompute = false;
        if (this->Changed(kSource)) {
            // The auxiliary signal is one input used for both sides, while the slot's own signal
            // keeps left and right apart.
            const bool aux = this->Choice(kSource, 2, 0) >= 1;
            modIndex[0] = aux ? 2 : 0;
            modIndex[1] = aux ? 2 : 1;
            SetSourceFilter(aux);
        }
        // The factor 0.5 in DbGain turns the later sum of left and right into their average at 0
        // dB.
        if (this->Changed(kCarrierGain))
            carrierGain = DbGain(this->Mapped(kCarrierGain));
        if (this->Changed(kModulatorGain))
            modulatorGain = DbGain(this->Mapped(kModulatorGain));
        if (this->Changed(kWet))
            wetSmoother.SetTarget(this->Mapped(kWet));
        if (this->Changed(kExtraDry))
            extraDrySmoother.SetTarget(this->Mapped(kExtraDry));
        // These smoothers advance once per call, changed or not. Extra dry comes on top of the
        // crossfade: wet 0.75 and extra 0.1 give dry 0.35.
        wet = wetSmoother.Next();
        dry = (1.0f - wet) + extraDrySmoother.Next();
        if (this->Changed(kBands)) {
            // The fraction is dropped, so 15.9 gives 15 bands. The lower limit protects the
            // division by bandCount below.
            int count = static_cast<int>(this->Mapped(kBands));
            bandCount = count < 1 ? 1 : (count > kMaxBands ? kMaxBands : count);
            recompute = true;
        }
        if (this->Changed(kOrder)) {
            // A section adds two orders: 6 gives 3 sections, while 5.9 is cut to 5 and gives 2.
            const int s = static_cast<int>(this->Mapped(kOrder)) / 2;
            sections = s < 1 ? 1 : (s > VocoderBand::kMaxSections ? VocoderBand::kMaxSections : s);
            recompute = true;
        }
        if (this->Changed(kGate)) {
            const float x = this->Mapped(kGate);
            // Splits the gate curve at 0.2, steep below and flatter above. A value of 0 turns the
            // gate off, 0.2 gives 2^-5.81 or about 0.018, and 1 gives 2^0 = 1.
            const float a = x < 0.2f ? x : 0.2f;
            const float b = x - 0.2f > 0.0f ? x - 0.2f : 0.0f;
            gateThreshold = (175.0f * a + 43.75f * b == 0.0f)
                                ? 0.0f
                                : FastExp2(7.2667174f * b + 29.06687f * a - 11.626748f);
        }
        if (this->Changed(kLowEdge))
            lowSmoother.SetTarget(this->Mapped(kLowEdge));
        if (this->Changed(kHighEdge))
            highSmoother.SetTarget(this->Mapped(kHighEdge));
        low = lowSmoother.Next();
        high = highSmoother.Next();
        // While an edge is still gliding, its value differs from the last one and requests another
        // update.
        if (low != lastLow || high != lastHigh) {
            lastLow = low;
            lastHigh = high;
            recompute = true;
        }
        if (this->Changed(kBandWidth)) {
            // 100 becomes 0 (neighbouring bands just touch), 50 becomes -0.5 (half as wide).
            bandWidth = this->Mapped(kBandWidth) * 0.01f - 1.0f;
            recompute = true;
        }
        if (this->Changed(kNarrowing)) {
            narrowing = this->Mapped(kNarrowing);
            recompute = true;
        }
        if (this->Changed(kRelease))
            releaseCoef = EnvelopeCoefficient(this->Mapped(kRelease));
        if (this->Changed(kAttack))
            attackCoef = EnvelopeCoefficient(this->Mapped(kAttack));
        if (recompute) {
            // The guards at both ends of the envelope array read as silence.
            envelope[0] = 0.0f;
            // When the count drops from 16 to 12, this is slot 13, which held the envelope of a
            // band until now.
            envelope[bandCount + 1] = 0.0f;
            logLow = quirvel_fx::FastLog2(low);
            // Width of one band in octaves: 50 to 12800 Hz is 8 octaves, so 16 bands get 0.5 each.
            float s = (quirvel_fx::FastLog2(high) - logLow) / static_cast<float>(bandCount);
            // Catches equal or crossed edges and not-a-number. ShiftInBands divides by this step,
            // so it must stay above zero.
            if (!(s > 1e-4f))
                s = 1e-4f;
            octaveStep = s;
            // A running pass is finished before it is repeated. Starting over at each change would
            // keep the upper bands from being reached while an edge glides.
            if (updateRunning)
                updateRestart = true;
            else {
                updateRunning = true;
                updateBand = 0;
            }
        }
        if (updateRunning)
            UpdateOneBand();
        // The shift is counted in bands, so a new octaveStep moves the target even if the
        // semitones stay the same.
        if (this->Changed(kShift) || recompute)
            shiftSmoother.SetTarget(ShiftInBands());
    }

    void Process(float* const* inputs, float* const* outputs) override
    {
        const float* inL = inputs[0];
        const float* inR = inputs[1];
        const float* mod1 = inputs[modIndex[0]];
        const float* mod2 = inputs[modIndex[1]];
        float* outL = outputs[0];
        float* outR = outputs[1];
        const int count = bandCount;
        const int nSections = sections;
        for (int k = 0; k < Block; ++k) {
            const float x = (inL[k] + inR[k]) * carrierGain;
            // Shapes the carrier but not the modulator: two high-passes cut the low end, then
            // 0.585 of a third, higher one is added, lifting the treble towards 1.585 times.
            const float o = preC.Step(preB.Step(x));
            const float t = preA.Step(o);
            const float v = o + 0.585f * t;
            const float m1 = mod1[k];
            const float m2 = mod2[k];
            const float u = (m1 + m2) * modulatorGain;

            float s = shiftSmoother.Next();
            // The negated test also catches not-a-number, so the cast to int below gets a bounded
            // value.
            if (!(s > -64.0f))
                s = -64.0f;
            if (s > 64.0f)
                s = 64.0f;
            // Rounds down for negative shifts too, keeping f in 0..1. A shift of -1.25 gives j =
            // -2 and f = 0.75, so band 5 mixes 0.75 of band 4's envelope with 0.25 of band 3's,
            // which is position 3.75.
            const float fl = std::floor(s);
            const int j = static_cast<int>(fl);
            const float f = s - fl;

            float sum = 0.0f;
            for (int band = 0; band < count; ++band) {
                VocoderBand& b = bands[band];
                const float vF = VocoderBand::Run(b.coef, b.carrier, nSections, v);
                float uF = VocoderBand::Run(b.coef, b.modulator, nSections, u);
                // The gate acts on single filtered samples, before the envelope, so a closed gate
                // lets the envelope fall at the release rate.
                if (std::fabs(uF) < gateThreshold)
                    uF = 0.0f;
                const float e = envelope[band + 1];
                // The coefficient is the share of the old distance that remains: from 0 towards 1
                // with 0.9, the envelope moves to 0.1. The sample keeps its sign, so negative ones
                // take the release path while e is not below them.
                envelope[band + 1] = uF + (e - uF) * (uF > e ? attackCoef : releaseCoef);
                // Slots above the current band still hold the previous sample's envelope, since
                // bands are updated in rising order.
                const float hi = envelope[ClampIndex(band + j + 2, count)];
                const float lo = envelope[ClampIndex(band + j + 1, count)];
                sum += vF * (f * hi + (1.0f - f) * lo);
            }
            // The dry part is the modulator, so in external mode it is the auxiliary input and not
            // the slot's signal.
            outL[k] = wet * sum + m1 * dry;
            outR[k] = wet * sum + m2 * dry;
        }
    }

    // Coefficients and envelope values stay. updateRunning stays too, so a redesign in progress
    // starts over at band 0 and needs no queued repeat.
    void Reset() override
    {
        for (auto& b : bands)
            b.ClearStates();
        preA.s = preB.s = preC.s = 0.0f;
        updateBand = 0;
        updateRestart = false;
        lowSmoother.Reset(this->Mapped(kLowEdge));
        highSmoother.Reset(this->Mapped(kHighEdge));
        wetSmoother.Reset(this->Mapped(kWet));
        extraDrySmoother.Reset(this->Mapped(kExtraDry));
        shiftSmoother.Reset(ShiftInBands());
        lastLow = lowSmoother.current;
        lastHigh = highSmoother.current;
    }

    // --- state ---
    VocoderBand bands[kMaxBands];
    float* envelope = nullptr;  // bands + 2 guards
    int modIndex[2] = {0, 1};
    int bandCount = 16;
    int sections = 2;
    float low = 30.0f;
    float high = 10000.0f;
    float lastLow = 0.0f;
    float lastHigh = 0.0f;
    float bandWidth = 0.0f;
    float narrowing = 0.0f;
    float gateThreshold = 0.0f;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float carrierGain = 1.0f;
    float modulatorGain = 1.0f;
    float logLow = 0.0f;
    float octaveStep = 1.0f;
    int updateBand = 0;
    bool updateRunning = false;
    // Holds one repeat, however many changes arrive during a pass.
    bool updateRestart = false;
    VocoderHighPass preA;
    VocoderHighPass preB;
    VocoderHighPass preC;
    // Advances per sample in Process, unlike the four below, which advance once per ProcessParams
    // call.
    quirvel_fx::SmootherLPF<float, 48000, 1> shiftSmoother{0.05f};
    quirvel_fx::SmootherLPF<float, 48000, 16> lowSmoother{0.05f};
    quirvel_fx::SmootherLPF<float, 48000, 16> highSmoother{0.05f};
    quirvel_fx::SmootherLPF<float, 48000, 16> wetSmoother{0.05f};
    quirvel_fx::SmootherLPF<float, 48000, 16> extraDrySmoother{0.05f};
    float wet = 0.0f;
    float dry = 1.0f;

protected:
    // Positions beyond the bands land on a silent guard instead of repeating the edge band: with
    // 16 bands, 20 becomes 17.
    static int ClampIndex(int i, int count) noexcept { return i < 0 ? 0 : (i > count + 1 ? count + 1 : i); }

    // 2^(dB / 6.02) x 0.5.
    static float DbGain(float db) noexcept { return FastExp2(db * 0.1660964f) * 0.5f; }

    // Covers 40 dB of a step in t ms.
    static float EnvelopeCoefficient(float ms) noexcept
    {
        // Avoids dividing by zero. For 1 ms the result is about 0.9085 per sample, which leaves
        // 0.01 of a step after 48 samples.
        if (!(ms > 0.01f))
            ms = 0.01f;
        return FastExp2(-0.13841365f / ms);
    }

    float ShiftInBands() const noexcept
    {
        // Shifting up reads envelopes from lower bands, hence the minus: +12 semitones with a step
        // of 0.5 octaves gives -2 bands.
        const float semitones = this->Mapped(kShift);
        return -(semitones / 12.0f) / octaveStep;
    }

    void SetSourceFilter(bool aux) noexcept
    {
        // The auxiliary setting has its pole further from 1 and so cuts more of the carrier's low
        // end. The filter state is kept across the switch.
        if (aux) {
            preB.a0 = 0.99673814f;
            preB.b1 = -0.99347633f;
        } else {
            preB.a0 = 0.99901921f;
            preB.b1 = -0.99803841f;
        }
    }

    // Redesigns one band per call, so a full update spreads over as many
    // blocks as there are bands.
    void UpdateOneBand() noexcept
    {
        const int count = bandCount;
        const int k = updateBand;
        // The count may have dropped since the last call; a position past the end designs nothing
        // and closes the pass below.
        if (k < count) {
            const float u = count > 1 ? static_cast<float>(k) / static_cast<float>(count - 1) : 0.0f;
            // Narrowing grows with the square of the band position, from nothing at the lowest
            // band to the full amount at the highest, and stops at 90 percent.
            float q = -u * u * narrowing;
            if (q < -0.9f)
                q = -0.9f;
            // Up to 100 percent width the stronger narrowing wins and the two are not added: -0.2
            // and -0.6 give -0.6.
            const float w = bandWidth <= 0.0f ? (bandWidth < q ? bandWidth : q) : bandWidth + q;
            const float h = octaveStep * w * 0.5f;
            // The band is widened or narrowed evenly in octaves around its centre. With w = -0.5
            // it covers the middle half of its step.
            const float base = static_cast<float>(k) * octaveStep + logLow;
            float fLow = FastExp2(base - h);
            float fHigh = FastExp2(base + octaveStep + h);
            if (fLow < 10.0f)
                fLow = 10.0f;
            if (fHigh > 20000.0f)
                fHigh = 20000.0f;
            DesignVocoderBand(bands[k], sections, fLow, fHigh);
        }
        updateBand = k + 1;
        if (updateBand >= count) {
            updateBand = 0;
            // With a repeat queued, updateRunning stays set and the next call begins again at band
            // 0.
            if (updateRestart)
                updateRestart = false;
            else
                updateRunning = false;
        }
    }
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

// Translates the preset and three macros into core parameters, then lets the core process them in
// the same call.
template <int Block, int Rate>
class QuirvVocoder : public QuirvFX<fw_dsp::Vocoder<Block, Rate, 19>> {
public:
    using Core = fw_dsp::Vocoder<Block, Rate, 19>;
    using Fx = QuirvFX<Core>;

    explicit QuirvVocoder(IAllocator& engineArena) : Fx(VocoderRows(), engineArena) {}

    // Stores the mode without touching parameters. The source and the other mode-dependent
    // settings are written when a preset is applied, so set the mode first.
    void SetMode(bool self) override { selfMode = self; }

    void ProcessParams() override;

    // True: the slot's own signal is the modulator; false: the auxiliary input.
    bool selfMode = true;
    // Preset 3 routes macro 1 to the gate (and, in external mode, macro 0 to
    // the attack as well as the release).
    bool gateRouting = false;

protected:
    void Set(int index, float plain) noexcept
    {
        // The core sees a write through the changed flag, so value and flag must be set together.
        this->values[index] = PlainToRaw(this->rows[index], plain);
        this->changed[index] = 1;
    }
    void SetRaw(int index, std::uint16_t value) noexcept
    {
        this->values[index] = value;
        this->changed[index] = 1;
    }
    void ApplyPreset(int preset) noexcept;
};

// The preset indexes four-entry tables and must be 0 to 3. Parameters that a macro drives in the
// chosen mode are left for ProcessParams to fill in.
template <int Block, int Rate>
void QuirvVocoder<Block, Rate>::ApplyPreset(int preset) noexcept
{
    using C = Core;
    const bool self = selfMode;
    // Macro 2 drives wet in self mode and extra dry in external mode; the one it does not drive is
    // fixed here.
    if (self)
        Set(C::kExtraDry, 0.0f);
    else
        SetRaw(C::kWet, fw_dsp::kFxFullScale);

    // Common settings.
    struct Common {
        float bands, order, narrowing;
    };
    static constexpr Common kCommon[4] = {{12, 6, 0}, {16, 4, 1}, {12, 6, 0.6f}, {12, 6, 0.6f}};
    // Macro 1 drives the shift in presets 0 to 2 and the gate in preset 3, so the other one gets a
    // fixed value.
    if (preset < 3) {
        Set(C::kGate, 0.0f);
        Set(C::kAttack, 8.0f);
    } else {
        Set(C::kShift, 0.0f);
    }
    Set(C::kBands, kCommon[preset].bands);
    Set(C::kOrder, kCommon[preset].order);
    Set(C::kNarrowing, kCommon[preset].narrowing);

    if (self) {
        // release ms, band width, modulator dB
        static constexpr float kSelf[4][3] = {{200, 65, 19.5f}, {3000, 80, 19.5f}, {200, 40, 22.5f}, {200, 50, 19.5f}};
        Set(C::kSource, 0.0f);
        if (preset == 3)
            Set(C::kAttack, 2.22f);
        Set(C::kRelease, kSelf[preset][0]);
        Set(C::kBandWidth, kSelf[preset][1]);
        Set(C::kModulatorGain, kSelf[preset][2]);
    } else {
        // high edge Hz, band width, modulator dB
        static constexpr float kExt[4][3] = {{20000, 75, 16}, {17000, 100, 17.5f}, {20000, 40, 18}, {20000, 50, 16}};
        Set(C::kSource, 1.0f);
        // Fixed edges, because macro 0 drives the release in this mode instead of the edges.
        Set(C::kLowEdge, 50.0f);
        Set(C::kHighEdge, kExt[preset][0]);
        Set(C::kBandWidth, kExt[preset][1]);
        Set(C::kModulatorGain, kExt[preset][2]);
    }
    gateRouting = preset == 3;
}

template <int Block, int Rate>
void QuirvVocoder<Block, Rate>::ProcessParams()
{
    using C = Core;
    bool macro0 = this->Changed(C::kMacro0);
    if (this->Changed(C::kPreset)) {
        // The top two bits select the preset: 40000 >> 14 is 2.
        const int preset = static_cast<int>(this->values[C::kPreset] >> 14);
        ApplyPreset(preset > 3 ? 3 : preset);
        // Comes after the preset's writes so that the smoothers snap to them. The macro values
        // written below are then approached smoothly.
        C::Reset();
        // Reapplies the current macro positions, since the preset may have changed which
        // parameters they drive.
        this->changed[C::kMacro0] = this->changed[C::kMacro1] = this->changed[C::kMacro2] = 1;
        macro0 = true;
    }
    if (macro0) {
        const std::uint16_t v = this->values[C::kMacro0];
        if (selfMode) {
            SetRaw(C::kLowEdge, v);
            // Raising the macro moves both edges inwards. Raw values above full scale would wrap
            // in the subtraction, so they give 0.
            SetRaw(C::kHighEdge, v > fw_dsp::kFxFullScale ? 0 : static_cast<std::uint16_t>(fw_dsp::kFxFullScale - v));
        } else {
            SetRaw(C::kRelease, v);
            if (gateRouting)
                SetRaw(C::kAttack, v);
        }
    }
    if (this->Changed(C::kMacro1))
        SetRaw(gateRouting ? C::kGate : C::kShift, this->values[C::kMacro1]);
    if (this->Changed(C::kMacro2))
        SetRaw(selfMode ? C::kWet : C::kExtraDry, this->values[C::kMacro2]);
    // Must follow the macro writes, so the core picks them up in this call, and precede the
    // clearing of the flags.
    C::ProcessParams();
    this->ClearChanged();
}

// The second numbers are the indices of kMacro0 to kPreset and must follow that enum.
template <int Block, int Rate>
using VocoderFX =
    MacroQuirvFXModule<Block, QuirvVocoder<Block, Rate>, fw_dsp::MacroParam<0, 15>, fw_dsp::MacroParam<1, 16>,
                       fw_dsp::MacroParam<2, 17>, fw_dsp::MacroParam<3, 18>>;

}  // namespace Korvane::quirvel_fx
