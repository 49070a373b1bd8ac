#pragma once
// Signal-processing kit of the editor's analysers: a forward real FFT of a
// power-of-two size, 32-bit float buffers aligned for vector code, and the
// linear convolution of two float arrays.
//
// Linux decisions: the transform runs on FFTW in single precision. Plans are
// made once per size, when the owner is configured (plan creation is
// serialised, FFTW's planner is not thread-safe), with the estimating planner
// so that the same size always gives the same plan; a transform is then one
// call with no allocation. Buffers come from FFTW's aligned allocator.
#include <cstddef>

namespace Korvane::Platform {

// 32-bit floats on a vector-aligned block, zeroed when allocated.
class AlignedFloatBuffer {
public:
    AlignedFloatBuffer() = default;
    explicit AlignedFloatBuffer(std::size_t count);
    ~AlignedFloatBuffer();
    AlignedFloatBuffer(AlignedFloatBuffer&& other) noexcept;
    AlignedFloatBuffer& operator=(AlignedFloatBuffer&& other) noexcept;
    AlignedFloatBuffer(const AlignedFloatBuffer&) = delete;
    AlignedFloatBuffer& operator=(const AlignedFloatBuffer&) = delete;

    // Frees the old block and allocates `count` zeroed floats.
    void Reset(std::size_t count);
    float* data() { return mData; }
    const float* data() const { return mData; }
    std::size_t size() const { return mSize; }
    float& operator[](std::size_t i) { return mData[i]; }
    float operator[](std::size_t i) const { return mData[i]; }

private:
    float* mData = nullptr;
    std::size_t mSize = 0;
};

void ZeroFloats(float* dst, std::size_t count);
void CopyFloats(const float* src, float* dst, std::size_t count);

// Forward real FFT of N = 2^order samples, without scaling. The output holds
// N + 2 floats in complex-conjugate-symmetric order: re0, im0, re1, im1, ...
// re(N/2), im(N/2), the bins 0 to N/2 of the spectrum.
class RealFft {
public:
    // order 1 to 24; outside that range throws std::invalid_argument.
    explicit RealFft(int order);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int Order() const { return mOrder; }
    std::size_t Size() const { return mSize; }
    // Number of floats `Forward` writes: N + 2.
    std::size_t OutputSize() const { return mSize + 2; }

    // `in` holds N floats, `out` at least N + 2; neither needs alignment.
    // No allocation, no lock.
    void Forward(const float* in, float* out) const;

private:
    int mOrder{};
    std::size_t mSize{};
    void* mPlan = nullptr;
};

// Linear convolution: out[k] = sum over i of a[i] * b[k - i], for k in
// 0 .. na + nb - 2 (na + nb - 1 values). Empty inputs write nothing.
void ConvolveLinear(const float* a, std::size_t na, const float* b, std::size_t nb, float* out);
std::size_t ConvolutionOutputSize(std::size_t na, std::size_t nb);

} // namespace Korvane::Platform
