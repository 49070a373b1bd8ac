#include "resampling/RateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "resampling/UpsamplerTables.h"
#include "DecimateLanes.h"
#include "resampling/SimdLanes.h"

namespace Korvane::dsp {

namespace {

// Dot product of two arrays of n floats (n a multiple of 4), four partial
// sums at a time.
inline float Dot4(const float* a, const float* b, uint32_t n) noexcept
{
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    for (uint32_t i = 0; i < n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    return (s0 + s1) + (s2 + s3);
}

constexpr uint32_t RoundUp(uint32_t v, uint32_t m) noexcept
{
    return (v + m - 1) / m * m;
}

// True when every value is +0.0 (all bits clear): a silent block. -0.0 does
// not count, so that a shortcut taken on it could never change a sign.
inline bool AllPositiveZero(const float* x, std::size_t n) noexcept
{
    // A sounding block mostly shows it in its first value.
    if (n > 0) {
        uint32_t first;
        std::memcpy(&first, x, sizeof first);
        if (first != 0)
            return false;
    }
    // Sixteen values at a time, then four, the rest one by one.
    __m128i wide = _mm_setzero_si128();
    std::size_t i = 0;
    auto load = [x](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + at)); };
    for (; i + 16 <= n; i += 16)
        wide = _mm_or_si128(wide, _mm_or_si128(_mm_or_si128(load(i), load(i + 4)), _mm_or_si128(load(i + 8), load(i + 12))));
    for (; i + 4 <= n; i += 4)
        wide = _mm_or_si128(wide, load(i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(wide, _mm_setzero_si128())) != 0xFFFF)
        return false;
    uint32_t any = 0;
    for (; i < n; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        any |= bits;
    }
    return any == 0;
}

// n copies of v, four at a time and the rest one by one (the compiler
// leaves a fill of a run of unknown length to a loop of single stores).
inline void FillWith(float* y, std::size_t n, float v) noexcept
{
    const __m128 wide = _mm_set1_ps(v);
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(y + i, wide);
    for (; i < n; ++i)
        y[i] = v;
}

template <class State>
inline bool StatesPositiveZero(const std::vector<State>& states) noexcept
{
    for (const State& s : states)
        if (!AllPositiveZero(&s.s1, 1) || !AllPositiveZero(&s.s2, 1))
            return false;
    return true;
}

} // namespace

RateConverter::RateConverter(uint32_t factor_, uint32_t family_, uint32_t maxBlock_)
    : factor(std::clamp<uint32_t>(factor_, 1, kMaxFactor)), family(family_), maxBlock(maxBlock_ < 1 ? 1 : maxBlock_)
{
    const uint32_t L = factor;
    if (family == kIIR) {
        const IIRDesign& d = UpsamplerIIRDesigns::Get(L);
        gain = d.gain;
        upScale = static_cast<float>(L) * d.gain;
        const uint32_t n = static_cast<uint32_t>(std::max(d.sectionCount, 0));
        sections.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            const float b = i < d.numerators.size() ? d.numerators[i] : 0.0f;
            const float a1 = 2 * i < d.denominatorPairs.size() ? d.denominatorPairs[2 * i] : 0.0f;
            const float a2 = 2 * i + 1 < d.denominatorPairs.size() ? d.denominatorPairs[2 * i + 1] : 0.0f;
            sections.push_back(Section{b, a1, a2});
        }
        upState.assign(n, State{0.0f, 0.0f});
        downState.assign(n, State{0.0f, 0.0f});
        latency = static_cast<uint32_t>(std::max(d.mode, 0));
        return;
    }

    const std::vector<float>& h = UpsamplerFIRKernels::Get(L);
    taps = static_cast<uint32_t>(h.size());
    latency = (taps - 1) / L;
    upGain = static_cast<float>(L);

    // Polyphase: phase j holds h[j + kL], k = 0..Q-1, stored newest-last so
    // that a contiguous window of the history multiplies it directly.
    const uint32_t P = RoundUp(std::max(taps, 4u), L);
    const uint32_t Q = P / L;
    phaseLength = RoundUp(Q, 4);
    phases.assign(static_cast<std::size_t>(phaseLength) * L, 0.0f);
    for (uint32_t j = 0; j < L; ++j) {
        float* phase = &phases[static_cast<std::size_t>(j) * phaseLength];
        for (uint32_t k = 0; k < Q; ++k) {
            const uint32_t idx = j + k * L;
            // Window position m multiplies x[t - (phaseLength - 1 - m)].
            phase[phaseLength - 1 - k] = idx < taps ? h[idx] : 0.0f;
        }
    }
    upHistory.assign(phaseLength - 1 + maxBlock, 0.0f);

    kernelLength = RoundUp(taps, 4);
    reversed.assign(kernelLength, 0.0f);
    for (uint32_t m = 0; m < kernelLength; ++m) {
        const uint32_t idx = kernelLength - 1 - m;
        reversed[m] = idx < taps ? h[idx] : 0.0f;
    }
    // Room for C - 1 past samples, one block, and 3 spare so that an aligned
    // window start can always be found inside the buffer.
    downHistory.assign(kernelLength - 1 + static_cast<std::size_t>(maxBlock) * L + 4, 0.0f);
}

