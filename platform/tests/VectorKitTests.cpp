/*
 * Checks the numeric kit against results that can be worked out another way: a direct transform, a
 * pure sine and short convolutions done by hand. Outputs go into arrays with spare elements of a
 * known value, so a write past the promised size shows up. The transform is also fed unaligned
 * arrays and must leave its input as it was.
 */
#include "platform/VectorKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <complex>
#include <random>
#include <stdexcept>
#include <vector>

using namespace Korvane::Platform;

namespace {
// The textbook transform, for checking the fast one on small sizes.
std::vector<std::complex<double>> DirectDft(const std::vector<float>& x)
{
    // A real input needs only the bins from 0 to n / 2, since the rest mirror them: 8 samples give
    // 5 bins. The sum takes n steps per bin, so it suits small sizes only.
    const std::size_t n = x.size();
    std::vector<std::complex<double>> out(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
        for (std::size_t t = 0; t < n; ++t) {
            const double a = -2.0 * M_PI * double(k) * double(t) / double(n);
            out[k] += double(x[t]) * std::complex<double>(std::cos(a), std::sin(a));
        }
    return out;
}
} // namespace

TEST(RealFft, MatchesTheDirectTransformUnscaled)
{
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int order : {1, 2, 3, 5, 8}) {
        RealFft fft(order);
        ASSERT_EQ(fft.Size(), std::size_t{1} << order);
        std::vector<float> x(fft.Size());
        for (float& v : x)
            v = dist(rng);
        // Unaligned caller arrays, with a guard value past the output.
        std::vector<float> in(x.size() + 1), out(fft.OutputSize() + 2, 99.0f);
        std::copy(x.begin(), x.end(), in.begin() + 1);
        fft.Forward(in.data() + 1, out.data() + 1);
        const auto expected = DirectDft(x);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // The output holds real and imaginary parts in turn, shifted by one for the unaligned
            // start: bin 3 sits at out[7] and out[8]. Nothing is divided by N.
            EXPECT_NEAR(out[1 + 2 * k], expected[k].real(), 1e-4) << "order " << order << " bin " << k;
            EXPECT_NEAR(out[2 + 2 * k], expected[k].imag(), 1e-4) << "order " << order << " bin " << k;
        }
        EXPECT_EQ(out[fft.OutputSize() + 1], 99.0f) << "writes past N + 2";
        EXPECT_EQ(std::vector<float>(in.begin() + 1, in.end()), x) << "input changed";
    }
}

TEST(RealFft, FullScaleSineGivesHalfNAtItsBin)
{
    RealFft fft(10);
    const std::size_t n = fft.Size();
    std::vector<float> x(n), out(fft.OutputSize());
    for (std::size_t t = 0; t < n; ++t)
        x[t] = float(std::sin(2.0 * M_PI * 32.0 * double(t) / double(n)));
    fft.Forward(x.data(), out.data());
    // The sine makes 32 turns in 1024 samples, so its energy lies in bin 32, at out[64] and
    // out[65], with a size of 1024 / 2 = 512. The neighbouring bin must be empty.
    EXPECT_NEAR(std::hypot(out[64], out[65]), n / 2.0, 1e-2);
    EXPECT_NEAR(std::hypot(out[66], out[67]), 0.0, 1e-2);
}

TEST(RealFft, RefusesOrdersOutsideItsRange)
{
    // An order outside the range fails in the constructor, so no object with a bad size comes to
    // exist.
    EXPECT_THROW(RealFft(0), std::invalid_argument);
    EXPECT_THROW(RealFft(25), std::invalid_argument);
}

TEST(ConvolveLinear, Cases)
{
    struct Case { std::vector<float> a, b, expected; };
    // The full result has a + b - 1 values: 2 and 3 inputs give 4, as in 1, 3, 3, 1. An empty
    // input is the exception and gives 0 values, not 1.
    const Case cases[] = {
        {{1, 2, 3}, {1}, {1, 2, 3}},
        {{1, 2, 3}, {0, 1}, {0, 1, 2, 3}},
        {{1, 1}, {1, 2, 1}, {1, 3, 3, 1}},
        {{2}, {0.25f, 0.5f, 0.25f}, {0.5f, 1, 0.5f}},
        {{}, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(ConvolutionOutputSize(c.a.size(), c.b.size()), c.expected.size());
        // The extra last element must still be -7 after the call, or the function wrote too far.
        std::vector<float> out(c.expected.size() + 1, -7.0f);
        ConvolveLinear(c.a.data(), c.a.size(), c.b.data(), c.b.size(), out.data());
        for (std::size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_FLOAT_EQ(out[k], c.expected[k]) << k;
        EXPECT_EQ(out.back(), -7.0f);
    }
}

TEST(AlignedFloatBuffer, ZeroedAlignedAndMovable)
{
    // The size is no multiple of 4, so there is a tail to be zeroed after the last full group of
    // four floats.
    AlignedFloatBuffer buffer(1027);
    ASSERT_EQ(buffer.size(), 1027u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % 16, 0u);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0.0f);
    buffer[3] = 1.5f;
    AlignedFloatBuffer moved(std::move(buffer));
    EXPECT_EQ(moved[3], 1.5f);
    // The moved-from buffer must report itself as empty, because its storage now belongs to the
    // other one.
    EXPECT_EQ(buffer.size(), 0u);
    moved.Reset(0);
    EXPECT_EQ(moved.data(), nullptr);
}
