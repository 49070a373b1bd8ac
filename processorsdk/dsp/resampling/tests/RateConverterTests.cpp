#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <xmmintrin.h>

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
    RateConverter fir(5, RateConverter::kFIR, 8);
    EXPECT_EQ(fir.GetLatency(), 0u);
    const float x[4] = {0.5f, -1.0f, 0.25f, 2.0f};
    float y[20];
    fir.Interpolate(x, y, 4);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(y[5 * t], 5.0f * x[t]);
        for (int j = 1; j < 5; ++j)
            EXPECT_EQ(y[5 * t + j], 0.0f);
    }
    const float u[15] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    float z[3];
    fir.Decimate(u, z, 3);
    EXPECT_EQ(z[0], 1.0f);
    EXPECT_EQ(z[1], 6.0f);
    EXPECT_EQ(z[2], 11.0f);

    // The IIR family has no design for 5: the fallback delivers silence.
    RateConverter iir(5, RateConverter::kIIR, 8);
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
    } cases[] = {{2, 4}, {3, 5}, {4, 5}, {6, 5}, {8, 5}, {16, 5}, {32, 5}};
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
        for (uint32_t L : {2u, 3u, 4u, 6u, 8u, 16u, 32u}) {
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

constexpr uint32_t kTableFactors[] = {2, 3, 4, 6, 8, 16, 32};

// Amplitude of the component at f (cycles per sample) of v[from..], by
// correlation with a complex exponential over whole periods of the input.
double AmplitudeAt(const std::vector<float>& v, std::size_t from, double f)
{
    double re = 0.0, im = 0.0;
    for (std::size_t i = from; i < v.size(); ++i) {
        re += static_cast<double>(v[i]) * std::cos(2.0 * M_PI * f * static_cast<double>(i));
        im += static_cast<double>(v[i]) * std::sin(2.0 * M_PI * f * static_cast<double>(i));
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(v.size() - from);
}

// A tone above the base rate's Nyquist frequency (0.6 of the base rate, in
// every design's stopband) is removed before decimation instead of folding
// back as an alias; and the image of a low tone that interpolation creates
// is removed from the high-rate signal. The IIR designs reach 100 dB, the
// FIR kernels about 81 dB.
TEST(RateConverter, StopbandIsRejectedInBothDirections)
{
    for (uint32_t family : {RateConverter::kIIR, RateConverter::kFIR}) {
        const double floor = family == RateConverter::kIIR ? 2e-5 : 1.5e-4;
        for (uint32_t L : kTableFactors) {
            const uint32_t block = 32;
            const int blocks = 40;
            const std::size_t lowCount = static_cast<std::size_t>(block) * blocks;
            const std::size_t settle = 400;

            RateConverter down(L, family, block);
            std::vector<float> high(lowCount * L), low(lowCount);
            const double fHigh = 0.6 / L;  // cycles per high-rate sample
            for (std::size_t m = 0; m < high.size(); ++m)
                high[m] = static_cast<float>(std::sin(2.0 * M_PI * fHigh * static_cast<double>(m)));
            for (int b = 0; b < blocks; ++b)
                down.Decimate(&high[static_cast<std::size_t>(b) * block * L], &low[static_cast<std::size_t>(b) * block],
                              block);
            EXPECT_LT(Rms(low, settle), floor) << "decimation L=" << L << " family=" << family;

            // 0.125 of the base rate up: the tone stays, its image at
            // 0.875 of the base rate goes.
            RateConverter up(L, family, block);
            std::vector<float> x(lowCount), y(lowCount * L);
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = static_cast<float>(std::sin(2.0 * M_PI * 0.125 * static_cast<double>(i)));
            for (int b = 0; b < blocks; ++b)
                up.Interpolate(&x[static_cast<std::size_t>(b) * block], &y[static_cast<std::size_t>(b) * block * L],
                               block);
            const std::size_t from = settle * L;
            EXPECT_NEAR(AmplitudeAt(y, from, 0.125 / L), 1.0, 1e-2) << "interpolation L=" << L << " family=" << family;
            EXPECT_LT(AmplitudeAt(y, from, 0.875 / L), 2.0 * floor) << "image L=" << L << " family=" << family;
        }
    }
}

// The reported latency matches the delay of an impulse sent up and back
// down: the IIR latency is the round trip's group delay at 0 Hz (the
// centroid of its impulse response) rounded up; the FIR round trip is
// symmetric about exactly its latency.
TEST(RateConverter, LatencyMatchesTheMeasuredRoundTripDelay)
{
    for (uint32_t family : {RateConverter::kIIR, RateConverter::kFIR}) {
        for (uint32_t L : kTableFactors) {
            const uint32_t n = 256;
            RateConverter c(L, family, n);
            std::vector<float> x(n, 0.0f), y(static_cast<std::size_t>(n) * L), z(n);
            x[0] = 1.0f;
            c.Interpolate(x.data(), y.data(), n);
            c.Decimate(y.data(), z.data(), n);
            double sum = 0.0, moment = 0.0;
            std::size_t peak = 0;
            for (std::size_t k = 0; k < n; ++k) {
                sum += z[k];
                moment += static_cast<double>(k) * z[k];
                if (std::fabs(z[k]) > std::fabs(z[peak]))
                    peak = k;
            }
            EXPECT_NEAR(sum, 1.0, 2e-3) << "L=" << L << " family=" << family;
            const double delay = moment / sum;
            const uint32_t latency = c.GetLatency();
            if (family == RateConverter::kIIR) {
                EXPECT_GT(delay, static_cast<double>(latency) - 1.0) << "L=" << L;
                EXPECT_LE(delay, static_cast<double>(latency)) << "L=" << L;
            } else {
                EXPECT_NEAR(delay, static_cast<double>(latency), 1e-3) << "L=" << L;
                EXPECT_EQ(peak, latency) << "L=" << L;
            }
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

// Silent blocks are passed over quickly; what comes out must not show it:
// block by block (silent blocks taking the quick way, a -0.0 block not),
// the output is bit for bit that of one call over the whole signal, in both
// directions and both families, and the state carries on alike.
TEST(RateConverter, SilentBlocksGiveTheSameBitsAsOneCall)
{
    constexpr uint32_t kBlock = 16;
    const struct {
        const char* what;
        std::vector<int> blocks;  // 0 silence, 1 signal, 2 silence of -0.0
    } cases[] = {
        {"silence first", {0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"signal first, long tail", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative zeros", {2, 2, 0, 1, 2, 0, 0}},
    };
    for (uint32_t family : {RateConverter::kIIR, RateConverter::kFIR}) {
        for (uint32_t factor : {2u, 4u}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << c.what << ", family " << family << ", factor " << factor);
                const std::size_t n = c.blocks.size() * kBlock;
                // The pattern at the low rate (x) and at the high rate (u).
                auto make = [&](uint32_t scale) {
                    std::vector<float> v(n * scale, 0.0f);
                    for (std::size_t k = 0; k < v.size(); ++k) {
                        const int kind = c.blocks[k / (kBlock * scale)];
                        if (kind == 1)
                            v[k] = static_cast<float>(std::sin(0.37 * static_cast<double>(k))) + 0.2f;
                        else if (kind == 2)
                            v[k] = -0.0f;
                    }
                    return v;
                };
                const std::vector<float> x = make(1), u = make(factor);
                RateConverter whole(factor, family, static_cast<uint32_t>(n)), blockwise(factor, family, kBlock);
                std::vector<float> yWhole(n * factor), yBlocks(n * factor), zWhole(n), zBlocks(n);
                whole.Interpolate(x.data(), yWhole.data(), static_cast<uint32_t>(n));
                whole.Decimate(u.data(), zWhole.data(), static_cast<uint32_t>(n));
                for (std::size_t b = 0; b < c.blocks.size(); ++b) {
                    blockwise.Interpolate(x.data() + b * kBlock, yBlocks.data() + b * kBlock * factor, kBlock);
                    blockwise.Decimate(u.data() + b * kBlock * factor, zBlocks.data() + b * kBlock, kBlock);
                }
                ASSERT_EQ(0, std::memcmp(yWhole.data(), yBlocks.data(), yWhole.size() * sizeof(float)));
                ASSERT_EQ(0, std::memcmp(zWhole.data(), zBlocks.data(), zWhole.size() * sizeof(float)));

                // One more signal block from either: the states matched.
                std::vector<float> tail(kBlock, 0.5f), ya(kBlock * factor), yb(kBlock * factor);
                whole.Interpolate(tail.data(), ya.data(), kBlock);
                blockwise.Interpolate(tail.data(), yb.data(), kBlock);
                EXPECT_EQ(0, std::memcmp(ya.data(), yb.data(), ya.size() * sizeof(float)));
                std::vector<float> za(kBlock), zb(kBlock);
                whole.Decimate(ya.data(), za.data(), kBlock);
                blockwise.Decimate(ya.data(), zb.data(), kBlock);
                EXPECT_EQ(0, std::memcmp(za.data(), zb.data(), za.size() * sizeof(float)));
            }
        }
    }
}

// A cascade that a silent block left with every state at +0 rests: further
// silent blocks give that block's output without running it (the bits are
// checked above). Signal, or a block of -0.0, ends the rest; resting again
// takes a silent block that leaves the states at +0. Decimated side by side,
// each channel rests or not on its own.
TEST(RateConverter, SilenceOnAQuietCascadeRestsUntilSignal)
{
    constexpr uint32_t kBlock = 16;
    const struct {
        const char* what;
        std::vector<int> blocks;     // 0 silence, 1 signal, 2 silence of -0.0
        std::vector<bool> resting;   // after each block
    } cases[] = {
        {"fresh silence", {0, 0, 0}, {true, true, true}},
        {"signal ends the rest", {0, 1, 0}, {true, false, false}},
        {"negative zeros", {0, 0, 2}, {true, true, false}},
    };
    for (uint32_t factor : {2u, 4u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", factor " << factor);
            RateConverter rc(factor, RateConverter::kIIR, kBlock);
            std::vector<float> x(kBlock), y(kBlock * factor), u(kBlock * factor), z(kBlock);
            for (std::size_t b = 0; b < c.blocks.size(); ++b) {
                const int kind = c.blocks[b];
                for (std::size_t k = 0; k < x.size(); ++k)
                    x[k] = kind == 1 ? 0.3f + 0.01f * static_cast<float>(k) : (kind == 2 ? -0.0f : 0.0f);
                for (std::size_t k = 0; k < u.size(); ++k)
                    u[k] = kind == 1 ? 0.5f - 0.02f * static_cast<float>(k) : (kind == 2 ? -0.0f : 0.0f);
                rc.Interpolate(x.data(), y.data(), kBlock);
                rc.Decimate(u.data(), z.data(), kBlock);
                EXPECT_EQ(rc.UpResting(), c.resting[b]) << "block " << b;
                EXPECT_EQ(rc.DownResting(), c.resting[b]) << "block " << b;
            }
            rc.ClearState();
            EXPECT_FALSE(rc.UpResting());
            EXPECT_FALSE(rc.DownResting());
        }
    }

    // Three channels of one design side by side: the silent ones rest, the
    // one with signal does not, and a rest ends when signal comes.
    std::vector<std::unique_ptr<RateConverter>> owned;
    for (int c = 0; c < 3; ++c)
        owned.push_back(std::make_unique<RateConverter>(2, RateConverter::kIIR, kBlock));
    RateConverter* conv[3] = {owned[0].get(), owned[1].get(), owned[2].get()};
    std::vector<float> silent(2 * kBlock, 0.0f), signal(2 * kBlock, 0.25f);
    std::vector<float> out[3] = {std::vector<float>(kBlock), std::vector<float>(kBlock), std::vector<float>(kBlock)};
    float* outs[3] = {out[0].data(), out[1].data(), out[2].data()};
    const float* quiet[3] = {silent.data(), signal.data(), silent.data()};
    for (int block = 0; block < 2; ++block)
        RateConverter::DecimateChannels(conv, quiet, outs, 3, kBlock, 4);
    EXPECT_TRUE(conv[0]->DownResting());
    EXPECT_FALSE(conv[1]->DownResting());
    EXPECT_TRUE(conv[2]->DownResting());
    const float* loud[3] = {signal.data(), signal.data(), silent.data()};
    RateConverter::DecimateChannels(conv, loud, outs, 3, kBlock, 4);
    EXPECT_FALSE(conv[0]->DownResting());
    EXPECT_TRUE(conv[2]->DownResting());
}

// The silent shortcuts (resting cascades, silent FIR histories, silent
// channels taken out of the side-by-side lanes) give the bits the whole
// filter gives. Two channels, one converter pair with the shortcuts and one
// without, block after block: sound, long silence (the IIR cascades come to
// rest), -0.0 blocks, a denormal block, one channel resting while the other
// sounds, and sound again. Every block of both directions is compared.
TEST(RateConverter, SilentShortcutsGiveTheWholeFiltersOutput)
{
    constexpr uint32_t kBlock = 16;
    constexpr int kLong = 4000;  // silent blocks: enough for a cascade to rest
    // Block kinds: 'S' sound, 'Z' +0, 'N' -0, 'D' a denormal among +0 (at a
    // place that moves with the block, so that each meets another part of
    // the silence test).
    const struct Run {
        char a, b;
        int blocks;
    } schedule[] = {
        {'S', 'S', 4}, {'Z', 'S', kLong}, {'N', 'S', 2}, {'Z', 'S', kLong}, {'Z', 'Z', kLong},
        {'D', 'Z', 1}, {'Z', 'Z', kLong}, {'D', 'D', 1}, {'Z', 'Z', kLong}, {'Z', 'D', 1},
        {'Z', 'Z', kLong}, {'S', 'N', 3}, {'Z', 'Z', kLong}, {'N', 'N', 3},
        {'Z', 'Z', 5}, {'S', 'Z', 2}, {'S', 'S', 3},
    };
    auto fill = [](std::vector<float>& v, char kind, int block, int channel) {
        for (std::size_t k = 0; k < v.size(); ++k) {
            switch (kind) {
            case 'S':
                v[k] = static_cast<float>(std::sin(0.07 * (channel + 1) * static_cast<double>(block * 97 + k)));
                break;
            case 'N':
                v[k] = -0.0f;
                break;
            case 'D':
                v[k] = k == (3 + 13 * static_cast<std::size_t>(block)) % v.size() ? 1.0e-41f : 0.0f;
                break;
            default:
                v[k] = 0.0f;
                break;
            }
        }
    };
    // With gradual underflow and, as the audio thread runs, with denormals
    // flushed to zero (where a cascade that heard sound comes to rest).
    struct RestoreCsr {
        unsigned saved = _mm_getcsr();
        ~RestoreCsr() { _mm_setcsr(saved); }
    } restore;
    const unsigned savedCsr = restore.saved;
    for (const bool flush : {false, true}) {
        for (uint32_t family : {RateConverter::kIIR, RateConverter::kFIR}) {
            for (uint32_t factor : {2u, 4u}) {
                SCOPED_TRACE(testing::Message() << "family " << family << ", factor " << factor
                                                << (flush ? ", denormals flushed" : ""));
                _mm_setcsr(flush ? (savedCsr | 0x8040u) : (savedCsr & ~0x8040u));
                std::vector<std::unique_ptr<RateConverter>> fast, full;
                for (int c = 0; c < 2; ++c) {
                    fast.push_back(std::make_unique<RateConverter>(factor, family, kBlock));
                    full.push_back(std::make_unique<RateConverter>(factor, family, kBlock));
                    full.back()->SetShortcuts(false);
                }
                RateConverter* fastConv[2] = {fast[0].get(), fast[1].get()};
                RateConverter* fullConv[2] = {full[0].get(), full[1].get()};
                std::vector<float> x[2], u[2], yFast[2], yFull[2], zFast[2], zFull[2];
                for (int c = 0; c < 2; ++c) {
                    x[c].assign(kBlock, 0.0f);
                    u[c].assign(kBlock * factor, 0.0f);
                    yFast[c].assign(kBlock * factor, 0.0f);
                    yFull[c].assign(kBlock * factor, 0.0f);
                    zFast[c].assign(kBlock, 0.0f);
                    zFull[c].assign(kBlock, 0.0f);
                }
                const float* ins[2] = {u[0].data(), u[1].data()};
                float* fastOuts[2] = {zFast[0].data(), zFast[1].data()};
                float* fullOuts[2] = {zFull[0].data(), zFull[1].data()};
                int block = 0;
                bool rested[2] = {false, false};
                for (const Run& run : schedule) {
                    for (int r = 0; r < run.blocks; ++r, ++block) {
                        const char kinds[2] = {run.a, run.b};
                        for (int c = 0; c < 2; ++c) {
                            fill(x[c], kinds[c], block, c);
                            fill(u[c], kinds[c], block, c + 2);
                            fast[c]->Interpolate(x[c].data(), yFast[c].data(), kBlock);
                            full[c]->Interpolate(x[c].data(), yFull[c].data(), kBlock);
                            ASSERT_EQ(0, std::memcmp(yFast[c].data(), yFull[c].data(), yFast[c].size() * sizeof(float)))
                                << "interpolated channel " << c << ", block " << block;
                        }
                        RateConverter::DecimateChannels(fastConv, ins, fastOuts, 2, kBlock);
                        RateConverter::DecimateChannels(fullConv, ins, fullOuts, 2, kBlock);
                        for (int c = 0; c < 2; ++c) {
                            ASSERT_EQ(0, std::memcmp(zFast[c].data(), zFull[c].data(), kBlock * sizeof(float)))
                                << "decimated channel " << c << ", block " << block;
                            rested[c] = rested[c] || (fast[c]->DownResting() && fast[c]->UpResting());
                        }
                    }
                }
                // The shortcuts were taken, so the comparison above checked them
                // (the factor-2 cascades come to rest within these runs).
                if (family == RateConverter::kIIR && factor == 2 && flush) {
                    EXPECT_TRUE(rested[0]);
                    EXPECT_TRUE(rested[1]);
                }
                EXPECT_FALSE(full[0]->DownResting() || full[0]->UpResting());
            }
        }
    }
}

// Several channels decimated together give each channel's own output and
// state, bit for bit: any number of channels, silent ones among them, both
// families and two factors side by side, block after block; on four lanes
// and, where the processor has them, on eight (a run of eight channels of
// one design, as a six-voice engine hands over).
class DecimateLaneWidth : public testing::TestWithParam<uint32_t> {};

TEST_P(DecimateLaneWidth, ChannelsDecimatedTogetherMatchOneByOne)
{
    const uint32_t width = GetParam();
    if (width > RateConverter::LaneWidth())
        GTEST_SKIP() << "this processor has no AVX2";
    constexpr uint32_t kBlock = 16;
    struct Channel {
        uint32_t factor;
        uint32_t family;
        int silentFrom;  // block from which the input is silence, -1 never
    };
    const std::vector<Channel> mixed = {
        {2, RateConverter::kIIR, -1}, {2, RateConverter::kIIR, 3}, {2, RateConverter::kFIR, -1},
        {2, RateConverter::kIIR, 0},  {4, RateConverter::kIIR, -1}, {2, RateConverter::kIIR, -1},
        {4, RateConverter::kIIR, 5},  {2, RateConverter::kIIR, -1}, {2, RateConverter::kIIR, 7},
    };
    const std::vector<Channel> oneDesign = {
        {2, RateConverter::kIIR, -1}, {2, RateConverter::kIIR, 4}, {2, RateConverter::kIIR, -1},
        {2, RateConverter::kIIR, -1}, {2, RateConverter::kIIR, 9}, {2, RateConverter::kIIR, -1},
        {2, RateConverter::kIIR, -1}, {2, RateConverter::kIIR, 2}, {2, RateConverter::kIIR, -1},
        {2, RateConverter::kIIR, -1},
    };
    for (const std::vector<Channel>* table : {&mixed, &oneDesign}) {
        const std::vector<Channel>& all = *table;
        const uint32_t total = static_cast<uint32_t>(all.size());
        for (uint32_t count = 1; count <= total; ++count) {
            SCOPED_TRACE(testing::Message() << count << " channels" << (table == &mixed ? ", mixed" : ", one design"));
            std::vector<std::unique_ptr<RateConverter>> alone, together;
            for (uint32_t c = 0; c < count; ++c) {
                alone.push_back(std::make_unique<RateConverter>(all[c].factor, all[c].family, kBlock));
                together.push_back(std::make_unique<RateConverter>(all[c].factor, all[c].family, kBlock));
            }
            for (int block = 0; block < 12; ++block) {
                std::vector<std::vector<float>> in(count), outAlone(count), outTogether(count);
                std::vector<RateConverter*> conv(count);
                std::vector<const float*> ins(count);
                std::vector<float*> outs(count);
                for (uint32_t c = 0; c < count; ++c) {
                    in[c].assign(kBlock * all[c].factor, 0.0f);
                    if (all[c].silentFrom < 0 || block < all[c].silentFrom)
                        for (std::size_t k = 0; k < in[c].size(); ++k)
                            in[c][k] =
                                static_cast<float>(std::sin(0.11 * (c + 1) * static_cast<double>(block * 64 + k)));
                    outAlone[c].assign(kBlock, 0.0f);
                    outTogether[c].assign(kBlock, 0.0f);
                    alone[c]->Decimate(in[c].data(), outAlone[c].data(), kBlock);
                    conv[c] = together[c].get();
                    ins[c] = in[c].data();
                    outs[c] = outTogether[c].data();
                }
                RateConverter::DecimateChannels(conv.data(), ins.data(), outs.data(), count, kBlock, width);
                for (uint32_t c = 0; c < count; ++c)
                    ASSERT_EQ(0, std::memcmp(outAlone[c].data(), outTogether[c].data(), kBlock * sizeof(float)))
                        << "channel " << c << ", block " << block;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, DecimateLaneWidth, testing::Values(4u, 8u));

} // namespace
