/*
 * Each block renders two grainlets at the same note frequency, the first into out and the second
 * into aux, then writes their high-passed sum to out. The second formant is the first one times a
 * ratio set by param1. Render recomputes the filter coefficients every block, so filterState alone
 * carries the filter from one block to the next.
 */
#include "oscmodelled/GrainEngine.h"

#include <algorithm>

namespace Korvane::modeled {

void GrainEngine::Init(WorkBufferAllocator*) noexcept
{
    grainlet[0].Init();
    grainlet[1].Init();
    filterG = 0.03142751f;
    filterNorm = 0.96953011f;
    filterState = 0.0f;
}

void GrainEngine::Render(const ModeledEngineInputs& in, float* out, float* aux, std::size_t size,
                         std::uint8_t*) noexcept
{
    const float f0 = EngineNoteFrequency(in.note);
    const float f1 = EngineNoteFrequency(24.0f + 84.0f * in.param2);
    const float ratio = SemitoneRatio(48.0f * in.param1 - 24.0f);

    const float b = in.param1 < 0.5f ? 1.0f - 2.0f * in.param1 : 0.0f;
    // At param1 0.25, b is 0.5 and bleed is 0.75; from param1 0.5 up both are 0.
    const float bleed = b * (2.0f - b);
    // The shape control fades out for high notes, leaving 0.33.
    const float shape = 0.33f + (in.param3 - 0.33f) * std::max(1.0f - 24.0f * f0, 0.0f);

    grainlet[0].Render(f0, f1, shape, bleed, out, size);
    grainlet[1].Render(f0, f1 * ratio, shape, bleed, aux, size);

    // One-pole high-pass at 0.3 x the note frequency removes the grains' offset.
    const float a = 0.3f * f0;
    // This cubic approximates tan(pi * a), the coefficient that the trapezoidal one-pole in the
    // loop needs.
    const float g = a * (3.14159265f + 11.583945f * a * a);
    const float h = 1.0f / (1.0f + g);
    filterG = g;
    filterNorm = h;
    float state = filterState;
    for (std::size_t i = 0; i < size; ++i) {
        const float x = out[i] + aux[i];
        const float low = (g * x + state) * h;
        state = g * (x - low) + low;
        out[i] = x - low;
    }
    filterState = state;
}

}  // namespace Korvane::modeled
