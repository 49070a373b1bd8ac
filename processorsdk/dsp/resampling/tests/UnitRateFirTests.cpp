#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libresample.h>
#include <xmmintrin.h>

#include "resampling/UnitRateFir.h"

using namespace Korvane::dsp;

namespace {

// A libresample handle opened for a factor of 1, closed on leaving.
struct Handle
{
    Handle() : h(resample_open(1, 1.0, 1.0)) {}
    explicit Handle(const void* fresh) : h(resample_dup(fresh)) {}
    ~Handle() { resample_close(h); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void* h;
};

uint32_t Next(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

float Noise(uint32_t& seed)
{
    return static_cast<float>(Next(seed) >> 8) / 8388608.0f - 1.0f;
}

// Input signals: each a function of the sample index and a seed.
struct Signal
{
    const char* name;
    std::function<float(std::size_t, uint32_t&)> at;
};

const Signal kSignals[] = {
    {"noise", [](std::size_t, uint32_t& s) { return Noise(s); }},
    {"noise of every scale",
     [](std::size_t, uint32_t& s) {
         const float v = Noise(s);
         return std::ldexp(v, static_cast<int>(Next(s) % 200u) - 100);
     }},
    {"impulses", [](std::size_t i, uint32_t&) { return i % 997 == 13 ? 1.0f : i % 1511 == 7 ? -0.5f : 0.0f; }},
    {"silence then noise", [](std::size_t i, uint32_t& s) { return i < 20000 ? 0.0f : Noise(s); }},
    {"noise then negative zeros",
     [](std::size_t i, uint32_t& s) { return i < 3000 || (i > 9000 && i < 9100) ? Noise(s) : -0.0f; }},
    {"denormals",
     [](std::size_t, uint32_t& s) { return Noise(s) * std::numeric_limits<float>::denorm_min() * 5000.0f; }},
    {"denormals near normals", [](std::size_t, uint32_t& s) { return Noise(s) * 4e-38f; }},
    {"large values", [](std::size_t, uint32_t& s) { return Noise(s) * 1e36f; }},
    {"overflowing values", [](std::size_t i, uint32_t& s) { return i % 5000 < 40 ? Noise(s) * 3.4e38f : Noise(s); }},
};

// How a caller cuts the stream into calls: the input count and the output
// room of call number c.
struct Blocks
{
    const char* name;
    std::function<void(std::size_t, uint32_t&, int&, int&)> call;
};

const Blocks kBlocks[] = {
    {"1", [](std::size_t, uint32_t&, int& n, int& room) { n = room = 1; }},
    {"odd sizes",
     [](std::size_t c, uint32_t&, int& n, int& room) {
         const int sizes[] = {3, 7, 13, 31, 97, 257, 1001};
         n = room = sizes[c % 7];
     }},
    {"32 to 4096",
     [](std::size_t c, uint32_t&, int& n, int& room) {
         n = room = 32 << (c % 8);
     }},
    {"random sizes",
     [](std::size_t, uint32_t& s, int& n, int& room) {
         n = room = 1 + static_cast<int>(Next(s) % 9000u);
     }},
    {"random sizes, random room",
     [](std::size_t, uint32_t& s, int& n, int& room) {
         n = static_cast<int>(Next(s) % 6000u);
         const uint32_t r = Next(s) % 4u;
         room = r == 0 ? 0 : r == 1 ? static_cast<int>(Next(s) % 9000u) : n + static_cast<int>(Next(s) % 64u);
     }},
};

// Runs a handle and the filter side by side: every call must return the
// same count and input used, and the same bits in every sample.
void Lockstep(const Signal& signal, const Blocks& blocks, bool prime, bool sse2Only, bool maySilence = false)
{
    SCOPED_TRACE(testing::Message() << signal.name << ", blocks " << blocks.name << (prime ? ", primed" : "")
                                    << (sse2Only ? ", SSE2" : ""));
    Handle fresh;
    ASSERT_NE(fresh.h, nullptr);
    UnitRateFir unit;
    ASSERT_TRUE(unit.Configure(fresh.h));
    if (sse2Only)
        unit.UseSse2Only();
    ASSERT_EQ(unit.Width(), resample_get_filter_width(fresh.h));

    constexpr std::size_t kLength = 60000;
    std::vector<float> x(kLength + 10000);
    uint32_t seed = 4242;
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = signal.at(i, seed);
    std::vector<float> theirs(20000), ours(20000);
    uint32_t blockSeed = 99;
    std::size_t nonZero = 0;

    // Twice: from fresh, then after a reset of both midway through.
    for (int pass = 0; pass < 2; ++pass) {
        Handle reference(fresh.h);
        if (pass == 1)
            unit.Fresh();
        if (prime) {
            std::vector<float> zeros(static_cast<std::size_t>(unit.Width()), 0.0f);
            int usedA = 0, usedB = 0;
            ASSERT_EQ(resample_process(reference.h, 1.0, zeros.data(), unit.Width(), 0, &usedA, theirs.data(), 0),
                      unit.Process(zeros.data(), unit.Width(), ours.data(), 0, &usedB));
            ASSERT_EQ(usedA, usedB);
        }
        std::size_t at = pass == 0 ? 0 : 777;
        for (std::size_t call = 0; at < kLength; ++call) {
            int n = 0, room = 0;
            blocks.call(call, blockSeed, n, room);
            int usedA = 0, usedB = 0;
            const int a = resample_process(reference.h, 1.0, x.data() + at, n, 0, &usedA, theirs.data(), room);
            const int b = unit.Process(x.data() + at, n, ours.data(), room, &usedB);
            ASSERT_EQ(a, b) << "call " << call;
            ASSERT_EQ(usedA, usedB) << "call " << call;
            ASSERT_GE(a, 0);
            for (int i = 0; i < a; ++i) {
                ASSERT_EQ(std::memcmp(&theirs[static_cast<std::size_t>(i)], &ours[static_cast<std::size_t>(i)],
                                      sizeof(float)),
                          0)
                    << "call " << call << " sample " << i << ": " << theirs[static_cast<std::size_t>(i)] << " vs "
                    << ours[static_cast<std::size_t>(i)];
                nonZero += theirs[static_cast<std::size_t>(i)] != 0.0f ? 1 : 0;
            }
            at += static_cast<std::size_t>(usedA);
        }
    }
    if (!maySilence) {
        EXPECT_GT(nonZero, 0u);  // the comparison is not one of silences
    }
}

} // namespace

TEST(UnitRateFir, GivesLibresamplesSamplesCountsAndUsedInput)
{
    for (const Signal& signal : kSignals)
        for (const Blocks& blocks : kBlocks)
            for (bool prime : {true, false})
                for (bool sse2Only : {false, true})
                    Lockstep(signal, blocks, prime, sse2Only);
}

// As the engine runs it: denormal inputs read as zero, denormal results
// flushed to zero, on both sides (all-denormal input then gives silence).
TEST(UnitRateFir, GivesLibresamplesSamplesWithDenormalsFlushed)
{
    const unsigned int saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040u);  // flush to zero, denormals are zero
    for (const Signal& signal : kSignals)
        for (const Blocks* blocks : {&kBlocks[1], &kBlocks[4]})
            for (bool sse2Only : {false, true})
                Lockstep(signal, *blocks, true, sse2Only, std::string(signal.name) == "denormals");
    _mm_setcsr(saved);
}

// The filter read off libresample is a real low-pass FIR around the centre
// sample, wider than one tap on each side: not an identity the comparison
// above could pass with by luck.
TEST(UnitRateFir, ReadsAWholeFilterOffTheHandle)
{
    Handle fresh;
    UnitRateFir unit;
    ASSERT_TRUE(unit.Configure(fresh.h));
    EXPECT_GT(unit.LeftTaps(), 4);
    EXPECT_GT(unit.RightTaps(), 4);
    EXPECT_LE(unit.LeftTaps(), unit.Width() + 1);
    EXPECT_LE(unit.RightTaps(), unit.Width());
    // A step settles at the filter's unity gain, Width() samples late.
    std::vector<float> x(1000, 1.0f), y(1000, 0.0f);
    int used = 0;
    std::vector<float> zeros(static_cast<std::size_t>(unit.Width()), 0.0f);
    unit.Process(zeros.data(), unit.Width(), y.data(), 0, &used);
    ASSERT_EQ(unit.Process(x.data(), 1000, y.data(), 1000, &used), 1000);
    EXPECT_NEAR(y[500], 1.0f, 1e-3f);
    EXPECT_EQ(y[static_cast<std::size_t>(unit.Width() - unit.RightTaps() - 1)], 0.0f);
    EXPECT_NE(y[static_cast<std::size_t>(unit.Width() - unit.RightTaps())], 0.0f);
}

// Other factors have no fixed filter: nothing to read off.
TEST(UnitRateFir, RefusesAHandleOfAnotherFactor)
{
    void* h = resample_open(1, 0.91875, 0.91875);
    UnitRateFir unit;
    EXPECT_FALSE(unit.Configure(h));
    EXPECT_FALSE(unit.Configured());
    resample_close(h);
}
