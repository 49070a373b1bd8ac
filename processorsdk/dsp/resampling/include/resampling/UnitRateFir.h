#pragma once
// The converter of a factor of exactly 1, in place of a libresample handle.
// At that factor libresample's time position stays on whole input samples,
// so every output sample is one fixed FIR over the input: its left wing (the
// current sample and those before it, nearest first) summed in one float
// accumulator, its right wing (the samples after it, nearest first) in
// another, then the two added. This class does the same products and sums in
// the same order, several outputs at once in SIMD lanes, and keeps the state
// a handle keeps (its input window, the outputs held back when the caller's
// room runs out, how much input one pass takes in), so that every call
// returns the very samples, counts and used input a handle would.
//
// The taps are read off copies of a freshly opened handle by feeding one an
// impulse, the pass length by feeding another a long block with no room for
// output; Configure then runs a third beside this filter over a short test
// signal and refuses (returns false) unless every call agrees to the bit, in
// which case the caller keeps libresample.

#include <cstdint>
#include <vector>

namespace Korvane::dsp {

class UnitRateFir
{
public:
    // Reads the filter off `freshHandle` (a libresample handle opened for a
    // factor of 1 that has processed nothing; left untouched). Allocates.
    bool Configure(const void* freshHandle);
    bool Configured() const noexcept { return width > 0; }

    // As a handle that has processed nothing.
    void Fresh() noexcept;
    // resample_process at a factor of 1, not the last block.
    int Process(const float* in, int n, float* out, int room, int* used) noexcept;
    // resample_get_filter_width.
    int Width() const noexcept { return width; }

    // Four lanes of SSE2 even where the processor has AVX2 (the path of
    // processors without it).
    void UseSse2Only() noexcept { avx2 = false; }

    int LeftTaps() const noexcept { return leftCount; }
    int RightTaps() const noexcept { return rightCount; }

private:
    // y[i] for i < n around centre x[i]: the left wing over x[i], x[i-1], ...,
    // the right wing over x[i+1], x[i+2], ....
    void Filter(const float* x, float* y, int n) const noexcept;

    int width = 0;       // the handle's filter width: samples of lag
    int passInput = 0;   // most new input one pass takes in
    int leftCount = 0;   // taps on the centre sample and before it
    int rightCount = 0;  // taps after it
    bool avx2 = false;
    // Every tap repeated across eight lanes, left wing then right wing.
    std::vector<float> broadcast;
    std::vector<float> left;
    std::vector<float> right;

    std::vector<float> window;  // history then new input; 2 * width + passInput
    int windowFill = 0;
    std::vector<float> held;  // outputs the caller had no room for
    int heldCount = 0;
};

namespace unitratefir {
// The filter in eight AVX2 lanes over the first outputs in whole vectors;
// returns how many. Only called where HaveAvx2().
int FilterAvx2(const float* x, float* y, int n, const float* broadcast, int leftCount, int rightCount) noexcept;
} // namespace unitratefir

} // namespace Korvane::dsp
