/*
 * Manages FFTW-allocated float blocks, runs forward real FFTs and convolves arrays by direct
 * summation. A RealFft makes its plan once, on temporary blocks, and Forward then runs that plan
 * on the caller's arrays. Making and destroying plans share one process-wide lock; running them
 * takes none.
 */
#include "VectorKit.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace Korvane::Platform {

namespace {
std::mutex& PlannerMutex()
{
    static std::mutex m;
    return m;
}
} // namespace

AlignedFloatBuffer::AlignedFloatBuffer(std::size_t count) { Reset(count); }

AlignedFloatBuffer::~AlignedFloatBuffer() { fftwf_free(mData); }

AlignedFloatBuffer::AlignedFloatBuffer(AlignedFloatBuffer&& other) noexcept
    : mData(std::exchange(other.mData, nullptr)), mSize(std::exchange(other.mSize, 0))
{
}

AlignedFloatBuffer& AlignedFloatBuffer::operator=(AlignedFloatBuffer&& other) noexcept
{
    if (this != &other) {
        fftwf_free(mData);
        mData = std::exchange(other.mData, nullptr);
        mSize = std::exchange(other.mSize, 0);
    }
    return *this;
}

void AlignedFloatBuffer::Reset(std::size_t count)
{
    // The members describe an empty buffer before the allocation, so if it throws, the destructor
    // does not free the old block again.
    fftwf_free(mData);
    mData = nullptr;
    mSize = 0;
    if (count == 0)
        return;
    mData = fftwf_alloc_real(count);
    if (mData == nullptr)
        throw std::bad_alloc();
    mSize = count;
    ZeroFloats(mData, count);
}

void ZeroFloats(float* dst, std::size_t count)
{
    // An empty buffer's pointer is null, which memset must not be given even for zero bytes.
    if (count > 0)
        std::memset(dst, 0, count * sizeof(float));
}

void CopyFloats(const float* src, float* dst, std::size_t count)
{
    if (count > 0)
        std::memmove(dst, src, count * sizeof(float));
}

RealFft::RealFft(int order) : mOrder(order), mSize(0)
{
    if (order < 1 || order > 24)
        throw std::invalid_argument("RealFft: order " + std::to_string(order) + " outside 1 to 24");
    mSize = std::size_t{1} << order;
    // The plan is made on scratch buffers and later run on the caller's
    // arrays, so it must not assume their alignment.
    AlignedFloatBuffer in(mSize);
    // N/2 + 1 complex bins take N + 2 floats: order 3 gives N = 8, 5 bins and 10 floats.
    AlignedFloatBuffer out(mSize + 2);
    std::lock_guard<std::mutex> lock(PlannerMutex());
    mPlan = fftwf_plan_dft_r2c_1d(static_cast<int>(mSize), in.data(),
                                  reinterpret_cast<fftwf_complex*>(out.data()),
                                  FFTW_ESTIMATE | FFTW_UNALIGNED | FFTW_PRESERVE_INPUT);
    if (mPlan == nullptr)
        throw std::runtime_error("RealFft: no transform plan for size " + std::to_string(mSize));
}

RealFft::~RealFft()
{
    std::lock_guard<std::mutex> lock(PlannerMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(mPlan));
}

// in and out must be separate arrays, as they were when the plan was made.
void RealFft::Forward(const float* in, float* out) const
{
    // The plan preserves its input, so the const input is only read.
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(mPlan), const_cast<float*>(in),
                          reinterpret_cast<fftwf_complex*>(out));
}

std::size_t ConvolutionOutputSize(std::size_t na, std::size_t nb)
{
    return (na == 0 || nb == 0) ? 0 : na + nb - 1;
}

void ConvolveLinear(const float* a, std::size_t na, const float* b, std::size_t nb, float* out)
{
    const std::size_t n = ConvolutionOutputSize(na, nb);
    for (std::size_t k = 0; k < n; ++k) {
        // The bounds keep i and k - i inside their arrays, and the test on k avoids unsigned
        // wrap-around. With na = 3 and nb = 2, k = 3 gives iFirst = iLast = 2, so out[3] = a[2] *
        // b[1].
        const std::size_t iFirst = k >= nb ? k - nb + 1 : 0;
        const std::size_t iLast = std::min(k, na - 1);
        float sum = 0.0f;
        for (std::size_t i = iFirst; i <= iLast; ++i)
            sum += a[i] * b[k - i];
        out[k] = sum;
    }
}

} // namespace Korvane::Platform