void RateConverter::ClearState() noexcept
{
    upResting = false;
    downResting = false;
    for (auto& s : upState)
        s = State{0.0f, 0.0f};
    for (auto& s : downState)
        s = State{0.0f, 0.0f};
    std::fill(upHistory.begin(), upHistory.end(), 0.0f);
    std::fill(downHistory.begin(), downHistory.end(), 0.0f);
}

void RateConverter::Interpolate(const float* x, float* y, uint32_t n) noexcept
{
    while (n > 0) {
        const uint32_t chunk = std::min(n, maxBlock);
        InterpolateChunk(x, y, chunk);
        x += chunk;
        y += static_cast<std::size_t>(chunk) * factor;
        n -= chunk;
    }
}

void RateConverter::Decimate(const float* u, float* z, uint32_t n) noexcept
{
    while (n > 0) {
        const uint32_t chunk = std::min(n, maxBlock);
        DecimateChunk(u, z, chunk);
        u += static_cast<std::size_t>(chunk) * factor;
        z += chunk;
        n -= chunk;
    }
}

float RateConverter::Cascade(std::vector<State>& state, float v) noexcept
{
    const std::size_t count = sections.size();
    for (std::size_t k = 0; k < count; ++k) {
        const Section& c = sections[k];
        State& s = state[k];
        const float out = v + s.s1;
        s.s1 = c.b * v - c.a1 * out + s.s2;
        s.s2 = v - c.a2 * out;
        v = out;
    }
    return v;
}

void RateConverter::InterpolateChunk(const float* x, float* y, uint32_t n) noexcept
{
    const uint32_t L = factor;
    if (family == kIIR) {
        if (InterpolateResting(x, y, n))
            return;
        const std::size_t total = static_cast<std::size_t>(n) * L;
        std::memset(y, 0, total * sizeof(float));
        for (uint32_t i = 0; i < n; ++i)
            y[static_cast<std::size_t>(i) * L] = x[i] * upScale;
        std::size_t m = 0;
        // Silence into a resting cascade: once a sample leaves every state
        // as it was, each further sample gives the same output and state.
        if (shortcuts && total > 0 && AllPositiveZero(y, total) && StatesPositiveZero(upState)) {
            const float first = Cascade(upState, y[0]);
            y[0] = first;
            m = 1;
            if (StatesPositiveZero(upState)) {
                FillWith(y + 1, total - 1, first);
                upResting = true;
                upRestingOutput = first;
                return;
            }
        }
        upResting = false;
        for (; m < total; ++m)
            y[m] = Cascade(upState, y[m]);
        return;
    }

    const uint32_t keep = phaseLength - 1;
    float* hist = upHistory.data();
    // Silence into an all-zero history gives +0 throughout (see DecimateChunk).
    if (shortcuts && AllPositiveZero(x, n) && AllPositiveZero(hist, keep)) {
        std::fill(y, y + static_cast<std::size_t>(n) * L, 0.0f);
        return;
    }
    std::memcpy(hist + keep, x, n * sizeof(float));
    for (uint32_t t = 0; t < n; ++t) {
        const float* window = hist + t;  // x[t - keep] .. x[t]
        float* out = y + static_cast<std::size_t>(t) * L;
        for (uint32_t j = 0; j < L; ++j)
            out[j] = upGain * Dot4(&phases[static_cast<std::size_t>(j) * phaseLength], window, phaseLength);
    }
    std::memmove(hist, hist + n, keep * sizeof(float));
}

