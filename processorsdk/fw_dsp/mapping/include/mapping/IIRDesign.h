#pragma once
// One IIR low-pass design as a cascade of second-order sections, each
// H(z) = (1 + b z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2), plus an overall gain.

#include <cstdint>
#include <vector>

namespace Korvane::dsp {

struct IIRDesign
{
    float gain = 0.0f;
    std::vector<float> numerators;        // b of each section
    std::vector<float> denominatorPairs;  // a1, a2 of each section, interleaved
    int32_t mode = 0;                     // latency of the consuming filter, in samples
    int32_t sectionCount = 0;

    IIRDesign() = default;
    IIRDesign(float gain_, std::vector<float> numerators_, std::vector<float> denominatorPairs_,
              int32_t mode_, int32_t sectionCount_)
        : gain(gain_)
        , numerators(std::move(numerators_))
        , denominatorPairs(std::move(denominatorPairs_))
        , mode(mode_)
        , sectionCount(sectionCount_)
    {
    }
};

} // namespace Korvane::dsp
