/*
 * Meters the peak level of one or two channels: a louder sample raises the reading at once, a
 * quieter one lets it fall exponentially. Prepare has to run first, since it derives both fall
 * factors from the sample rate. The readings persist from block to block, and ProcessChannels ends
 * by publishing them as normalized parameter values.
 */
#include "framework/DigitalPPM.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Korvane::dsp {

template <std::uint32_t N>
DigitalPPMN<N>::DigitalPPMN(std::string_view moduleName) : UnitModule(moduleName, {}, N, 0)
{
    if constexpr (N == 1) {
        AppendParameter(ModuleParam("Level"));
    } else {
        for (std::uint32_t ch = 0; ch < N; ++ch)
            AppendParameter(ModuleParam("Level" + std::to_string(ch + 1)));
    }
}

template <std::uint32_t N>
void DigitalPPMN<N>::Prepare(float sampleRate, std::uint32_t)
{
    coefC = kFallRate / sampleRate;
    coefK = std::exp(-coefC);
}

template <std::uint32_t N>
void DigitalPPMN<N>::DoReset(bool)
{
    // Only the readings drop to 0; the published parameters keep their last values until
    // ProcessChannels runs again.
    readings.fill(0.0f);
}

template <std::uint32_t N>
void DigitalPPMN<N>::ProcessChannels(const float* const* channels, std::uint32_t numFrames)
{
    const float c = coefC;
    const float k = coefK;
    for (std::uint32_t i = 0; i < numFrames; ++i) {
        for (std::uint32_t ch = 0; ch < N; ++ch) {
            const float v = std::fabs(channels[ch][i]);
            float& y = readings[ch];
            if (v > y)
                y = v;
            else
                y = c * v + k * y;
        }
    }
    // The clamp touches only the published value: a reading of 1.5 stays 1.5 and shows as 1 until
    // it has fallen below that.
    for (std::uint32_t ch = 0; ch < N; ++ch)
        params[ch].SetNormalizedValue(std::min(1.0f, std::max(0.0f, readings[ch])));
}

template <std::uint32_t N>
bool DigitalPPMN<N>::Process(ProcessContext& context)
{
    // Missing channels are not read: the readings and the published values
    // stay as they are.
    if (context.inputs == nullptr || context.numInputs < N) {
        ProcessChannels(nullptr, 0);
        return true;
    }
    for (std::uint32_t ch = 0; ch < N; ++ch) {
        if (context.inputs[ch] == nullptr) {
            ProcessChannels(nullptr, 0);
            return true;
        }
    }
    ProcessChannels(context.inputs, context.numFrames);
    return true;
}

template class DigitalPPMN<1>;
template class DigitalPPMN<2>;

}  // namespace Korvane::dsp
