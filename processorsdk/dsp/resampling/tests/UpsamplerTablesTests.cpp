/*
 * Checks the stored upsampler filters against reference numbers and against the frequency response
 * computed from their coefficients. The IIR tests evaluate a design through Magnitude, while the
 * FIR tests sum the taps directly at each frequency. Both kinds of table are looked up by factor,
 * and a factor without an entry yields a shared fallback object, so several checks compare
 * addresses rather than values. Frequencies are relative to the design rate, which is the factor
 * times the base rate, so band edges are divided by the factor.
 */
#include <cmath>
#include <complex>
#include <algorithm>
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
    // A delay of one sample is e^-jw on the unit circle, and z2 is the delay of two samples.
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    std::complex<double> h = d.gain;
    for (int i = 0; i < d.sectionCount; ++i) {
        // Only the middle numerator coefficient is stored, as the outer two are fixed at 1.
        // Denominators are interleaved as a1, a2, so section 7 reads entries 14 and 15.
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
    // Compared with the design's mode field: 4 for factor 2, 5 for the other factors.
    int32_t latency;
    float first[3];  // b1, a1, a2 of the first section
    float last[3];   // of the eighth
    double halfBaseRateDb;
};

TEST(UpsamplerIIRDesigns, ReferenceValuesPerFactor)
{
    const IIRCase cases[] = {
        {2, 0.0030733873f, 4, {1.973124f, 0.34268466f, 0.034826297f}, {0.35665116f, -0.16560659f, 0.88158149f}, -21.3},
        // Factor 3 (factor 6 halved at a doubled base rate), same recipe.
        {3, 0.000333509961f, 5, {1.91309297f, -0.250418603f, 0.0212998092f}, {-0.784004688f, -1.12906468f, 0.903199613f}, -33.5},
        {4, 0.0001141543f, 5, {1.8307447f, -0.5803948f, 0.089085124f}, {-1.2798926f, -1.4854703f, 0.92285824f}, -37.0},
        {6, 3.9815746e-05f, 5, {1.6127468f, -0.9576183f, 0.23271392f}, {-1.6680487f, -1.7507203f, 0.94627851f}, -39.3},
        {8, 2.3654547e-05f, 5, {1.3459474f, -1.172941f, 0.34645474f}, {-1.8108838f, -1.8485841f, 0.95902836f}, -40.1},
        {16, 1.1184336e-05f, 5, {0.22098373f, -1.5445631f, 0.59737033f}, {-1.9521376f, -1.9512854f, 0.9791072f}, -40.9},
        {32, 8.6510718e-06f, 5, {-1.0528512f, -1.7594951f, 0.77425498f}, {-1.9879977f, -1.9824874f, 0.98947459f}, -41.0},
    };
    for (const auto& c : cases) {
        const IIRDesign& d = UpsamplerIIRDesigns::Get(c.factor);
        EXPECT_FLOAT_EQ(d.gain, c.gain) << c.factor;
        EXPECT_EQ(d.mode, c.latency) << c.factor;
        EXPECT_EQ(d.sectionCount, 8) << c.factor;
        // The size checks are fatal because the lines below index up to 7 and 15.
        ASSERT_EQ(d.numerators.size(), 8u) << c.factor;
        ASSERT_EQ(d.denominatorPairs.size(), 16u) << c.factor;
        EXPECT_FLOAT_EQ(d.numerators[0], c.first[0]) << c.factor;
        EXPECT_FLOAT_EQ(d.denominatorPairs[0], c.first[1]) << c.factor;
        EXPECT_FLOAT_EQ(d.denominatorPairs[1], c.first[2]) << c.factor;
        EXPECT_FLOAT_EQ(d.numerators[7], c.last[0]) << c.factor;
        EXPECT_FLOAT_EQ(d.denominatorPairs[14], c.last[1]) << c.factor;
        EXPECT_FLOAT_EQ(d.denominatorPairs[15], c.last[2]) << c.factor;
        // Unity at 0 Hz, the listed level at half the base rate, and at
        // least 100 dB down from 5/9 of the base rate to half the design rate.
        EXPECT_NEAR(Magnitude(d, 0.0), 1.0, 1e-5) << c.factor;
        // Half the base rate is pi / factor here, so pi / 2 for factor 2, where the expected level
        // is -21.3 dB.
        EXPECT_NEAR(20.0 * std::log10(Magnitude(d, M_PI / c.factor)), c.halfBaseRateDb, 0.1) << c.factor;
        for (double w = 2.0 * M_PI * (5.0 / 9.0) / c.factor; w <= M_PI; w += 0.003)
            EXPECT_LT(Magnitude(d, w), 1.05e-5) << c.factor << " w=" << w;
    }
    // Both names must return the same object, not just equal copies.
    EXPECT_EQ(&Korvane::dsp::IIRDesignTable::Get(2), &UpsamplerIIRDesigns::Get(2));
}

