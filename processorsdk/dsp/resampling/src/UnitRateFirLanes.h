// The unit-rate FIR over consecutive outputs, one output a SIMD lane, written
// once over a lane-operations type `S` (resampling/SimdLanes.h). Each lane
// sums its own output's products in the scalar order: the left wing from
// zero over the centre sample and then the earlier ones, the right wing from
// zero over the later ones, then left plus right. No fused operations.
//
// Each translation unit that includes this file defines its `S` in an
// unnamed namespace, so the instantiations stay local to that unit (one unit
// is compiled for AVX2 and must not lend its code to the other).
#pragma once

namespace Korvane::dsp::unitratefir {

// Lane rows of `broadcast`: tap k repeated in floats 8k .. 8k+7.
constexpr int kRow = 8;

// y[i] for the first outputs in whole vectors; returns how many were done.
template <class S>
int FilterLanes(const float* x, float* y, int n, const float* broadcast, int leftCount, int rightCount) noexcept
{
    using V = typename S::V;
    constexpr int w = S::kWidth;
    const float* rightRows = broadcast + kRow * leftCount;
    int i = 0;
    // Four vectors at once: eight independent sums keep the adder busy.
    for (; i + 4 * w <= n; i += 4 * w) {
        V l0 = S::Zero(), l1 = S::Zero(), l2 = S::Zero(), l3 = S::Zero();
        V r0 = S::Zero(), r1 = S::Zero(), r2 = S::Zero(), r3 = S::Zero();
        for (int k = 0; k < leftCount; ++k) {
            const V h = S::LoadU(broadcast + kRow * k);
            const float* p = x + i - k;
            l0 = S::Add(l0, S::Mul(h, S::LoadU(p)));
            l1 = S::Add(l1, S::Mul(h, S::LoadU(p + w)));
            l2 = S::Add(l2, S::Mul(h, S::LoadU(p + 2 * w)));
            l3 = S::Add(l3, S::Mul(h, S::LoadU(p + 3 * w)));
        }
        for (int k = 0; k < rightCount; ++k) {
            const V h = S::LoadU(rightRows + kRow * k);
            const float* p = x + i + 1 + k;
            r0 = S::Add(r0, S::Mul(h, S::LoadU(p)));
            r1 = S::Add(r1, S::Mul(h, S::LoadU(p + w)));
            r2 = S::Add(r2, S::Mul(h, S::LoadU(p + 2 * w)));
            r3 = S::Add(r3, S::Mul(h, S::LoadU(p + 3 * w)));
        }
        S::StoreU(y + i, S::Add(l0, r0));
        S::StoreU(y + i + w, S::Add(l1, r1));
        S::StoreU(y + i + 2 * w, S::Add(l2, r2));
        S::StoreU(y + i + 3 * w, S::Add(l3, r3));
    }
    for (; i + w <= n; i += w) {
        V l = S::Zero(), r = S::Zero();
        for (int k = 0; k < leftCount; ++k)
            l = S::Add(l, S::Mul(S::LoadU(broadcast + kRow * k), S::LoadU(x + i - k)));
        for (int k = 0; k < rightCount; ++k)
            r = S::Add(r, S::Mul(S::LoadU(rightRows + kRow * k), S::LoadU(x + i + 1 + k)));
        S::StoreU(y + i, S::Add(l, r));
    }
    return i;
}

} // namespace Korvane::dsp::unitratefir
