#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "resampling/RateConverter.h"
#include "resampling/UpsamplerTables.h"

using Korvane::dsp::RateConverter;
using Korvane::dsp::UpsamplerFIRKernels;

namespace {

double Rms(const std::vector<float>& v, std::size_t from)
{
    double s = 0.0;
    for (std::size_t i = from; i < v.size(); ++i)
        s += static_cast<double>(v[i]) * v[i];
    return std::sqrt(s / static_cast<double>(v.size() - from));
}

// Sign changes from below to above zero.
int RisingCrossings(const std::vector<float>& v, std::size_t from)
{
    int n = 0;
    for (std::size_t i = from + 1; i < v.size(); ++i)
        n += (v[i - 1] < 0.0f && v[i] >= 0.0f) ? 1 : 0;
    return n;
}

TEST(RateConverter, FIRFactor2ImpulseIsTheKernelScaledByTwo)
{
    RateConverter c(2, RateConverter::kFIR, 64);
    std::vector<float> x(64, 0.0f), y(128, 1.0f);
    x[0] = 1.0f;
    c.Interpolate(x.data(), y.data(), 64);
    const std::vector<float>& h = UpsamplerFIRKernels::Get(2);
    for (std::size_t m = 0; m < h.size(); ++m)
        EXPECT_FLOAT_EQ(y[m], 2.0f * h[m]) << m;
    for (std::size_t m = h.size(); m < y.size(); ++m)
        EXPECT_EQ(y[m], 0.0f) << m;
    EXPECT_NEAR(y[48], 0.9473276f, 2e-5f);
}

TEST(RateConverter, FIRFactor2DecimatedConstantSettlesToTheTapSum)
{
    RateConverter c(2, RateConverter::kFIR, 64);
    std::vector<float> u(128, 1.0f), z(64);
    for (int i = 0; i < 3; ++i)
        c.Decimate(u.data(), z.data(), 64);
    EXPECT_NEAR(z.back(), 0.99969f, 5e-6f);
}

TEST(RateConverter, FactorWithoutTableEntry)
{
    RateConverter fir(3, RateConverter::kFIR, 8);
    EXPECT_EQ(fir.GetLatency(), 0u);
    const float x[4] = {0.5f, -1.0f, 0.25f, 2.0f};
    float y[12];
    fir.Interpolate(x, y, 4);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(y[3 * t], 3.0f * x[t]);
        EXPECT_EQ(y[3 * t + 1], 0.0f);
        EXPECT_EQ(y[3 * t + 2], 0.0f);
    }
    const float u[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    float z[3];
    fir.Decimate(u, z, 3);
    EXPECT_EQ(z[0], 1.0f);
    EXPECT_EQ(z[1], 4.0f);
    EXPECT_EQ(z[2], 7.0f);

    // The IIR family has no design for 3: the fallback delivers silence.
    RateConverter iir(3, RateConverter::kIIR, 8);
    EXPECT_EQ(iir.GetLatency(), 0u);
    iir.Interpolate(x, y, 4);
    for (float v : y)
        EXPECT_EQ(v, 0.0f);
}

TEST(RateConverter, LatencyPerFactorAndFamily)
{
    struct Case
    {
        uint32_t factor;
        uint32_t iir;
    } cases[] = {{2, 4}, {4, 5}, {6, 5}, {8, 5}, {16, 5}, {32, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(RateConverter(c.factor, RateConverter::kIIR, 16).GetLatency(), c.iir) << c.factor;
        EXPECT_EQ(RateConverter(c.factor, RateConverter::kFIR, 16).GetLatency(), 48u) << c.factor;
    }
    // Factors above 32 are limited to 32 and get its designs.
    const RateConverter big(64, RateConverter::kIIR, 16);
    EXPECT_EQ(big.GetFactor(), 32u);
    EXPECT_EQ(big.GetLatency(), 5u);
}

TEST(RateConverter, IIRZerosAfterClearStayZero)
{
    RateConverter c(2, RateConverter::kIIR, 16);
    std::vector<float> x(16, 1.0f), y(32);
    c.Interpolate(x.data(), y.data(), 16);
    EXPECT_NE(y.back(), 0.0f);
    c.ClearState();
    std::fill(x.begin(), x.end(), 0.0f);
    c.Interpolate(x.data(), y.data(), 16);
    for (float v : y)
        EXPECT_EQ(v, 0.0f);
}

// A low sine goes up and back down at unchanged level and frequency, for
// every factor and both families.
TEST(RateConverter, SineRoundTripKeepsLevelAndFrequency)
{
    for (uint32_t family : {RateConverter::kIIR, RateConverter::kFIR}) {
        for (uint32_t L : {2u, 4u, 6u, 8u, 16u, 32u}) {
            const uint32_t block = 16;
            RateConverter c(L, family, L * block);
            const int blocks = 200;
            const double f = 0.02;  // cycles per low-rate sample
            std::vector<float> in(block * blocks), out(block * blocks), high(static_cast<std::size_t>(L) * block);
            for (std::size_t i = 0; i < in.size(); ++i)
                in[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * f * static_cast<double>(i)));
            for (int b = 0; b < blocks; ++b) {
                c.Interpolate(&in[b * block], high.data(), block);
                c.Decimate(high.data(), &out[b * block], block);
            }
            const std::size_t settle = 1000;
            EXPECT_NEAR(Rms(out, settle) / Rms(in, settle), 1.0, 0.01) << "L=" << L << " family=" << family;
            EXPECT_NEAR(RisingCrossings(out, settle), RisingCrossings(in, settle), 1)
                << "L=" << L << " family=" << family;
        }
    }
}

// A call larger than the size the converter was built for is split inside
// and gives the same samples as separate calls.
TEST(RateConverter, OversizedCallMatchesSeparateCalls)
{
    for (uint32_t family : {RateConverter::kIIR, RateConverter::kFIR}) {
        RateConverter a(4, family, 8), b(4, family, 8);
        std::vector<float> x(20);
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = static_cast<float>(std::sin(0.3 * static_cast<double>(i)));
        std::vector<float> ya(80), yb(80), za(20), zb(20);
        a.Interpolate(x.data(), ya.data(), 20);
        b.Interpolate(x.data(), yb.data(), 8);
        b.Interpolate(x.data() + 8, yb.data() + 32, 8);
        b.Interpolate(x.data() + 16, yb.data() + 64, 4);
        EXPECT_EQ(ya, yb);
        a.Decimate(ya.data(), za.data(), 20);
        b.Decimate(yb.data(), zb.data(), 8);
        b.Decimate(yb.data() + 32, zb.data() + 8, 12);
        EXPECT_EQ(za, zb);
    }
}

} // namespace
