/*
 * Renders an asymmetric triangle into out and then bends it in place, sample by sample, through
 * two table lookups: a blend of two neighbouring waveshaper curves, then a wavefolder curve.
 * Param3 sets the triangle's skew, param1 the curve and param2 the fold depth. Shape and fold
 * glide from the previous block's targets, and both are pulled back for high notes, where the
 * added harmonics would pass half the sample rate.
 */
#include "oscmodelled/WaveshapingEngine.h"

#include <algorithm>
#include <cmath>

namespace Korvane::modeled {

namespace {

// The curve list holds curve 4 twice, so shape index 4 mixes curve 4 with itself.
inline const std::int16_t* CurveAt(int i) noexcept
{
    return kWaveshaperCurves[i < kWaveshaperCurveCount ? i : kWaveshaperCurveCount - 1];
}

}  // namespace

void SlopeOscillator::Render(float f, float pw, float* out, std::size_t size) noexcept
{
    // The lower bound keeps freq above zero for the divisions by it in the loop.
    f = ClampNanLow(f, 0.000001f, 0.25f);
    pw = ClampNanLow(pw, 2.0f * f, 1.0f - 2.0f * f);
    const float n = static_cast<float>(size);
    const float df = (f - frequency) / n;
    const float dpw = (pw - pulseWidth) / n;
    float freq = frequency;
    float p = pulseWidth;

    for (std::size_t i = 0; i < size; ++i) {
        freq += df;
        p += dpw;
        float thisSample = nextSample;
        nextSample = 0.0f;
        phase += freq;
        // This is the change of slope per sample at each corner. The triangle has corners but no
        // jumps, so slope residuals are the only correction needed.
        const float v = (1.0f / p + 1.0f / (1.0f - p)) * freq;

        const bool below = phase < p;
        // Here high means the rising part of the cycle, so a mismatch with below marks the peak at
        // p. The wrap sets high again itself.
        if (high != below) {
            high = below;
            const float w = ClampNanLow((phase - p) / freq, 0.0f, 1.0f);
            thisSample -= v * SlopeResidual(1.0f - w);
            nextSample -= v * SlopeResidual(w);
        }
        float naive;
        if (phase >= 1.0f) {
            high = true;
            phase -= 1.0f;
            const float w = ClampNanLow(phase / freq, 0.0f, 1.0f);
            thisSample += v * SlopeResidual(1.0f - w);
            nextSample += v * SlopeResidual(w);
            naive = phase / p;
        } else {
            naive = phase < p ? phase / p : 1.0f - (phase - p) / (1.0f - p);
        }
        nextSample += naive;
        out[i] = 2.0f * thisSample - 1.0f;
    }
    frequency = f;
    pulseWidth = pw;
}

void WaveshapingEngine::Init(WorkBufferAllocator*) noexcept
{
    slope.Init();
    previousShape = 0.0f;
    previousFold = 0.0f;
}

float WaveshapingEngine::Shape(float x, float shape, float fold) noexcept
{
    // Shape 0.5 gives sp 1.99995, so curves 1 and 2 are blended almost entirely towards curve 2.
    const float sp = ClampNanLow(shape, 0.0f, 1.0001f) * 3.9999f;
    const int ci = std::min(static_cast<int>(sp), kWaveshaperCurveCount - 1);
    const float u = sp - static_cast<float>(ci);
    const std::int16_t* a = CurveAt(ci);
    const std::int16_t* b = CurveAt(ci + 1);

    // The slope sample stays within -1..1 apart from the band-limiting
    // residuals; the mask keeps the read inside the curve either way.
    float pos = 127.0f * ClampNanLow(x, -2.0f, 2.0f) + 128.0f;
    // Floor, unlike a cast, rounds negative positions down and keeps r in 0..1. Inputs -1, 0 and 1
    // land on 1, 128 and 255; since q can reach 255, each curve needs 257 entries.
    const float posFloor = std::floor(pos);
    const int q = static_cast<int>(posFloor) & 255;
    const float r = pos - posFloor;
    constexpr float kScale = 1.0f / 32768.0f;
    const float va = (static_cast<float>(a[q]) + (static_cast<float>(a[q + 1]) - static_cast<float>(a[q])) * r) * kScale;
    const float vb = (static_cast<float>(b[q]) + (static_cast<float>(b[q + 1]) - static_cast<float>(b[q])) * r) * kScale;
    const float mix = va + (vb - va) * u;

    // A mix of 0 reads the middle of the fold curve, and a larger fold sweeps more of it. The
    // upper limit holds j at 511, so the last read is entry 514.
    const float fp = ClampNanLow(mix * fold * 512.0f + 256.0f, 0.0f, 511.999f);
    const int j = static_cast<int>(fp);
    const float t = fp - static_cast<float>(j);
    const float ym1 = kWavefolderCurve[j];
    const float y0 = kWavefolderCurve[j + 1];
    const float y1 = kWavefolderCurve[j + 2];
    const float y2 = kWavefolderCurve[j + 3];
    // Cubic Hermite interpolation: t = 0 returns y0 and t = 1 returns y1, with slopes taken from
    // the outer neighbours.
    const float c = (y1 - ym1) * 0.5f;
    const float v = y0 - y1;
    const float w = c + v;
    const float aa = w + v + (y2 - y0) * 0.5f;
    const float bb = w + aa;
    return ((aa * t - bb) * t + c) * t + y0;
}

void WaveshapingEngine::Render(const ModeledEngineInputs& in, float* out, float*, std::size_t size,
                               std::uint8_t*) noexcept
{
    const float f0 = EngineNoteFrequency(in.note);
    slope.Render(f0, 0.5f + 0.45f * in.param3, out, size);

    const float s = 3.0f + 5.0f * std::fabs(in.param3 - 0.5f);
    // Falls from 1 at s * f0 = 1/32 to 0 at 0.5, half the sample rate; s grows from 3 to 5.5 as
    // the triangle gets more skewed.
    const float a = ClampNanLow(1.0f - (s * f0 - 1.0f / 32.0f) * 2.1333334f, 0.0f, 1.0f);
    const float g = a * a * a;
    const float shapeDepth = std::fabs(in.param1 - 0.5f);
    const float b =
        ClampNanLow(1.0f - ((10.0f * shapeDepth * g + 3.0f) * 2.181818f * s * f0 - 0.09090909f), 0.0f, 1.0f);
    const float k = b * b * b;

    // As g reaches 0 the shape settles at 0.5 whatever param1 is; likewise k takes the fold down
    // to 0.03.
    const float shapeTarget = 0.5f + (in.param1 - 0.5f) * g;
    const float foldTarget = 0.03f + 0.46f * in.param2 * k;
    const float n = static_cast<float>(size);
    const float dShape = (shapeTarget - previousShape) / n;
    const float dFold = (foldTarget - previousFold) / n;
    float shape = previousShape;
    float fold = previousFold;
    for (std::size_t i = 0; i < size; ++i) {
        shape += dShape;
        fold += dFold;
        out[i] = Shape(out[i], shape, fold);
    }
    previousShape = shapeTarget;
    previousFold = foldTarget;
}

}  // namespace Korvane::modeled
