// Eight "37" filters side by side in AVX2 lanes. This unit alone is compiled
// for AVX2 (without fused multiply-add, so every lane keeps the one-filter
// loop's roundings); it runs only where the processor has AVX2.
#include "VCFLanes.h"
#include "resampling/SimdLanesAvx2.h"

namespace Korvane::Processor {

void vcflanes::RunLanesAvx2(VCFBatch::Lanes& b, std::uint32_t n) noexcept
{
    RunLanes<dsp::Avx2Lanes>(b, n);
}

}  // namespace Korvane::Processor
