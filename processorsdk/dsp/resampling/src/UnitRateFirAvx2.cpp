// The unit-rate FIR in eight AVX2 lanes. This unit alone is compiled for AVX2
// (without fused multiply-add, so every lane keeps the scalar roundings); it
// runs only where the processor has AVX2.
#include "UnitRateFirLanes.h"
#include "resampling/SimdLanesAvx2.h"
#include "resampling/UnitRateFir.h"

namespace Korvane::dsp {

int unitratefir::FilterAvx2(const float* x, float* y, int n, const float* broadcast, int leftCount,
                            int rightCount) noexcept
{
    return FilterLanes<Avx2Lanes>(x, y, n, broadcast, leftCount, rightCount);
}

} // namespace Korvane::dsp