void RateConverter::DecimateChunk(const float* u, float* z, uint32_t n) noexcept
{
    const uint32_t L = factor;
    const std::size_t total = static_cast<std::size_t>(n) * L;
    if (family == kIIR) {
        if (DecimateResting(u, z, n))
            return;
        std::size_t m = 0;
        // Silence into a resting cascade (see InterpolateChunk).
        if (shortcuts && total > 0 && AllPositiveZero(u, total) && StatesPositiveZero(downState)) {
            const float first = Cascade(downState, u[0] * gain);
            z[0] = first;
            m = 1;
            if (StatesPositiveZero(downState)) {
                FillWith(z + 1, n - 1, first);
                downResting = true;
                downRestingOutput = first;
                return;
            }
        }
        downResting = false;
        for (; m < total; ++m) {
            const float v = Cascade(downState, u[m] * gain);
            if (m % L == 0)
                z[m / L] = v;
        }
        return;
    }

    const uint32_t keep = kernelLength - 1;
    float* hist = downHistory.data();
    // Silence into an all-zero history: every product and partial sum is
    // +0, so the output is +0 and the history stays as it is.
    if (shortcuts && AllPositiveZero(u, total) && AllPositiveZero(hist, keep)) {
        std::fill(z, z + n, 0.0f);
        return;
    }
    std::memcpy(hist + keep, u, total * sizeof(float));
    for (uint32_t i = 0; i < n; ++i)
        z[i] = Dot4(reversed.data(), hist + static_cast<std::size_t>(i) * L, kernelLength);
    std::memmove(hist, hist + total, keep * sizeof(float));
}

bool RateConverter::SameDesign(const RateConverter& other) const noexcept
{
    return factor == other.factor && family == other.family && gain == other.gain &&
           sections.size() == other.sections.size() &&
           (sections.empty() || std::memcmp(sections.data(), other.sections.data(), sections.size() * sizeof(Section)) == 0);
}

bool RateConverter::DecimateResting(const float* u, float* z, uint32_t n) noexcept
{
    // The cascade would start from the same +0 states on the same +0 samples
    // as the block that left it resting: the same output, the same states.
    if (!shortcuts || !downResting || !AllPositiveZero(u, static_cast<std::size_t>(n) * factor))
        return false;
    FillWith(z, n, downRestingOutput);
    return true;
}

bool RateConverter::InterpolateResting(const float* x, float* y, uint32_t n) noexcept
{
    // +0 input scaled by a positive finite factor is the +0 block the
    // cascade came to rest on (see DecimateResting).
    if (!shortcuts || !upResting || !(upScale > 0.0f && upScale < INFINITY) || !AllPositiveZero(x, n))
        return false;
    FillWith(y, static_cast<std::size_t>(n) * factor, upRestingOutput);
    return true;
}

bool RateConverter::IsSilentChunk(const float* u, uint32_t n) const noexcept
{
    return shortcuts && AllPositiveZero(u, static_cast<std::size_t>(n) * factor) && StatesPositiveZero(downState);
}

bool HaveAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

uint32_t RateConverter::LaneWidth() noexcept
{
    static const uint32_t width = HaveAvx2() ? 8u : 4u;
    return width;
}

