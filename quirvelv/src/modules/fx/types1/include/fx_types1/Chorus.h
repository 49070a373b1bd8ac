// Modulated-delay effects: the chorus (up to two voices) and the flanger (one
// voice), both built on the same core.
//
// Core parameters (raw 16-bit, rows in Types1Rows):
//   0 LFO rate (free) or division (synced)   8 high-cut frequency, Hz
//   1 modulation depth, ms                   9 low-cut frequency, Hz
//   2 dry/wet mix                            10 high cut on
//   3 centre delay, ms                       11 low cut on
//   4 feedback                               12 LFO sync on
//   5 voices                                 13 tempo (copied to the LFO)
//   6 LFO waveform (sine/triangle)           14.. chorus: type; flanger: depth
//   7 feedback polarity                            source, delay offset, type
//
// Each voice reads its delay line through an all-pass interpolator at
// delay + depth x LFO (+ 5 ms per extra voice), optionally high- and
// low-cuts the tap, feeds it back into the line and mixes it with the input
// (equal-power dry/wet).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fx/common/EffectLfo.h"
#include "fx/common/FXArenas.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx/common/ZeroBlock.h"
#include "fx_types1/Types1Common.h"

namespace Korvane::fw_dsp {

// One voice's delay line for one channel, with the all-pass interpolator's
// state. The buffer lives in an arena.
struct ModDelayLine : ArenaDelayLine {
    float allpass = 0.0f;

    void Clear() noexcept
    {
        filled = 0;
        write = 0;
        allpass = 0.0f;
    }
};

// One-pole filter state and coefficients: y = x*a0 + s; s = x*a1 - y*b1.
struct OnePole {
    float a0 = 1.0f;
    float a1 = 0.0f;
    float b1 = 0.0f;
};

template <int Block, int Rate, int N, int Voices, int MaxDelayMs, int MaxDepthMs>
class Chorus : public FXModule<Block, Rate, N> {
public:
    using Base = FXModule<Block, Rate, N>;
    using Lfo = quirvel_fx::EffectLfo;

    enum Param : int {
        kRate = 0,
        kDepth = 1,
        kMix = 2,
        kDelay = 3,
        kFeedback = 4,
        kVoices = 5,
        kWaveform = 6,
        kPolarity = 7,
        kHighCut = 8,
        kLowCut = 9,
        kHighCutOn = 10,
        kLowCutOn = 11,
        kSync = 12,
        kTempo = 13,
    };

    static_assert(Voices >= 1 && Voices <= 3, "one to three voices");
    // Voice slots of the core; slots beyond Voices get one-sample lines.
    static constexpr int kVoiceSlots = 3;
    static constexpr int kVoiceSpacing = Rate / 200;  // 5 ms between voices
    static constexpr std::uint32_t kLineSamples =
        static_cast<std::uint32_t>((MaxDelayMs + MaxDepthMs) * (Rate / 1000) + 5);
    static constexpr float kMsToSamples = 48.000004f;
    static constexpr float kPiOverRate = 6.544985e-5f;  // pi / 48000

    Chorus(const MappedParam* parameterRows, const MappedParam* lfoRows, quirvel_main::IAllocator& arena)
        : Base(parameterRows), lfos(MakeLfos(lfoRows, std::make_index_sequence<Voices>{}))
    {
        for (int v = 0; v < kVoiceSlots; ++v) {
            const std::uint32_t size = v < Voices ? kLineSamples + static_cast<std::uint32_t>(v * kVoiceSpacing) : 1u;
            for (int c = 0; c < 2; ++c) {
                lines[v][c].size = size;
                lines[v][c].buffer = quirvel_fx::ArenaArray<float>(arena, size);
            }
        }
    }

    // Loads the LFOs' defaults and the core's fixed LFO settings.
    void Init() override
    {
        for (int v = 0; v < Voices; ++v) {
            Lfo& lfo = lfos[static_cast<std::size_t>(v)];
            lfo.LoadDefaultsAllChanged();
            lfo.Init();
            extraDelay[v] = static_cast<float>(v * kVoiceSpacing);
            // Right output a quarter cycle ahead of the left.
            lfo.values[Lfo::kRightOffset] = 16383;
            lfo.changed[Lfo::kRightOffset] = 1;
        }
    }

