#include "resampling/RateConverter.h"

#include <algorithm>
#include <cstring>

#include "resampling/UpsamplerTables.h"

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

void RateConverter::InterpolateChunk(const float* x, float* y, uint32_t n) noexcept
{
    const uint32_t L = factor;
    if (family == kIIR) {
        const std::size_t total = static_cast<std::size_t>(n) * L;
        std::memset(y, 0, total * sizeof(float));
        for (uint32_t i = 0; i < n; ++i)
            y[static_cast<std::size_t>(i) * L] = x[i] * upScale;
        const std::size_t count = sections.size();
        for (std::size_t m = 0; m < total; ++m) {
            float v = y[m];
            for (std::size_t k = 0; k < count; ++k) {
                const Section& c = sections[k];
                State& s = upState[k];
                const float out = v + s.s1;
                s.s1 = c.b * v - c.a1 * out + s.s2;
                s.s2 = v - c.a2 * out;
                v = out;
            }
            y[m] = v;
        }
        return;
    }

    const uint32_t keep = phaseLength - 1;
    float* hist = upHistory.data();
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
        const std::size_t count = sections.size();
        for (std::size_t m = 0; m < total; ++m) {
            float v = u[m] * gain;
            for (std::size_t k = 0; k < count; ++k) {
                const Section& c = sections[k];
                State& s = downState[k];
                const float out = v + s.s1;
                s.s1 = c.b * v - c.a1 * out + s.s2;
                s.s2 = v - c.a2 * out;
                v = out;
            }
            if (m % L == 0)
                z[m / L] = v;
        }
        return;
    }

    const uint32_t keep = kernelLength - 1;
    float* hist = downHistory.data();
    std::memcpy(hist + keep, u, total * sizeof(float));
    for (uint32_t i = 0; i < n; ++i)
        z[i] = Dot4(reversed.data(), hist + static_cast<std::size_t>(i) * L, kernelLength);
    std::memmove(hist, hist + total, keep * sizeof(float));
}

} // namespace Korvane::dsp
