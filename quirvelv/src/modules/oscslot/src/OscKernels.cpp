/*
 * Reads interpolated wavetable frames, keeps the playback window of a sample, and runs a
 * two-operator FM and ring modulation stage. SetFramePosition picks the two frames that Read then
 * blends. In the window, SetStart runs SetLength and SetLength runs SetLoop, so a change
 * re-derives what depends on it. The modulator carries its phases and previous input along, so
 * samples must arrive in order.
 */
#include "oscslot/OscKernels.h"

#include <cmath>

namespace Korvane::fw_dsp {

// ---------------------------------------------------------------------------
// Wavetable read

void WavetableFrameReader::SetFramePosition(float s, std::uint32_t frames) noexcept
{
    if (frames == 0) {
        frameA = frameB = 0;
        frameFraction = 0.0f;
        return;
    }
    const float scaled = static_cast<float>(frames - 1u) * s;
    std::uint32_t d = scaled > 0.0f ? static_cast<std::uint32_t>(scaled) : 0u;
    if (d > frames - 1u)
        d = frames - 1u;
    // With 5 frames, s = 0.6 gives 2.4: frame 2 blends with frame 3 at 0.4. On the last frame both
    // offsets are equal, so the fraction no longer matters.
    frameFraction = scaled - static_cast<float>(d);
    frameA = d * kFrameSize;
    frameB = (d + 1u < frames) ? frameA + kFrameSize : frameA;
}

float WavetableFrameReader::WarpPhase(float x) const noexcept
{
    // The phase is scaled by warpK from both ends of the period and holds the midpoint in between.
    // With warpK = 2 and limits of 0.25 and 0.75, x = 0.1 reads 0.2 and x = 0.9 reads 0.8.
    if (x < warpLow)
        return x * warpK;
    if (x > warpHigh)
        return 1.0f - (1.0f - x) * warpK;
    return 0.5f;
}

float WavetableFrameReader::Read(float x) const noexcept
{
    if (table == nullptr)
        return 0.0f;
    const float p = WarpPhase(x) * 512.0f;
    std::uint32_t i = p > 0.0f ? static_cast<std::uint32_t>(p) : 0u;
    const float f = p - static_cast<float>(i);
    i &= kFrameSize - 1u;
    const std::uint32_t j = (i + 1u) & (kFrameSize - 1u);
    const float a0 = static_cast<float>(table[frameA + i]);
    const float a = a0 + (static_cast<float>(table[frameA + j]) - a0) * f;
    const float b0 = static_cast<float>(table[frameB + i]);
    const float b = b0 + (static_cast<float>(table[frameB + j]) - b0) * f;
    return ((b - a) * frameFraction + a) * outputScale;
}

// ---------------------------------------------------------------------------
// Sample window

void SampleWindow::SetStart(float y) noexcept
{
    startFraction = y;
    start = static_cast<std::int32_t>(static_cast<float>(SampleCount()) * y);
    SetLength(lengthFraction);
}

void SampleWindow::SetLength(float x) noexcept
{
    const std::int32_t H = SampleCount();
    const std::int32_t S = start;
    // A negative x makes L negative, for a window that runs backward from start. The 0.5 turns
    // bytes into 16-bit samples, and the sum is taken in 64 bits so that it cannot overflow before
    // it is limited.
    const std::int32_t L = static_cast<std::int32_t>(static_cast<float>(byteCount) * x * 0.5f);
    std::int64_t E = static_cast<std::int64_t>(S) + L;
    if (E < 0)
        E = 0;
    if (E > H)
        E = H;
    if (E == S) {
        // When both ends coincide, only a positive L opens a forward window; a zero length opens a
        // backward one.
        E = L > 0 ? static_cast<std::int64_t>(S) + kMinWindow : static_cast<std::int64_t>(S) - kMinWindow;
    } else if (E > S && E - S < kMinWindow) {
        E = static_cast<std::int64_t>(S) + kMinWindow;
    } else if (E < S && S - E < kMinWindow) {
        E = static_cast<std::int64_t>(S) - kMinWindow;
    }
    if (E > 0 || S >= kMinWindow) {
        start = static_cast<std::int32_t>(static_cast<float>(H) * startFraction);
    } else {
        // A backward window at the very beginning.
        start = kMinWindow;
        E = 0;
    }
    if (E > H) {
        start = H - kMinWindow;
        E = H;
    }
    // A sample shorter than the minimum window: keep the window inside it.
    if (start < 0)
        start = 0;
    if (start > H)
        start = H;
    if (E < 0)
        E = 0;
    lengthFraction = x;
    end = static_cast<std::int32_t>(E);
    SetLoop(loopFraction);
}

void SampleWindow::SetLoop(float x) noexcept
{
    if (!loopOn) {
        loopStart = 0;
        loopFraction = 0.0f;
    } else {
        const std::uint32_t s = static_cast<std::uint32_t>(start);
        const std::uint32_t e = static_cast<std::uint32_t>(end);
        std::int64_t P = static_cast<std::int64_t>((1.0f - x) * static_cast<float>(start) + x * static_cast<float>(end));
        std::uint32_t p = static_cast<std::uint32_t>(P);
        if (end > start) {
            // The distance to end is tested first and takes priority over the lead-in before the
            // loop. When the window is too small for it, p falls before start, perhaps wrapped
            // below zero, and the signed test puts it back on start.
            if (e - p < static_cast<std::uint32_t>(kMinWindow))
                p = e - static_cast<std::uint32_t>(kMinWindow);
            else if (p - s < static_cast<std::uint32_t>(kMinPreLoop))
                p = s + static_cast<std::uint32_t>(kMinPreLoop);
            if (static_cast<std::int32_t>(p) < start)
                p = s;
        } else {
            if (p - e < static_cast<std::uint32_t>(kMinWindow))
                p = e + static_cast<std::uint32_t>(kMinWindow);
            else if (s - p < static_cast<std::uint32_t>(kMinPreLoop))
                p = s - static_cast<std::uint32_t>(kMinPreLoop);
            if (static_cast<std::int32_t>(p) > start)
                p = s;
        }
        loopStart = static_cast<std::int32_t>(p);
        loopFraction = x;
    }
    // loopStart is 0 with the loop off, which a backward window can share as its end, so it counts
    // only while looping.
    if (start == end || (loopOn && loopStart == end)) {
        headRunning[0] = false;
        headRunning[1] = false;
    }
}

std::uint16_t SampleWindow::CrossfadeLength(std::int32_t s, std::int32_t e, std::int32_t p) noexcept
{
    const std::uint32_t S = static_cast<std::uint32_t>(s);
    const std::uint32_t E = static_cast<std::uint32_t>(e);
    const std::uint32_t P = static_cast<std::uint32_t>(p);
    const bool forward = e >= s;
    const std::uint32_t body = forward ? E - P : P - E;
    // The fade is the smaller of two limited lengths. With s = 0, p = 1000 and e = 5000 the body
    // gives 1600 and the lead-in 1000, so the result is 1000; it stays within 96 to 1600.
    const std::uint32_t a = body < 959u ? 959u : (body < 1600u ? body : 1600u);
    const std::uint32_t pre = forward ? P - S : S - P;
    const std::uint32_t c = pre < 96u ? 96u : (pre < 1600u ? pre : 1600u);
    return static_cast<std::uint16_t>(a < c ? a : c);
}

// ---------------------------------------------------------------------------
// FM / ring modulation

float FMRMKernel::Tick(float x, float g0, float g1) noexcept
{
    const float dx = x - previousInput;
    previousInput = x;
    // m shifts the read position and also stays in the stored phase. Summed over time, the
    // difference term follows x itself and so moves the phase, while the k2 term accumulates x and
    // so moves the frequency.
    const float m = (dx * 512.0f * k1 + x * k2) * (1.0f / 512.0f);
    float op[2];
    for (int i = 0; i < 2; ++i) {
        const float ph = phase[i] / 512.0f;
        const float sum = m + ph;
        float e = (sum - std::trunc(sum)) * 512.0f;
        if (e < 0.0f)
            e += 512.0f;
        const std::int32_t k = static_cast<std::int32_t>(e);
        if (period[i] != nullptr) {
            const std::int16_t t0 = period[i][k & (kPeriod - 1)];
            const std::int16_t t1 = period[i][(k + 1) & (kPeriod - 1)];
            const std::int16_t diff = static_cast<std::int16_t>(t1 - t0);
            const std::int32_t step = static_cast<std::int32_t>(static_cast<float>(diff) * (e - static_cast<float>(k)));
            const std::int16_t value = static_cast<std::int16_t>(t0 + step);
            op[i] = static_cast<float>(value) * (1.0f / 32768.0f);
        } else {
            // An operator without a table is silent, but its phase still advances.
            op[i] = 0.0f;
        }
        const float adv = increment[i] / 512.0f + ph + m;
        float np = (adv - std::trunc(adv)) * 512.0f;
        if (np < 0.0f)
            np += 512.0f;
        phase[i] = np;
    }
    const float c = (op[1] * g1 + op[0] * g0) * 0.75f;
    const float y = c * x;
    const float d = y * y * 404.56387f;
    // A rational approximation of tanh for y x 20.113773. It reaches 1 at an argument of 3, where
    // 3 x 36 / 54 / 2 = 1, and grows past it, hence the limits. With mix at 0 the output is c
    // alone, without the ring product.
    float z = y * (d + 27.0f) * 20.113773f / (9.0f * d + 27.0f);
    if (z > 1.0f)
        z = 1.0f;
    if (z < -1.0f)
        z = -1.0f;
    return ((z * 0.5691161f - c) * mix + c) * outputGain;
}

void FMRMKernel::Process(const float* in, float* out, int n, float g0, float g1) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = Tick(in[i], g0, g1);
}

// ---------------------------------------------------------------------------

void SurgeonFilterState::Clear() noexcept
{
    for (auto& row : state)
        for (float& v : row)
            v = 0.0f;
}

}  // namespace Korvane::fw_dsp