    void ProcessParams() override
    {
        const auto& val = this->values;
        const bool depthChanged = this->Changed(kDepth);
        const bool delayChanged = this->Changed(kDelay);

        if (this->Changed(kVoices)) {
            int n = static_cast<int>((static_cast<std::uint32_t>(val[kVoices]) * 3u + 1u) >> 16) + 1;
            if (n < 1)
                n = 1;
            if (n > Voices)
                n = Voices;
            if (n != voices)
                silentRun = 0;  // lines of other voices were not watched
            voices = n;
            invVoices = 1.0f / static_cast<float>(n);
            sqrtInvVoices = std::sqrt(invVoices);
            for (int v = 0; v < n; ++v) {
                Lfo& lfo = lfos[static_cast<std::size_t>(v)];
                lfo.Reset();
                lfo.values[Lfo::kPhaseOffset] =
                    static_cast<std::uint16_t>(static_cast<float>(v) / static_cast<float>(n) * 65532.0f);
                lfo.changed[Lfo::kPhaseOffset] = 1;
            }
        }
        if (this->Changed(kSync)) {
            ForEachLfo([&](Lfo& lfo) { SetLfo(lfo, Lfo::kSyncOn, val[kSync]); });
            synced = val[kSync] > 32766;
            this->changed[kRate] = 1;
        }
        if (this->Changed(kTempo))
            ForEachLfo([&](Lfo& lfo) { SetLfo(lfo, Lfo::kTempo, val[kTempo]); });
        if (this->Changed(kRate)) {
            const int target = synced ? Lfo::kSyncDivision : Lfo::kFreeRate;
            ForEachLfo([&](Lfo& lfo) { SetLfo(lfo, target, val[kRate]); });
        }
        if (depthChanged)
            requestedDepth = this->Mapped(kDepth) * kMsToSamples;
        if (this->Changed(kMix)) {
            const float theta = static_cast<float>(val[kMix]) * 2.3969913e-5f;
            dryRamp.SetTarget(std::cos(theta));
            wetRamp.SetTarget(std::sin(theta));
        }
        if (delayChanged)
            requestedDelay = this->Mapped(kDelay) * kMsToSamples;
        if (this->Changed(kFeedback))
            feedbackSmoother.SetTarget(this->Mapped(kFeedback));
        if (this->Changed(kWaveform)) {
            const bool triangle = ((static_cast<std::uint32_t>(val[kWaveform]) * 2u) >> 16) == 1u;
            ForEachLfo([&](Lfo& lfo) { SetLfo(lfo, Lfo::kWave, triangle ? 8192 : 0); });
        }
        if (this->Changed(kPolarity))
            feedbackSign = val[kPolarity] < 32766 ? 1.0f : -1.0f;
        if (this->Changed(kHighCutOn)) {
            highCutOn = this->SwitchOn(kHighCutOn);
            this->changed[kHighCut] = 1;
        }
        if (this->Changed(kLowCutOn)) {
            lowCutOn = this->SwitchOn(kLowCutOn);
            this->changed[kLowCut] = 1;
        }
        if (this->Changed(kHighCut) && highCutOn) {
            const float c = std::tan(this->Mapped(kHighCut) * kPiOverRate);
            const float d = 1.0f / (1.0f + c);
            highCut.a0 = c * d;
            highCut.a1 = c * d;
            highCut.b1 = (c - 1.0f) * d;
        }
        if (this->Changed(kLowCut) && lowCutOn) {
            const float w = this->Mapped(kLowCut) * kPiOverRate;
            const float c = 1.0f / (1.0f + w);
            lowCut.a0 = c;
            lowCut.a1 = -c;
            lowCut.b1 = (w - 1.0f) * c;
        }
        if (delayChanged || depthChanged) {
            LimitDelayAndDepth();
            delaySmoother.SetTarget(delaySamples);
            depthSmoother.SetTarget(depthSamples);
        }
        ForEachLfo([](Lfo& lfo) { lfo.ProcessParams(); });
    }

