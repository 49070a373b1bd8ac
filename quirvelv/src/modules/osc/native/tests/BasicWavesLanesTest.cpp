// The eight-lane reads of the basic waves against the plain loop, bit for
// bit: every table, tables with steps that wrap the 16-bit difference, each
// of the three mixes, phases at the table's last entry and wrapping phases.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "dsptables/BasicWaveTables.h"
#include "oscnative/BasicWavesLanes.h"

namespace oscnative_test {
namespace {

using Korvane::fw_dsp::basicwaves::Reads;

struct Gains
{
    const char* name;
    std::int32_t g0, g1, gs;
};

// The rows pick the branches of RenderLanes: g1 and gs both zero, gs alone zero, and the full mix.
// The fourth row has g1 at zero but still takes the full mix, because gs is not. The size of a
// gain stays within 32767, the limit for exact 32-bit products.
constexpr Gains kGains[] = {
    {"first saw only", 32767, 0, 0},
    {"two saws", 16384, -32767, 0},
    {"two saws and sub", 32767, 32767, -32767},
    {"sub only beside a silent second saw", 20000, 0, 32767},
    {"negative gains at their edge", 16384, -32767, -32767},
};

// Compares the two loops over a few blocks; returns the first difference.
::testing::AssertionResult SameBits(Reads start, std::uint32_t n, int blocks)
{
    // Each loop carries its own phases from block to block, so an error in one block also shows in
    // the later ones.
    Reads plain = start;
    Reads lanes = start;
    // n must be a multiple of 8: RenderLanes stores eight floats at a time, and n = 12 would write
    // 16.
    std::vector<float> a(n), b(n);
    for (int k = 0; k < blocks; ++k) {
        Korvane::fw_dsp::basicwaves::RenderPlain(plain, a.data(), n);
        Korvane::fw_dsp::basicwaves::RenderLanes(lanes, b.data(), n);
        // Comparing bytes tells 0.0 from -0.0, which == would call equal.
        for (std::uint32_t i = 0; i < n; ++i)
            if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
                return ::testing::AssertionFailure()
                       << "block " << k << " sample " << i << ": " << a[i] << " against " << b[i];
        // A wave that is left out of the mix has its phase moved on by n increments without being
        // read. The samples cannot show an error there, so the phases are compared directly.
        if (plain.p0 != lanes.p0 || plain.p1 != lanes.p1 || plain.ps != lanes.ps)
            return ::testing::AssertionFailure() << "phases differ after block " << k;
    }
    return ::testing::AssertionSuccess();
}

TEST(BasicWavesLanes, EveryTableAndMixGivesThePlainLoopsBits)
{
    // RenderLanes runs AVX2 instructions, which would stop the test with a fault on a processor
    // lacking them.
    if (!Korvane::fw_dsp::basicwaves::HaveLanes())
        GTEST_SKIP() << "this processor has no AVX2";
    using namespace Korvane::fw_dsp;
    // The fixed seed gives the same phases and increments on each run, so a failure can be
    // repeated.
    std::mt19937 rng(7);
    for (const Gains& g : kGains)
        for (int shape = 0; shape < kBasicWaveShapes; ++shape)
            for (int band = 0; band < kBasicWaveColumns; ++band) {
                Reads r;
                r.main = BasicWaveTables[shape][band];
                r.sub = BasicWaveTables[kBasicWaveSine][band];
                r.g0 = g.g0;
                r.g1 = g.g1;
                r.gs = g.gs;
                r.p0 = rng();
                r.p1 = rng();
                r.ps = rng();
                // From slow notes to increments near the whole period.
                r.i0 = rng() >> (band % 24);
                // The second saw steps differently from the first, so their phases drift apart and
                // a mix-up of the two would show. The sum may wrap at 32 bits, as phases do.
                r.i1 = r.i0 + 12345u;
                r.is = r.i0 / 2;
                EXPECT_TRUE(SameBits(r, 32, 40)) << g.name << ", shape " << shape << ", band " << band;
            }
}

TEST(BasicWavesLanes, WrappedStepsLastEntriesAndExtremeValuesGiveThePlainLoopsBits)
{
    if (!Korvane::fw_dsp::basicwaves::HaveLanes())
        GTEST_SKIP() << "this processor has no AVX2";
    // Steps between neighbours of up to 65535, whose 16-bit difference
    // wraps, the extreme entries, and entry 511 meeting entry 0.
    std::array<std::int16_t, 512> steep{};
    std::array<std::int16_t, 512> noise{};
    std::mt19937 rng(11);
    for (int k = 0; k < 512; ++k) {
        // From 32767 to -32768 the difference is -65535, which wraps to +1 in 16 bits; the way
        // back gives 65535, which wraps to -1.
        steep[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k % 2 == 0 ? 32767 : -32768);
        noise[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(rng());
    }
    steep[511] = -32768;
    steep[0] = 32767;
    struct Case
    {
        const char* name;
        const std::int16_t* table;
        std::uint32_t phase, increment, n;
    };
    // The top nine bits of a phase are the table entry and the next sixteen the fraction, so 511u
    // << 23 is the start of the last entry, and 0x7FFF80 gives a fraction of 65535. An increment
    // of 2^32 - 1 is a step of -1: from phase 3 it runs down to 0 and then wraps into entry 511.
    const Case cases[] = {
        {"at entry 511, slow", steep.data(), 511u << 23, 1u << 10, 32},
        {"crossing 511 to 0 each block", steep.data(), (511u << 23) + 0x7FFFFFu - 100u, 1u << 20, 32},
        {"fraction at its top", steep.data(), (510u << 23) | 0x7FFF80u, 0, 8},
        {"random entries, fast", noise.data(), 0xFFFFFFF0u, 0x9E3779B9u, 16},
        {"random entries, increment 2^32 - 1", noise.data(), 3u, 0xFFFFFFFFu, 32},
        {"zero increment", noise.data(), 0x12345678u, 0, 8},
    };
    for (const Case& c : cases)
        for (const Gains& g : kGains) {
            Reads r;
            r.main = c.table;
            r.sub = c.table;
            r.g0 = g.g0;
            r.g1 = g.g1;
            r.gs = g.gs;
            r.p0 = c.phase;
            // 0x00800000 is one entry (1 << 23), so the second saw reads one entry ahead and the
            // sub one behind. With c.phase in entry 511, the second saw is in entry 0.
            r.p1 = c.phase + 0x00800000u;
            r.ps = c.phase - 0x00800000u;
            r.i0 = r.i1 = r.is = c.increment;
            EXPECT_TRUE(SameBits(r, c.n, 20)) << c.name << ", " << g.name;
        }
}

}  // namespace
}  // namespace oscnative_test