// Every factor the upsampler can reach from its factor list {2, 4, 6, 8},
// directly or halved at a doubled base rate, has a real entry in both
// tables; only factor 1, which needs no filter, has none.
TEST(UpsamplerTables, EveryReachableFactorHasAnEntry)
{
    // Halving the listed factors adds only 3 and 1; 16 and 32 are checked as well.
    for (uint32_t factor : {2u, 3u, 4u, 6u, 8u, 16u, 32u}) {
        EXPECT_TRUE(UpsamplerIIRDesigns::Has(factor)) << factor;
        EXPECT_TRUE(UpsamplerFIRKernels::Has(factor)) << factor;
        EXPECT_NE(&UpsamplerIIRDesigns::Get(factor), &Korvane::dsp::EmptyIIRDesign()) << factor;
        EXPECT_NE(&UpsamplerFIRKernels::Get(factor), &Korvane::dsp::UnitFIRKernel()) << factor;
        EXPECT_GT(UpsamplerIIRDesigns::Get(factor).gain, 0.0f) << factor;
    }
    EXPECT_FALSE(UpsamplerIIRDesigns::Has(1));
    EXPECT_FALSE(UpsamplerFIRKernels::Has(1));
}

TEST(UpsamplerIIRDesigns, FallbackForFactorsWithoutDesign)
{
    // There is no rounding to a neighbouring design: 12 and 24 are multiples of supported factors
    // and still get the fallback. Its gain of 0 makes the whole response zero, and its single
    // section has matching array sizes, so a loop over sectionCount stays in bounds.
    for (uint32_t factor : {0u, 1u, 5u, 7u, 9u, 12u, 24u, 64u}) {
        const IIRDesign& d = UpsamplerIIRDesigns::Get(factor);
        EXPECT_EQ(&d, &Korvane::dsp::EmptyIIRDesign());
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
    float centre, next, first, second;
    // Sum of all taps, which is the gain at 0 Hz.
    double sum;
};

TEST(UpsamplerFIRKernels, ReferenceTapsPerFactor)
{
    const FIRCase cases[] = {
        {2, 97, 0.47366381f, 0.3168146f, 0.00010720708f, 4.013885e-05f, 0.99968917},
        {3, 145, 0.315775037f, 0.266317934f, 7.1928429e-05f, 4.33769128e-05f, 0.99967607},
        {4, 193, 0.23683305f, 0.21550927f, 6.1712912e-05f, 3.594119e-05f, 0.99967285},
        {6, 289, 0.15788887f, 0.15147188f, 5.3676675e-05f, 2.4553101e-05f, 0.99967102},
        {8, 385, 0.11841351f, 0.11569182f, 5.0097118e-05f, 1.8122291e-05f, 0.99967117},
        {16, 769, 0.059206609f, 0.058864616f, 4.5425841e-05f, 8.6494128e-06f, 0.99967075},
        {32, 1537, 0.029604202f, 0.029561393f, 4.3397635e-05f, 4.1953645e-06f, 0.99966981},
    };
    // A dense-grid Parks-McClellan design with these lengths, edges and
    // weights agrees with the reference taps to within about 2e-6 each; the
    // stored kernels are such a design (they meet the reference to 2e-8).
    constexpr float kTol = 2e-6f;
    for (const auto& c : cases) {
        const std::vector<float>& h = UpsamplerFIRKernels::Get(c.factor);
        ASSERT_EQ(h.size(), c.taps) << c.factor;
        ASSERT_EQ(h.size(), 48 * c.factor + 1) << c.factor;
        // The length is odd, so one tap is the exact middle: factor 2 has 97 taps with the centre
        // at 48.
        const std::size_t centre = 24 * c.factor;
        EXPECT_NEAR(h[centre], c.centre, kTol) << c.factor;
        EXPECT_NEAR(h[centre + 1], c.next, kTol) << c.factor;
        EXPECT_NEAR(h[0], c.first, kTol) << c.factor;
        EXPECT_NEAR(h[1], c.second, kTol) << c.factor;
        // max_element returns the first maximum, so an equal tap left of the centre would fail
        // here too.
        EXPECT_EQ(std::max_element(h.begin(), h.end()) - h.begin(), static_cast<std::ptrdiff_t>(centre)) << c.factor;
        // Exact equality is required, since mirrored taps give linear phase with a delay of 24 *
        // factor samples.
        for (std::size_t i = 0; i < h.size(); ++i)
            ASSERT_EQ(h[i], h[h.size() - 1 - i]) << c.factor << " tap " << i;
        // The 0.0 start value makes the sum run in double; a float start would add rounding error
        // to a check this tight.
        EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), c.sum, 5e-6) << c.factor;
        // Stopband from 23/44.1 of the base rate: about -82 dB.
        for (double f = 0.5215420 / c.factor; f <= 0.5; f += 0.0021) {
            // The response at f cycles per sample, summed tap by tap. For factor 2 the sweep
            // starts near 0.2608 and ends at 0.5, half the design rate.
            std::complex<double> r = 0.0;
            for (std::size_t i = 0; i < h.size(); ++i)
                r += static_cast<double>(h[i]) * std::polar(1.0, -2.0 * M_PI * f * static_cast<double>(i));
            EXPECT_LT(std::abs(r), 9e-5) << c.factor << " f=" << f;
        }
    }
    EXPECT_EQ(&Korvane::dsp::FIRKernelTable::Get(4), &UpsamplerFIRKernels::Get(4));
}

TEST(UpsamplerFIRKernels, OneTapKernelForFactorsWithoutKernel)
{
    // Unlike the IIR fallback, a single tap of 1 passes its input through unchanged.
    for (uint32_t factor : {0u, 1u, 5u, 7u, 9u, 12u, 24u}) {
        EXPECT_EQ(UpsamplerFIRKernels::Get(factor), std::vector<float>{1.0f});
        EXPECT_EQ(&UpsamplerFIRKernels::Get(factor), &Korvane::dsp::UnitFIRKernel());
    }
}

} // namespace