    void Process(float* const* inputs, float* const* outputs) override
    {
        const int n = voices;
        for (int v = 0; v < n; ++v) {
            float out[2];
            lfos[static_cast<std::size_t>(v)].Tick(out[0], out[1]);
            for (int c = 0; c < 2; ++c)
                rampIncrement[v][c] = (out[c] - rampValue[v][c]) * (1.0f / static_cast<float>(Block));
        }
        const float* inL = inputs[0];
        const float* inR = inputs[1];
        float* outL = outputs[0];
        float* outR = outputs[1];
        const bool silentInput = quirvel_fx::AllEqualZero(inL, Block) && quirvel_fx::AllEqualZero(inR, Block);
        if (skipSilence && silentInput && SilentFor(silentRun)) {
            ProcessSilent(inL, inR, outL, outR);
            return;
        }
#if defined(__SSE2__)
        if constexpr (Voices <= 2) {
            if (laned && n == 1)
                ProcessLanes<2>(inL, inR, outL, outR);
            else if (laned && n == 2)
                ProcessLanes<4>(inL, inR, outL, outR);
            else
                ProcessScalar(inL, inR, outL, outR);
        } else {
            ProcessScalar(inL, inR, outL, outR);
        }
#else
        ProcessScalar(inL, inR, outL, outR);
#endif

        // Count the samples over which only zeros went into the lines of the
        // voices in use (each takes one value a sample): once that reaches
        // the longest line, every cell they can read holds zero.
        bool silentBlock = silentInput;
        for (int v = 0; silentBlock && v < n; ++v) {
            for (int c = 0; silentBlock && c < 2; ++c) {
                const ModDelayLine& line = lines[v][c];
                silentBlock = line.allpass == 0.0f && highCutState[v][c] == 0.0f && lowCutState[v][c] == 0.0f;
                for (std::uint32_t back = 1; silentBlock && back <= static_cast<std::uint32_t>(Block); ++back)
                    silentBlock = line.Read(back) == 0.0f;
            }
        }
        if (!silentBlock)
            silentRun = 0;
        else if (silentRun < kSilentProven)
            silentRun += static_cast<std::uint32_t>(Block);
    }

    void Reset() override
    {
        silentRun = kSilentProven;  // cleared lines read zero
        for (auto& voice : lines)
            for (auto& line : voice)
                line.Clear();
        for (int v = 0; v < kVoiceSlots; ++v) {
            for (int c = 0; c < 2; ++c) {
                highCutState[v][c] = 0.0f;
                lowCutState[v][c] = 0.0f;
                rampValue[v][c] = 0.0f;
                rampIncrement[v][c] = 0.0f;
            }
        }
        ForEachLfo([](Lfo& lfo) { lfo.Reset(); });
        LimitDelayAndDepth();
        delaySmoother.SetTarget(delaySamples);
        depthSmoother.SetTarget(depthSamples);
        delaySmoother.Reset(delaySmoother.target);
        depthSmoother.Reset(depthSmoother.target);
        feedbackSmoother.Reset(feedbackSmoother.target);
        dryRamp.ResetTo(dryRamp.target);
        wetRamp.ResetTo(wetRamp.target);
    }

    // Silent lines: every cell the voices in use can read and every filter
    // state is zero, so a block of silent input gives the output of the full
    // loop without running it (only the LFOs, ramps, smoothers and write
    // positions move). Cleared for tests that compare against the full loop.
    bool skipSilence = true;
    // The voices' channels side by side in SIMD lanes, where there are
    // lanes for them. Cleared for tests that compare against the loop voice
    // by voice.
    bool laned = true;
    // Samples since which only zeros have been stored in the lines in use
    // (fresh lines read zero: proven from the start).
    static constexpr std::uint32_t kSilentProven = 1u << 30;
    std::uint32_t silentRun = kSilentProven;

    // --- state ---
    std::array<Lfo, Voices> lfos;
    int voices = 1;
    float invVoices = 1.0f;
    float sqrtInvVoices = 1.0f;
    float extraDelay[kVoiceSlots] = {};
    ModDelayLine lines[kVoiceSlots][2];
    float highCutState[kVoiceSlots][2] = {};
    float lowCutState[kVoiceSlots][2] = {};
    float rampValue[kVoiceSlots][2] = {};
    float rampIncrement[kVoiceSlots][2] = {};
    quirvel_fx::SmootherLPF<float, 48000, 1> delaySmoother{0.2f};
    quirvel_fx::SmootherLPF<float, 48000, 1> depthSmoother{0.2f};
    quirvel_fx::SmootherLPF<float, 48000, 1> feedbackSmoother{0.01f};
    quirvel_fx::InterpSmoother16 dryRamp;
    quirvel_fx::InterpSmoother16 wetRamp;
    float feedbackSign = 1.0f;
    bool highCutOn = false;
    bool lowCutOn = false;
    OnePole highCut;
    OnePole lowCut;
    bool synced = false;
    float requestedDelay = 0.0f;  // samples, as set
    float requestedDepth = 0.0f;
    float delaySamples = 2.0f;    // samples, after the limits
    float depthSamples = 0.0f;

