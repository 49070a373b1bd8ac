/*
 * Synthesises struck, resonant sounds by sending a short click through a bank of band-pass
 * filters, one per mode. Init obtains the scratch block and calls Reset, which clears the filters
 * and sets the level of each mode. Render low-passes the click into scratch, works out the tuning,
 * decay and gain of the modes from the smoothed structure value and the other inputs, then adds
 * the filtered modes to the output. Filter states carry over between blocks, so a strike keeps
 * ringing after its click.
 */
#include "oscmodes2/ModalEngine.h"

#include <algorithm>

namespace Korvane::modeled {

// The zeros at entries 16 to 19 make a small region with exact harmonics. The last entry repeats
// its neighbour because Stiffness reads i + 1 even at the top, where i = 64.
const float ModalEngine::kStiffness[kStiffnessEntries] = {
    -0.0625f,    -0.0585938f, -0.0546875f, -0.0507812f, -0.046875f,  -0.0429688f, -0.0390625f, -0.0351562f,
    -0.03125f,   -0.0273438f, -0.0234375f, -0.0195312f, -0.015625f,  -0.0117188f, -0.0078125f, -0.00390625f,
    0.0f,        0.0f,        0.0f,        0.0f,        0.00100958f, 0.00241608f, 0.00400225f, 0.00579107f,
    0.0078084f,  0.0100835f,  0.0126492f,  0.0155426f,  0.0188057f,  0.0224857f,  0.0266358f,  0.0313161f,
    0.0365944f,  0.0425469f,  0.0492598f,  0.0568304f,  0.0653681f,  0.0749965f,  0.085855f,   0.0981006f,
    0.111911f,   0.127485f,   0.145049f,   0.164857f,   0.187195f,   0.212387f,   0.240797f,   0.272837f,
    0.30897f,    0.349719f,   0.395674f,   0.4475f,     0.505946f,   0.571859f,   0.646192f,   0.730022f,
    0.824561f,   0.931178f,   1.00004f,    1.00564f,    1.04801f,    1.18399f,    1.4571f,     2.0f,
    2.0f,        2.0f,
};

// Approximates tan(pi x) for x as a fraction of the sample rate. At x = 0.25 it gives about 0.998,
// and at the 0.499 cap it is still a moderate 4.55.
float ModalEngine::Tan(float x) noexcept
{
    const float x2 = x * x;
    return x * (3.14159265f + 10.108047f * x2 + 55.787388f * x2 * x2);
}

float ModalEngine::Stiffness(float s) noexcept
{
    float p = 64.0f * s;
    if (!(p > 0.0f))
        p = 0.0f;
    if (p > 64.0f)
        p = 64.0f;
    const int i = static_cast<int>(p);
    const float f = p - static_cast<float>(i);
    return kStiffness[i] + (kStiffness[i + 1] - kStiffness[i]) * f;
}

void ModalEngine::Init(WorkBufferAllocator* allocator) noexcept
{
    // If this stays null, Render writes zeros and returns.
    scratch = allocator != nullptr ? allocator->AllocateArray<float>(32) : nullptr;
    structure = 0.0f;
    Reset();
}

void ModalEngine::Reset() noexcept
{
    exciterS1 = exciterS2 = 0.0f;
    std::fill(std::begin(s1), std::end(s1), 0.0f);
    std::fill(std::begin(s2), std::end(s2), 0.0f);
    // A recurrence that steps through a cosine without calling cos: y0 runs as 0.5, 0.4982 and so
    // on, so the levels start at 0.25 and fall slowly at first.
    float y0 = 0.5f;
    float y1 = 0.49819997f;
    for (int i = 0; i < kModes; ++i) {
        amplitude[i] = (y0 + 0.5f) * 0.25f;
        const float next = 1.9927999f * y0 - y1;
        y1 = y0;
        y0 = next;
    }
}

void ModalEngine::Render(const ModeledEngineInputs& in, float* out, float*, std::size_t size,
                         std::uint8_t*) noexcept
{
    // Matches the 32 floats in scratch; samples beyond that are not written.
    if (size > 32)
        size = 32;
    std::fill(out, out + size, 0.0f);
    if (scratch == nullptr)
        return;

    // Moves 1% of the remaining distance per block, so about 63% of a jump is covered after 100
    // blocks.
    structure += 0.01f * (in.param1 - structure);
    const float f0 = EngineNoteFrequency(in.note);

    // Exciter: a click at the rising edge, low-passed.
    const float accent = in.accent;
    const float a = 0.25f * accent;
    // Accent closes up to a quarter of the gap to 1: a param2 of 0.5 with full accent gives 0.625,
    // and an input of 1 stays at 1.
    const float brightness = in.param2 + a * (1.0f - in.param2);
    const float damping = in.param3 + a * (1.0f - in.param3);
    const float fc = std::min(2.0f * f0 * SemitoneRatio((brightness * (2.0f - brightness) - 0.5f) * 60.0f), 0.499f);
    std::fill(scratch, scratch + size, 0.0f);
    // Dividing by fc makes the click taller when the cutoff is low, offsetting what the filter
    // takes away.
    if ((in.trigger & 1) != 0 && size > 0)
        scratch[0] = (0.12f + 0.08f * accent - 0.06f * damping - 0.04f * accent * damping) *
                     SemitoneRatio(24.0f * fc * fc) / fc;
    {
        const float g = Tan(fc);
        const float r = 1.0f / 1.5f;
        // Solves the filter's feedback for the current sample, so hp can be computed without a
        // one-sample delay.
        const float h = 1.0f / ((r + g) * g + 1.0f);
        float z1 = exciterS1, z2 = exciterS2;
        for (std::size_t i = 0; i < size; ++i) {
            const float hp = (scratch[i] - (r + g) * z1 - z2) * h;
            const float bp = g * hp + z1;
            z1 = g * hp + bp;
            const float lp = g * bp + z2;
            z2 = g * bp + lp;
            scratch[i] = lp;
        }
        exciterS1 = z1;
        exciterS2 = z2;
    }

    // Resonator.
    float k = Stiffness(structure);
    // Scales the base so that the third mode lands on 3 x f0 whatever the stiffness. With k = 0.1
    // the divisor is 1.198, so the first mode drops to about 0.835 x f0.
    const float f = f0 / (1.0f + k + k * (k >= 0.0f ? 0.98f : 0.93f));
    const float qRoot = SemitoneRatio(79.7f * damping);
    float q = 500.0f * qRoot * qRoot;
    const float e = brightness * (1.0f - 0.3f * damping) * (1.0f - 0.3f * structure);
    // Multiplies q once per mode, so higher modes decay faster. It runs from 0.15 at e = 0 up to
    // 1, where q is the same for the whole bank.
    const float loss = e * (2.0f - e) * 0.85f + 0.15f;

    float harmonic = f;
    float stretch = 1.0f;
    float g[kModes], r[kModes], h[kModes], gain[kModes];
    for (int i = 0; i < kModes; ++i) {
        float fi = std::min(harmonic * stretch, 0.499f);
        if (!(fi > 0.0f))
            fi = 0.0f;
        const float qi = 1.0f + fi * q;
        // Fades modes out towards half the sample rate; one held at the 0.499 cap keeps just 0.002
        // of its level.
        gain[i] = (1.0f - 2.0f * fi) * amplitude[i];
        q *= loss;
        harmonic += f;
        stretch += k;
        // Shrinking k bounds the stretch. From the lowest entry, -0.0625, the steps sum to at most
        // -0.893, so the stretch stays positive.
        k *= k >= 0.0f ? 0.98f : 0.93f;
        g[i] = Tan(fi);
        r[i] = 1.0f / qi;
        h[i] = 1.0f / (g[i] * (r[i] + g[i]) + 1.0f);
    }
    // Four modes at a time over the block.
    for (int base = 0; base < kModes; base += 4) {
        float z1[4], z2[4];
        for (int m = 0; m < 4; ++m) {
            z1[m] = s1[base + m];
            z2[m] = s2[base + m];
        }
        for (std::size_t i = 0; i < size; ++i) {
            const float x = scratch[i];
            float sum = 0.0f;
            for (int m = 0; m < 4; ++m) {
                const int j = base + m;
                const float hp = (x - (r[j] + g[j]) * z1[m] - z2[m]) * h[j];
                const float bp = g[j] * hp + z1[m];
                z1[m] = g[j] * hp + bp;
                const float lp = g[j] * bp + z2[m];
                z2[m] = g[j] * bp + lp;
                sum += bp * gain[j];
            }
            out[i] += sum;
        }
        for (int m = 0; m < 4; ++m) {
            s1[base + m] = z1[m];
            s2[base + m] = z2[m];
        }
    }
}

}  // namespace Korvane::modeled
