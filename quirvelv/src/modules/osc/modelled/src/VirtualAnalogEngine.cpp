/*
 * Mixes a hard-synced pulse with a variable saw. The engine maps three parameters to frequencies,
 * widths and gains, renders the pulse into scratch and the saw into out, and blends the two in
 * out. Both oscillators hold their output back by one sample, so an edge found in the current step
 * can still correct the sample before it as well as the one after. The targets of a block are
 * stored as the starting points of the next block's ramps, which avoids jumps between blocks.
 */
#include "oscmodelled/VirtualAnalogEngine.h"

#include <algorithm>
#include <cmath>

namespace Korvane::modeled {

namespace {

// A crossing fraction kept inside the sample.
inline float Fraction01(float t) noexcept { return ClampNanLow(t, 0.0f, 1.0f); }

// Next steps before it returns, so the last of count calls lands on the target, up to rounding:
// from 0 to 1 over 4 gives 0.25, 0.5, 0.75, 1.
struct Ramp {
    float value;
    float step;
    Ramp(float from, float to, float count) noexcept : value(from), step((to - from) / count) {}
    float Next() noexcept { return value += step; }
};

// Pulse width limit of both oscillators: 0.5 at or above a quarter of the
// rate, else inside [2f, 1 - 2f].
inline float LimitPulseWidth(float pw, float f) noexcept
{
    if (f >= 0.25f)
        return 0.5f;
    // Both parts of the cycle last at least two samples this way; f = 0.1 allows 0.2 to 0.8. The
    // range narrows to 0.5 as f nears 0.25, so it meets the case above without a jump.
    return ClampNanLow(pw, 2.0f * f, 1.0f - 2.0f * f);
}

}  // namespace

void VariableSawOscillator::Render(float f, float pw, float waveshape, float* out, std::size_t size) noexcept
{
    f = std::min(f, 0.25f);
    pw = LimitPulseWidth(pw, f);
    const float n = static_cast<float>(size);
    Ramp fr(frequency, f, n);
    Ramp pwr(pulseWidth, pw, n);
    Ramp wr(shape, waveshape, n);
    constexpr float kNotch = 0.2f;

    for (std::size_t i = 0; i < size; ++i) {
        const float freq = fr.Next();
        const float p = pwr.Next();
        const float w = wr.Next();
        const float notchAmount = 1.0f - w;
        const float slopeUp = 1.0f / p;
        const float slopeDown = 1.0f / (1.0f - p);

        // Last step's plain value, plus any correction stored with it, is finished here and goes
        // out at the end of this step.
        float thisSample = nextSample;
        nextSample = 0.0f;
        phase += freq;

        if (!high && phase >= p) {
            // t is the part of the sample that has passed since the crossing. The divisor is the
            // phase advance relative to the threshold, which itself moves while the width ramps.
            // With a steady p of 0.5, freq 0.1 and phase 0.53, t is 0.3.
            const float t = Fraction01((phase - p) / (previousPulseWidth - p + freq));
            // At the crossing the notched saw jumps from p to 1 + kNotch; the two squared terms
            // spread that jump over the samples on either side.
            const float step = (kNotch + 1.0f - p) * notchAmount;
            thisSample += step * t * t * 0.5f;
            nextSample -= step * (1.0f - t) * (1.0f - t) * 0.5f;
            // The triangle has no jump here, but its slope turns from slopeUp to -slopeDown per
            // unit of phase, and freq converts that change to one per sample.
            const float slope = -(slopeUp + slopeDown) * freq * w;
            thisSample += slope * SlopeResidual(1.0f - t);
            nextSample += slope * SlopeResidual(t);
            high = true;
        } else if (phase >= 1.0f) {
            phase -= 1.0f;
            const float t = Fraction01(phase / freq);
            // At the wrap the notched saw drops from 1 + kNotch to 0, while the triangle turns
            // from falling back to rising, hence the opposite signs.
            const float step = -(1.0f + kNotch) * notchAmount;
            thisSample += step * t * t * 0.5f;
            nextSample -= step * (1.0f - t) * (1.0f - t) * 0.5f;
            const float slope = (slopeUp + slopeDown) * freq * w;
            thisSample += slope * SlopeResidual(1.0f - t);
            nextSample += slope * SlopeResidual(t);
            high = false;
        }

        const float notchSaw = phase < p ? phase : 1.0f + kNotch;
        const float triangle = phase < p ? phase * slopeUp : 1.0f - (phase - p) * slopeDown;
        nextSample += notchSaw * notchAmount + triangle * w;
        previousPulseWidth = p;
        out[i] = (2.0f * thisSample - 1.0f) / (1.0f + kNotch);
    }
    frequency = f;
    pulseWidth = pw;
    shape = waveshape;
}

// The slave makes the sound and the master only restarts it. Within one sample the order matters:
// find the master wrap, run the slave up to that instant, correct its own crossings, then apply
// the reset.
void VariableShapeOscillator::Render(float master, float slave, float pw, float waveshape, float* out,
                                     std::size_t size) noexcept
{
    master = std::min(master, 0.25f);
    slave = std::min(slave, 0.25f);
    pw = LimitPulseWidth(pw, slave);
    const float n = static_cast<float>(size);
    Ramp mr(masterFrequency, master, n);
    Ramp sr(slaveFrequency, slave, n);
    Ramp pwr(pulseWidth, pw, n);
    Ramp wr(shape, waveshape, n);

    for (std::size_t i = 0; i < size; ++i) {
        const float fm = mr.Next();
        const float fs = sr.Next();
        const float p = pwr.Next();
        const float w = wr.Next();
        // Shape 0 is a triangle, 0.5 a plain ramp and 1 a pulse that is high from p to the end of
        // the cycle. At most one of the two amounts is above zero.
        const float squareAmount = std::max(w - 0.5f, 0.0f) * 2.0f;
        const float triangleAmount = std::max(1.0f - 2.0f * w, 0.0f);
        const float slopeUp = 1.0f / p;
        const float slopeDown = 1.0f / (1.0f - p);

        auto naive = [&](float phi) noexcept {
            const float square = phi >= p ? 1.0f : 0.0f;
            const float v = (square - phi) * squareAmount + phi;
            const float tri = phi < p ? phi * slopeUp : 1.0f - (phi - p) * slopeDown;
            return v + (tri - v) * triangleAmount;
        };

        float thisSample = nextSample;
        nextSample = 0.0f;

        // Master: a wrap within this sample resets the slave at fraction
        // `resetTime` before the sample's end.
        bool reset = false;
        float resetTime = 0.0f;
        masterPhase += fm;
        if (masterPhase >= 1.0f) {
            masterPhase -= 1.0f;
            resetTime = Fraction01(masterPhase / fm);
            reset = true;
        }

        // Slave up to the end of the sample or to the reset instant; the
        // crossings on the way get their residuals, measured from the
        // crossing to the end of the sample.
        float phi = slavePhase + (reset ? (1.0f - resetTime) * fs : fs);
        if (!high && phi >= p) {
            // On a reset phi stops at the reset instant, so resetTime is added to measure from the
            // crossing to the end of the sample.
            const float t = Fraction01((phi - p) / fs + resetTime);
            thisSample += squareAmount * t * t * 0.5f;
            nextSample -= squareAmount * (1.0f - t) * (1.0f - t) * 0.5f;
            const float slope = -(slopeUp + slopeDown) * fs * triangleAmount;
            thisSample += slope * SlopeResidual(1.0f - t);
            nextSample += slope * SlopeResidual(t);
            high = true;
        }
        if (phi >= 1.0f) {
            phi -= 1.0f;
            const float t = Fraction01(phi / fs + resetTime);
            thisSample -= squareAmount * t * t * 0.5f;
            nextSample += squareAmount * (1.0f - t) * (1.0f - t) * 0.5f;
            const float slope = (slopeUp + slopeDown) * fs * triangleAmount;
            thisSample += slope * SlopeResidual(1.0f - t);
            nextSample += slope * SlopeResidual(t);
            high = false;
        }

        if (reset) {
            // The sync jump takes the slave from its value at the reset
            // instant back to its start.
            const float v = naive(phi);
            thisSample -= v * resetTime * resetTime * 0.5f;
            nextSample += v * (1.0f - resetTime) * (1.0f - resetTime) * 0.5f;
            // The slave restarts from 0 and runs for the rest of the sample: fs 0.2 with resetTime
            // 0.25 leaves it at 0.05.
            phi = fs * resetTime;
            high = false;
        }
        slavePhase = phi;

        nextSample += naive(slavePhase);
        previousPulseWidth = p;
        out[i] = 2.0f * thisSample - 1.0f;
    }
    masterFrequency = master;
    slaveFrequency = slave;
    pulseWidth = pw;
    shape = waveshape;
}

void VirtualAnalogEngine::Init(WorkBufferAllocator* allocator) noexcept
{
    pulse.Init();
    saw.Init();
    // Zero gains make the first rendered block fade in.
    previousPulseGain = 0.0f;
    previousSawGain = 0.0f;
    scratch = allocator != nullptr ? allocator->AllocateArray<float>(kScratchFloats) : nullptr;
}

float VirtualAnalogEngine::Interval(float param1) noexcept
{
    static constexpr float kIntervals[5] = {0.0f, 7.01f, 12.01f, 19.01f, 24.01f};
    const float d = ClampNanLow(2.05f * param1 - 1.025f, -1.0f, 1.0f);
    const float sign = d >= 0.0f ? 1.0f : -1.0f;
    // A factor just under 4 keeps i at 3 or less, so kIntervals[i + 1] stays inside the table.
    const float x = std::fabs(d) * 3.9999f;
    const int i = static_cast<int>(x);
    const float u = x - static_cast<float>(i);
    const float h1 = u * u * (3.0f - 2.0f * u);
    const float h2 = h1 * h1 * (3.0f - 2.0f * h1);
    return sign * (kIntervals[i] + (kIntervals[i + 1] - kIntervals[i]) * h2);
}

void VirtualAnalogEngine::Render(const ModeledEngineInputs& in, float* out, float*, std::size_t size,
                                 std::uint8_t*) noexcept
{
    if (scratch == nullptr || size > kScratchFloats)
        return;  // no scratch memory: silence

    const float interval = Interval(in.param1);
    const float f1 = EngineNoteFrequency(in.note);
    const float f2 = EngineNoteFrequency(in.note + interval);

    const float p2 = in.param2;
    const float pw1 = ClampNanLow(1.3f * p2 - 0.15f, 0.005f, 0.5f);
    // The lower half of param2 widens the pulse with the slave at the note itself; the upper half
    // raises the slave instead, by 12 semitones at 0.75 and 48 at 1.
    const float sync = p2 >= 0.5f ? (p2 - 0.5f) * (p2 - 0.5f) * 192.0f : 0.0f;
    const float fs = EngineNoteFrequency(in.note + sync);
    const float gp = std::min(8.0f * p2, 1.0f);

    const float p3 = in.param3;
    const float pw2 = ClampNanLow((p3 < 0.5f ? p3 + 0.5f : 1.0f - 2.0f * (p3 - 0.5f)) * 1.1f, 0.005f, 1.0f);
    // The saw oscillator is a pure triangle up to param3 of about 0.43 and a pure notched saw from
    // about 0.48.
    const float sawShape = ClampNanLow(10.0f - 21.0f * p3, 0.0f, 1.0f);
    // The floor of 0.02 keeps the divisor of norm above zero when param2 is 0 and gp vanishes.
    const float gs = ClampNanLow(8.0f * (1.0f - p3), 0.02f, 1.0f);

    pulse.Render(f1, fs, pw1, 1.0f, scratch, size);
    saw.Render(f2, pw2, sawShape, out, size);

    // Dividing by the larger gain keeps the stronger oscillator at its full level. With param2 at
    // 0 and param3 at 1 the saw gain is 0.02, yet sawTarget is still 0.5.
    const float norm = 1.0f / std::max(gp, gs);
    const float pulseTarget = 0.3f * gp * norm;
    const float sawTarget = 0.5f * gs * norm;
    const float n = static_cast<float>(size);
    Ramp pg(previousPulseGain, pulseTarget, n);
    Ramp sg(previousSawGain, sawTarget, n);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = sg.Next() * out[i] + pg.Next() * scratch[i];
    previousPulseGain = pulseTarget;
    previousSawGain = sawTarget;
}

}  // namespace Korvane::modeled