    // Whether `run` samples of zeros cover every line of the voices in use.
    bool SilentFor(std::uint32_t run) const noexcept
    {
        for (int v = 0; v < voices; ++v)
            for (int c = 0; c < 2; ++c)
                if (run < lines[v][c].size)
                    return false;
        return true;
    }

protected:
    // The loop voice by voice and channel by channel.
    void ProcessScalar(const float* inL, const float* inR, float* outL, float* outR) noexcept
    {
        const int n = voices;
        for (int k = 0; k < Block; ++k) {
            const float delay = delaySmoother.Next();
            float depth = depthSmoother.Next();
            const float feedback = feedbackSmoother.Next() * feedbackSign;
            const float dry = dryRamp.Next();
            const float wet = wetRamp.Next();
            if (depth >= delay)
                depth = delay - 1.0f;
            const float in[2] = {inL[k], inR[k]};
            float out[2] = {0.0f, 0.0f};
            for (int v = 0; v < n; ++v) {
                for (int c = 0; c < 2; ++c) {
                    ModDelayLine& line = lines[v][c];
                    rampValue[v][c] += rampIncrement[v][c];
                    float p = depth * rampValue[v][c] + delay + extraDelay[v];
                    // The read must stay inside the line whatever the smoothers do.
                    const float maxPos = static_cast<float>(line.size) - 2.0f;
                    if (!(p >= 1.0f))
                        p = 1.0f;
                    if (p > maxPos)
                        p = maxPos;
                    const auto i = static_cast<std::uint32_t>(p);
                    const float f = p - static_cast<float>(i);
                    const float x0 = line.Read(i);
                    const float x1 = line.Read(i + 1);
                    const float g = (1.0f - f) / (1.0f + f);
                    float y = g * x0 + x1 - g * line.allpass;
                    line.allpass = y;
                    if (highCutOn) {
                        float& s = highCutState[v][c];
                        const float yh = y * highCut.a0 + s;
                        s = y * highCut.a1 - yh * highCut.b1;
                        y = yh;
                    }
                    if (lowCutOn) {
                        float& s = lowCutState[v][c];
                        const float yl = y * lowCut.a0 + s;
                        s = y * lowCut.a1 - yl * lowCut.b1;
                        y = yl;
                    }
                    line.Write(in[c] - feedback * y);
                    out[c] += dry * in[c] * invVoices + wet * sqrtInvVoices * y;
                }
            }
            outL[k] = out[0];
            outR[k] = out[1];
        }
    }

#if defined(__SSE2__)
    // The same loop with the voices' channels side by side in the lanes of
    // one register (lane 2v + c for voice v, channel c): each lane takes the
    // scalar loop's operations in its order, so the results are the same bit
    // for bit. Lanes past the voices in use compute on zeros and are dropped.
    // The line positions move in lanes too; only the loads and stores of
    // line cells go one by one.
    template <int kLanes>
    void ProcessLanes(const float* inL, const float* inR, float* outL, float* outR) noexcept
    {
        static_assert(kLanes == 2 || kLanes == 4, "one lane per voice and channel");
        alignas(16) float lane[4] = {};
        alignas(16) std::int32_t laneInt[4] = {};
        auto load = [&](auto&& get) {
            for (int l = 0; l < kLanes; ++l)
                lane[l] = get(l >> 1, l & 1);
            return _mm_load_ps(lane);
        };
        auto loadInt = [&](auto&& get) {
            for (int l = 0; l < kLanes; ++l)
                laneInt[l] = static_cast<std::int32_t>(get(lines[l >> 1][l & 1]));
            return _mm_load_si128(reinterpret_cast<const __m128i*>(laneInt));
        };
        float* buffer[kLanes];
        for (int l = 0; l < kLanes; ++l)
            buffer[l] = lines[l >> 1][l & 1].buffer;
        __m128 ramp = load([&](int v, int c) { return rampValue[v][c]; });
        const __m128 rampStep = load([&](int v, int c) { return rampIncrement[v][c]; });
        const __m128 extra = load([&](int v, int) { return extraDelay[v]; });
        const __m128 maxPos = load([&](int v, int c) { return static_cast<float>(lines[v][c].size) - 2.0f; });
        __m128 allpass = load([&](int v, int c) { return lines[v][c].allpass; });
        __m128 highState = load([&](int v, int c) { return highCutState[v][c]; });
        __m128 lowState = load([&](int v, int c) { return lowCutState[v][c]; });
        const __m128i size = loadInt([](const ModDelayLine& line) { return line.size; });
        __m128i write = loadInt([](const ModDelayLine& line) { return line.write; });
        __m128i filled = loadInt([](const ModDelayLine& line) { return line.filled; });
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128i oneInt = _mm_set1_epi32(1);
        const __m128 highA0 = _mm_set1_ps(highCut.a0);
        const __m128 highA1 = _mm_set1_ps(highCut.a1);
        const __m128 highB1 = _mm_set1_ps(highCut.b1);
        const __m128 lowA0 = _mm_set1_ps(lowCut.a0);
        const __m128 lowA1 = _mm_set1_ps(lowCut.a1);
        const __m128 lowB1 = _mm_set1_ps(lowCut.b1);
        const __m128 scaleDry = _mm_set1_ps(invVoices);
        const bool high = highCutOn;
        const bool low = lowCutOn;
        // Where a lane picks `b` over `a`.
        auto select = [](__m128 mask, __m128 a, __m128 b) {
            return _mm_or_ps(_mm_and_ps(mask, b), _mm_andnot_ps(mask, a));
        };
        // The cell `back` writes ago, as ModDelayLine::Read for 1 <= back
        // < size: write + size - back, less size past the end.
        auto cellIndex = [&](__m128i back) {
            const __m128i idx = _mm_sub_epi32(_mm_add_epi32(write, size), back);
            return _mm_sub_epi32(idx, _mm_andnot_si128(_mm_cmpgt_epi32(size, idx), size));
        };
        alignas(16) std::int32_t at0[4];
        alignas(16) std::int32_t at1[4];
        alignas(16) std::int32_t at[4];
        alignas(16) float x0[4] = {};
        alignas(16) float x1[4] = {};
        alignas(16) float written[4];
        alignas(16) float sum[4];
        for (int k = 0; k < Block; ++k) {
            const float delay = delaySmoother.Next();
            float depth = depthSmoother.Next();
            const float feedback = feedbackSmoother.Next() * feedbackSign;
            const float dry = dryRamp.Next();
            const float wet = wetRamp.Next();
            if (depth >= delay)
                depth = delay - 1.0f;
            const __m128 in = _mm_setr_ps(inL[k], inR[k], inL[k], inR[k]);
            ramp = _mm_add_ps(ramp, rampStep);
            __m128 p = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(depth), ramp), _mm_set1_ps(delay)), extra);
            // The read must stay inside the line whatever the smoothers do.
            p = select(_mm_cmpge_ps(p, one), one, p);
            p = select(_mm_cmpgt_ps(p, maxPos), p, maxPos);
            // 1 <= p <= size - 2 < 2^24: truncation gives the unsigned
            // conversion, and both taps lie 1 .. size - 1 back.
            const __m128i i = _mm_cvttps_epi32(p);
            const __m128 f = _mm_sub_ps(p, _mm_cvtepi32_ps(i));
            const __m128i i1 = _mm_add_epi32(i, oneInt);
            _mm_store_si128(reinterpret_cast<__m128i*>(at0), cellIndex(i));
            _mm_store_si128(reinterpret_cast<__m128i*>(at1), cellIndex(i1));
            for (int l = 0; l < kLanes; ++l) {
                x0[l] = buffer[l][at0[l]];
                x1[l] = buffer[l][at1[l]];
            }
            // Taps further back than the line was filled read zero.
            const __m128 tap0 =
                _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(i, filled)), _mm_load_ps(x0));
            const __m128 tap1 =
                _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(i1, filled)), _mm_load_ps(x1));
            const __m128 g = _mm_div_ps(_mm_sub_ps(one, f), _mm_add_ps(one, f));
            __m128 y = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(g, tap0), tap1), _mm_mul_ps(g, allpass));
            allpass = y;
            if (high) {
                const __m128 yh = _mm_add_ps(_mm_mul_ps(y, highA0), highState);
                highState = _mm_sub_ps(_mm_mul_ps(y, highA1), _mm_mul_ps(yh, highB1));
                y = yh;
            }
            if (low) {
                const __m128 yl = _mm_add_ps(_mm_mul_ps(y, lowA0), lowState);
                lowState = _mm_sub_ps(_mm_mul_ps(y, lowA1), _mm_mul_ps(yl, lowB1));
                y = yl;
            }
            _mm_store_ps(written, _mm_sub_ps(in, _mm_mul_ps(_mm_set1_ps(feedback), y)));
            _mm_store_si128(reinterpret_cast<__m128i*>(at), write);
            for (int l = 0; l < kLanes; ++l)
                buffer[l][at[l]] = written[l];
            // As ModDelayLine::Write: the position wraps, the fill grows to
            // the size.
            write = _mm_add_epi32(write, oneInt);
            write = _mm_and_si128(write, _mm_cmpgt_epi32(size, write));
            filled = _mm_sub_epi32(filled, _mm_cmpgt_epi32(size, filled));
            const __m128 term = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(dry), in), scaleDry),
                                           _mm_mul_ps(_mm_set1_ps(wet * sqrtInvVoices), y));
            // Voice by voice onto +0, as the scalar sums.
            __m128 out = _mm_add_ps(_mm_setzero_ps(), term);
            if constexpr (kLanes == 4)
                out = _mm_add_ps(out, _mm_movehl_ps(term, term));
            _mm_store_ps(sum, out);
            outL[k] = sum[0];
            outR[k] = sum[1];
        }
        auto store = [&](__m128 x, auto&& put) {
            _mm_store_ps(lane, x);
            for (int l = 0; l < kLanes; ++l)
                put(l >> 1, l & 1, lane[l]);
        };
        store(ramp, [&](int v, int c, float x) { rampValue[v][c] = x; });
        store(allpass, [&](int v, int c, float x) { lines[v][c].allpass = x; });
        if (high)
            store(highState, [&](int v, int c, float x) { highCutState[v][c] = x; });
        if (low)
            store(lowState, [&](int v, int c, float x) { lowCutState[v][c] = x; });
        _mm_store_si128(reinterpret_cast<__m128i*>(laneInt), write);
        for (int l = 0; l < kLanes; ++l)
            lines[l >> 1][l & 1].write = static_cast<std::uint32_t>(laneInt[l]);
        _mm_store_si128(reinterpret_cast<__m128i*>(laneInt), filled);
        for (int l = 0; l < kLanes; ++l)
            lines[l >> 1][l & 1].filled = static_cast<std::uint32_t>(laneInt[l]);
    }
