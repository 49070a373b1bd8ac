// Eight channels of IIR decimation side by side in AVX2 lanes. This unit
// alone is compiled for AVX2 (without fused multiply-add, so every lane keeps
// the one-channel roundings); it runs only where the processor has AVX2.
#include "DecimateLanes.h"
#include "resampling/SimdLanesAvx2.h"

namespace Korvane::dsp {

void decimatelanes::RunAvx2(Lanes& p, std::uint32_t n) noexcept
{
    Run<Avx2Lanes>(p, n);
}

}  // namespace Korvane::dsp