void RateConverter::DecimateChannels(RateConverter* const* converters, const float* const* u, float* const* z,
                                     uint32_t count, uint32_t n, uint32_t maxLanes) noexcept
{
    // Channels that take the silent shortcut, the FIR family and any other
    // design run alone; the rest share lanes.
    const uint32_t width = maxLanes >= 8 ? LaneWidth() : 4u;
    RateConverter* group[decimatelanes::kMaxLanes];
    const float* groupIn[decimatelanes::kMaxLanes];
    float* groupOut[decimatelanes::kMaxLanes];
    uint32_t lanes = 0;
    auto flush = [&] {
        if (lanes == 1)
            group[0]->Decimate(groupIn[0], groupOut[0], n);
        else if (lanes > 1)
            DecimateLanes(group, groupIn, groupOut, lanes, n, width == 8);
        lanes = 0;
    };
    for (uint32_t c = 0; c < count; ++c) {
        RateConverter* rc = converters[c];
        if (rc->family == kIIR && rc->DecimateResting(u[c], z[c], n))
            continue;
        if (rc->family != kIIR || rc->IsSilentChunk(u[c], n)) {
            rc->Decimate(u[c], z[c], n);
            continue;
        }
        if (lanes > 0 && !rc->SameDesign(*group[0]))
            flush();
        group[lanes] = rc;
        groupIn[lanes] = u[c];
        groupOut[lanes] = z[c];
        if (++lanes == width)
            flush();
    }
    flush();
}

void RateConverter::DecimateLanes(RateConverter* const* converters, const float* const* u, float* const* z,
                                  uint32_t lanes, uint32_t n, bool avx2) noexcept
{
    RateConverter& first = *converters[0];
    const std::size_t count = first.sections.size();
    if (count > decimatelanes::kMaxSections) {
        for (uint32_t l = 0; l < lanes; ++l)
            converters[l]->Decimate(u[l], z[l], n);
        return;
    }
    // Up to four channels of eight sections on AVX2: each channel's sections
    // side by side, one channel after the other (fewer instructions than four
    // SSE2 lanes of channels).
    if (avx2 && lanes <= 4 && count == decimatelanes::kPipelinedSections) {
        // The sections and states are read and written where they are.
        static_assert(sizeof(Section) == 3 * sizeof(float) && sizeof(State) == 2 * sizeof(float));
        const float* coefficients = &first.sections.data()->b;
        auto states = [&](uint32_t l) { return &converters[l]->downState.data()->s1; };
        auto channel = [&](uint32_t l) {
            return decimatelanes::PipelinedChannel{converters[l]->gain, states(l), u[l], z[l]};
        };
        // Two channels at a time, stepped together.
        uint32_t l = 0;
        for (; l + 2 <= lanes; l += 2)
            decimatelanes::RunPipelinedPairAvx2(coefficients, first.factor, channel(l), channel(l + 1), n);
        if (l < lanes)
            decimatelanes::RunPipelinedAvx2(coefficients, converters[l]->gain, converters[l]->factor, states(l), u[l],
                                            z[l], n);
        for (l = 0; l < lanes; ++l)
            converters[l]->downResting = false;
        return;
    }
    // Up to four channels on four lanes, more on eight.
    const uint32_t width = lanes > 4 ? 8u : 4u;
    decimatelanes::Lanes p;
    p.sections = count;
    p.factor = first.factor;
    p.used = lanes;
    for (std::size_t k = 0; k < count; ++k) {
        p.b[k] = first.sections[k].b;
        p.a1[k] = first.sections[k].a1;
        p.a2[k] = first.sections[k].a2;
    }
    // States lane by lane; spare lanes run from zero on lane 0's input and
    // are dropped.
    for (uint32_t l = 0; l < width; ++l) {
        const bool real = l < lanes;
        const RateConverter& rc = *converters[real ? l : 0];
        p.gain[l] = rc.gain;
        for (std::size_t k = 0; k < count; ++k) {
            p.s1[k][l] = real ? rc.downState[k].s1 : 0.0f;
            p.s2[k][l] = real ? rc.downState[k].s2 : 0.0f;
        }
        p.in[l] = u[real ? l : 0];
        p.out[l] = real ? z[l] : nullptr;
    }
    if (width == 8)
        decimatelanes::RunAvx2(p, n);
    else
        decimatelanes::Run<Sse2Lanes>(p, n);
    for (uint32_t l = 0; l < lanes; ++l) {
        converters[l]->downResting = false;
        for (std::size_t k = 0; k < count; ++k) {
            converters[l]->downState[k].s1 = p.s1[k][l];
            converters[l]->downState[k].s2 = p.s2[k][l];
        }
    }
}

} // namespace Korvane::dsp