#endif

    // The full loop on silent lines with silent input: every tap, all-pass
    // and filter value is a zero, and a signed zero only ever meets other
    // zeros before the sum that starts from +0.
    void ProcessSilent(const float* inL, const float* inR, float* outL, float* outR) noexcept
    {
        const int n = voices;
        // Independent smoothers: the ones nobody reads take the block's
        // ticks at once.
        delaySmoother.Skip(Block);
        depthSmoother.Skip(Block);
        feedbackSmoother.Skip(Block);
        // Each modulation ramp takes its steps in turn, as in the loop (four
        // ramps side by side, each lane adding its own step).
        // The (voice, channel) ramps in their order in memory.
        static_assert(sizeof(rampValue) == sizeof(float) * 2 * kVoiceSlots);
        float* values = reinterpret_cast<float*>(rampValue);
        const float* steps = reinterpret_cast<const float*>(rampIncrement);
        const int ramps = 2 * n;
        int i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= ramps; i += 4) {
            __m128 r = _mm_loadu_ps(values + i);
            const __m128 step = _mm_loadu_ps(steps + i);
            for (int k = 0; k < Block; ++k)
                r = _mm_add_ps(r, step);
            _mm_storeu_ps(values + i, r);
        }
#endif
        for (; i < ramps; ++i) {
            float r = values[i];
            const float step = steps[i];
            for (int k = 0; k < Block; ++k)
                r += step;
            values[i] = r;
        }
        // With the mix ramps and scales far from overflow, every term is a
        // sum of two zeros, and the output sums, starting at +0, stay +0.
        auto tame = [](float x) { return std::fabs(x) < 1e30f; };
        auto rampTame = [&](const quirvel_fx::InterpSmoother16& r) {
            return tame(r.current) && tame(r.target) && tame(r.increment);
        };
        if (rampTame(dryRamp) && rampTame(wetRamp) && tame(invVoices) && tame(sqrtInvVoices)) {
            // A ramp at its last step only lands on its target again: one
            // step does what the block's steps do.
            const int drySteps = dryRamp.AtLastStep() ? 1 : Block;
            for (int k = 0; k < drySteps; ++k)
                static_cast<void>(dryRamp.Next());
            const int wetSteps = wetRamp.AtLastStep() ? 1 : Block;
            for (int k = 0; k < wetSteps; ++k)
                static_cast<void>(wetRamp.Next());
            for (int k = 0; k < Block; ++k) {
                outL[k] = 0.0f;
                outR[k] = 0.0f;
            }
        } else {
            for (int k = 0; k < Block; ++k) {
                const float dry = dryRamp.Next();
                const float wet = wetRamp.Next();
                const float in[2] = {inL[k], inR[k]};
                float out[2] = {0.0f, 0.0f};
                for (int v = 0; v < n; ++v) {
                    for (int c = 0; c < 2; ++c) {
                        const float y = 0.0f;
                        out[c] += dry * in[c] * invVoices + wet * sqrtInvVoices * y;
                    }
                }
                outL[k] = out[0];
                outR[k] = out[1];
            }
        }
        for (int v = 0; v < n; ++v)
            for (int c = 0; c < 2; ++c)
                lines[v][c].WriteZeros(static_cast<std::uint32_t>(Block));
    }

    static void SetLfo(Lfo& lfo, int index, std::uint16_t value) noexcept
    {
        lfo.values[index] = value;
        lfo.changed[index] = 1;
    }

    template <class F>
    void ForEachLfo(F&& f)
    {
        for (auto& lfo : lfos)
            f(lfo);
    }

    // The delay is at least 2 samples and the depth at most delay - 2, so the
    // read position never falls below 2 samples.
    void LimitDelayAndDepth() noexcept
    {
        float d = requestedDelay;
        if (!(d >= 2.0f))
            d = 2.0f;
        float depth = requestedDepth;
        if (!(depth >= 0.0f))
            depth = 0.0f;
        if (depth > d - 2.0f)
            depth = d - 2.0f;
        delaySamples = d;
        depthSamples = depth;
    }

