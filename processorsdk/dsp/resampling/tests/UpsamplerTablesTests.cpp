#include <cmath>
#include <complex>
#include <numeric>

#include <gtest/gtest.h>

#include "resampling/UpsamplerTables.h"

using Korvane::dsp::IIRDesign;
using Korvane::dsp::UpsamplerFIRKernels;
using Korvane::dsp::UpsamplerIIRDesigns;

namespace {

// |H(e^jw)| of a design including its gain.
double Magnitude(const IIRDesign& d, double w)
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> h = d.gain;
    for (int i = 0; i < d.sectionCount; ++i) {
        h *= (1.0 + static_cast<double>(d.numerators[i]) * z1 + z2)
             / (1.0 + static_cast<double>(d.denominatorPairs[2 * i]) * z1
                + static_cast<double>(d.denominatorPairs[2 * i + 1]) * z2);
    }
    return std::abs(h);
}

struct IIRCase
{
    uint32_t factor;
    float gain;
    int32_t mode;
};

TEST(UpsamplerIIRDesigns, GainModeAndOrderPerFactor)
{
    const IIRCase cases[] = {
        {2, 0.0030733873f, 4},   {4, 0.000114154296f, 5}, {6, 3.9815746e-5f, 5},
        {8, 2.3654547e-5f, 5},   {16, 1.11843365e-5f, 5}, {32, 8.651072e-6f, 5},
    };
    for (const auto& c : cases) {
        const IIRDesign& d = UpsamplerIIRDesigns::Get(c.factor);
        EXPECT_EQ(d.gain, c.gain) << c.factor;
        EXPECT_EQ(d.mode, c.mode) << c.factor;
        EXPECT_EQ(d.sectionCount, 8) << c.factor;
        ASSERT_EQ(d.numerators.size(), 8u) << c.factor;
        ASSERT_EQ(d.denominatorPairs.size(), 16u) << c.factor;
        // A usable low-pass at that gain: unity at DC, every pole inside the
        // unit circle, and the images above the low-rate Nyquist frequency
        // pushed far down.
        EXPECT_NEAR(Magnitude(d, 0.0), 1.0, 1e-3) << c.factor;
        EXPECT_NEAR(Magnitude(d, 0.5 * M_PI / c.factor), 1.0, 0.02) << c.factor;
        for (int i = 0; i < 8; ++i) {
            const double a1 = d.denominatorPairs[2 * i], a2 = d.denominatorPairs[2 * i + 1];
            EXPECT_LT(a2, 1.0) << c.factor;
            EXPECT_LT(std::fabs(a1), 1.0 + a2) << c.factor;
        }
        for (double w = 1.05 * M_PI / c.factor; w < M_PI; w += 0.01)
            EXPECT_LT(Magnitude(d, w), 1e-4) << c.factor << " w=" << w;
    }
}

TEST(UpsamplerIIRDesigns, FallbackForFactorsWithoutDesign)
{
    for (uint32_t factor : {0u, 1u, 3u, 5u, 64u}) {
        const IIRDesign& d = UpsamplerIIRDesigns::Get(factor);
        EXPECT_EQ(d.gain, 0.0f);
        EXPECT_EQ(d.mode, 0);
        EXPECT_EQ(d.sectionCount, 1);
        EXPECT_EQ(d.numerators, std::vector<float>{0.0f});
        EXPECT_EQ(d.denominatorPairs, (std::vector<float>{0.0f, 0.0f}));
    }
}

struct FIRCase
{
    uint32_t factor;
    std::size_t taps;
    float sum;  // 0: not checked
    bool symmetric;
};

TEST(UpsamplerFIRKernels, TapCountsCentreAndSums)
{
    const FIRCase cases[] = {
        {2, 97, 0.99969f, true},  {4, 193, 0.99963f, true}, {6, 289, 0.99967f, true},
        {8, 385, 0.0f, false},    {16, 769, 0.0f, false},   {32, 1537, 0.0f, false},
    };
    for (const auto& c : cases) {
        const std::vector<float>& h = UpsamplerFIRKernels::Get(c.factor);
        ASSERT_EQ(h.size(), c.taps) << c.factor;
        ASSERT_EQ(h.size(), 48 * c.factor + 1) << c.factor;
        const std::size_t centre = 24 * c.factor;
        const auto peak = std::max_element(h.begin(), h.end());
        const double sum = std::accumulate(h.begin(), h.end(), 0.0);
        if (c.symmetric) {
            EXPECT_EQ(static_cast<std::size_t>(peak - h.begin()), centre) << c.factor;
            for (std::size_t i = 0; i < h.size(); ++i)
                ASSERT_EQ(h[i], h[h.size() - 1 - i]) << c.factor << " tap " << i;
        }
        if (c.sum != 0.0f)
            EXPECT_NEAR(sum, c.sum, 5e-6) << c.factor;
        else
            EXPECT_NEAR(sum, 1.0, 1e-3) << c.factor;
        // Low-pass: the response at the low-rate Nyquist frequency and above is small.
        for (double f = 0.6 / c.factor; f <= 0.5; f += 0.013) {
            std::complex<double> r = 0.0;
            for (std::size_t i = 0; i < h.size(); ++i)
                r += static_cast<double>(h[i]) * std::polar(1.0, -2.0 * M_PI * f * static_cast<double>(i));
            EXPECT_LT(std::abs(r), 1e-3) << c.factor << " f=" << f;
        }
    }
    EXPECT_FLOAT_EQ(UpsamplerFIRKernels::Get(2)[48], 0.9473276f / 2.0f);
}

TEST(UpsamplerFIRKernels, OneTapKernelForFactorsWithoutKernel)
{
    for (uint32_t factor : {0u, 1u, 3u, 5u, 12u})
        EXPECT_EQ(UpsamplerFIRKernels::Get(factor), std::vector<float>{1.0f});
}

} // namespace