private:
    template <std::size_t... I>
    static std::array<Lfo, Voices> MakeLfos(const MappedParam* rows, std::index_sequence<I...>)
    {
        return {{((void)I, Lfo(rows))...}};
    }
};

// The flanger: the one-voice core with a 3 ms delay range and a 1 ms depth
// reserve.
template <int Block, int Rate, int N, int MaxDelayMs, int MaxDepthMs>
class Flanger : public Chorus<Block, Rate, N, 1, MaxDelayMs, MaxDepthMs> {
public:
    using Chorus<Block, Rate, N, 1, MaxDelayMs, MaxDepthMs>::Chorus;

    enum FlangerParam : int {
        kDepthSource = 14,
        kDelayOffset = 15,
        kType = 16,
    };

    // Depth source of the last change, ms.
    float depthSource = 0.0f;
};

}  // namespace Korvane::fw_dsp

namespace Korvane::quirvel_fx {

// Chorus presets: feedback, high cut (Hz), voices, delay (ms).
struct ChorusPreset {
    float feedback;
    float highCutHz;
    int voices;
    float delayMs;
};
inline constexpr ChorusPreset kChorusPresets[5] = {
    {0.115f, 10000.0f, 2, 13.0f},
    {0.6f, 10000.0f, 2, 13.0f},
    {0.115f, 3000.0f, 2, 13.0f},
    {0.6f, 3000.0f, 2, 13.0f},
    {0.0f, 10000.0f, 1, 3.0f},
};

// Flanger presets: depth (ms), delay offset (ms), raw polarity, low cut (Hz),
// raw sync.
struct FlangerPreset {
    float depthMs;
    float offsetMs;
    std::uint16_t polarity;
    float lowCutHz;
    std::uint16_t sync;
};
inline constexpr FlangerPreset kFlangerPresets[4] = {
    {0.5557325f, 0.18058623f, 65535, 125.0f, 0},
    {0.5557325f, 0.18058623f, 65535, 125.0f, 65535},
    {0.34854597f, 2.7989326f, 0, 200.0f, 0},
    {0.34854597f, 2.7989326f, 0, 200.0f, 65535},
};

template <int Block, int Rate>
class QuirvChorus : public QuirvFX<fw_dsp::Chorus<Block, Rate, 15, 2, 13, 7>> {
public:
    using Core = fw_dsp::Chorus<Block, Rate, 15, 2, 13, 7>;
    using Fx = QuirvFX<Core>;
    static constexpr int kType = 14;

    explicit QuirvChorus(IAllocator& engineArena) : Fx(ChorusRows(), ChorusLfoRows(), engineArena) {}

    void Init() override
    {
        Fx::Init();
        ApplyFixedSettings();
    }

    void ProcessParams() override
    {
        const bool typeChanged = this->Changed(kType);
        if (typeChanged) {
            int pos = static_cast<int>((static_cast<std::uint32_t>(this->values[kType]) * 5u + 2u) >> 16);
            if (pos > 4)
                pos = 4;
            const ChorusPreset& p = kChorusPresets[pos];
            Set(Core::kFeedback, PlainToRaw(this->rows[Core::kFeedback], p.feedback));
            Set(Core::kHighCut, PlainToRaw(this->rows[Core::kHighCut], p.highCutHz));
            Set(Core::kVoices, static_cast<std::uint16_t>(((p.voices - 1) * 65535 + 1) / 2));
            Set(Core::kDelay, PlainToRaw(this->rows[Core::kDelay], p.delayMs));
        }
        Core::ProcessParams();
        if (typeChanged)
            Core::Reset();
        this->ClearChanged();
    }

protected:
    void ApplyFixedSettings() override
    {
        Set(Core::kWaveform, 0);
        Set(Core::kPolarity, 0);
        Set(Core::kHighCutOn, 0xFFFF);
        Set(Core::kLowCutOn, 0);
        Set(Core::kSync, 0);
    }

    void Set(int index, std::uint16_t value) noexcept
    {
        this->values[index] = value;
        this->changed[index] = 1;
    }
};

template <int Block, int Rate, int MaxDelayMs, int MaxDepthMs>
class QuirvFlanger : public QuirvFX<fw_dsp::Flanger<Block, Rate, 17, MaxDelayMs, MaxDepthMs>> {
public:
    using Core = fw_dsp::Flanger<Block, Rate, 17, MaxDelayMs, MaxDepthMs>;
    using Fx = QuirvFX<Core>;
    using Lfo = typename Core::Lfo;

    explicit QuirvFlanger(IAllocator& tripleArena) : Fx(FlangerRows(), FlangerLfoRows(), tripleArena) {}

    void Init() override
    {
        Fx::Init();
        ApplyFixedSettings();
    }

    void ProcessParams() override
    {
        const bool typeChanged = this->Changed(Core::kType);
        if (typeChanged) {
            const int index = static_cast<int>(this->values[Core::kType] >> 14);
            const FlangerPreset& p = kFlangerPresets[index > 3 ? 3 : index];
            Set(Core::kDepthSource, PlainToRaw(this->rows[Core::kDepthSource], p.depthMs));
            // The offsets of the last two presets lie above the row's range:
            // they are clamped to the range, not wrapped.
            Set(Core::kDelayOffset, PlainToRaw(this->rows[Core::kDelayOffset], p.offsetMs));
            Set(Core::kPolarity, p.polarity);
            Set(Core::kLowCut, PlainToRaw(this->rows[Core::kLowCut], p.lowCutHz));
            Set(Core::kSync, p.sync);
        }
        if (this->Changed(Core::kDepthSource)) {
            this->depthSource = this->Mapped(Core::kDepthSource);
            Set(Core::kDepth, PlainToRaw(this->rows[Core::kDepth], this->depthSource));
            this->changed[Core::kDelayOffset] = 1;
        }
        if (this->Changed(Core::kDelayOffset))
            Set(Core::kDelay,
                PlainToRaw(this->rows[Core::kDelay], this->Mapped(Core::kDelayOffset) + this->depthSource));
        Core::ProcessParams();
        if (typeChanged)
            Core::Reset();
        this->ClearChanged();
    }

    // The LFO that follows the engine's transport.
    Lfo& TransportLfo() noexcept { return this->lfos[0]; }

protected:
    void ApplyFixedSettings() override
    {
        Set(Core::kVoices, 0);
        Set(Core::kWaveform, 0xFFFF);
        Set(Core::kHighCutOn, 0xFFFF);
        Set(Core::kHighCut, PlainToRaw(this->rows[Core::kHighCut], 9930.0f));
        Set(Core::kLowCutOn, 0xFFFF);
        Lfo& lfo = this->lfos[0];
        lfo.values[Lfo::kFreeRun] = 0xFFFF;
        lfo.changed[Lfo::kFreeRun] = 1;
    }

    void Set(int index, std::uint16_t value) noexcept
    {
        this->values[index] = value;
        this->changed[index] = 1;
    }
};

// The wrappers the effect section holds.
template <int Block, int Rate>
using ChorusFX = MacroQuirvFXModule<Block, QuirvChorus<Block, Rate>, fw_dsp::MacroParam<0, 0>, fw_dsp::MacroParam<1, 1>,
                                    fw_dsp::MacroParam<2, 2>, fw_dsp::MacroParam<3, 14>>;
template <int Block, int Rate>
using FlangerFX =
    MacroQuirvFXModule<Block, QuirvFlanger<Block, Rate, 3, 1>, fw_dsp::MacroParam<0, 0>, fw_dsp::MacroParam<1, 4>,
                       fw_dsp::MacroParam<2, 2>, fw_dsp::MacroParam<3, 16>, fw_dsp::MacroParam<4, 13>>;

}  // namespace Korvane::quirvel_fx
