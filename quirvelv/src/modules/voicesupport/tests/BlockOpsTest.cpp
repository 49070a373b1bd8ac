/*
 * Checks the block operations against plain scalar loops and demands identical bits, not close
 * values. A table pairs each block call with a one-sample lambda, and both start from the same
 * generated inputs; ramps have their own test. Buffers hold one float more than the operation
 * covers and are compared whole, so a stray write into that float fails too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "voicesupport/BlockOps.h"

namespace ops = Korvane::quirvel_main::blockops;

namespace {

// Values that tell operations apart bit by bit: signed zeros, a NaN,
// infinities, denormals, and ordinary values of both signs.
std::vector<float> Samples(std::size_t n, int seed)
{
    const float special[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY,
                             1e-40f, -1e-40f, 0.3f, -0.7f, 0.95f};
    std::vector<float> v(n);
    // Every third element is a special value. Moving k by 3 moves the index by 21, which is 1
    // modulo 10, so the specials come in order and ten such positions cover them all; short
    // buffers hold only some of them.
    for (std::size_t k = 0; k < n; ++k)
        v[k] = (k + static_cast<std::size_t>(seed)) % 3 == 0
                   ? special[(k * 7 + static_cast<std::size_t>(seed)) % 10]
                   : static_cast<float>(std::sin(0.37 * static_cast<double>(k) + seed)) * 1.7f;
    return v;
}

bool SameBits(const float* a, const float* b, std::size_t n)
{
    // Comparing bytes tells -0.0 from 0.0 and lets a NaN match an identical NaN, while == would do
    // neither.
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

}  // namespace

// Every operation gives the plain loop's bits for every count (whole fours
// and a rest), at unaligned addresses, with the output in place of an
// input where the callers do so.
TEST(BlockOps, EveryOperationGivesThePlainLoopsBits)
{
    const float g = 0.79432821f;
    const struct {
        const char* what;
        std::function<void(float*, const float*, const float*, std::size_t)> fast;
        // The first argument serves clamp, which reads its own output buffer. With std::max inside
        // std::min in this argument order, a NaN passes through and a zero keeps its sign at a
        // zero bound.
        std::function<float(float, float, float)> plain;  // (out before, a, b)
    } cases[] = {
        {"multiply", [](float* o, const float* a, const float* b, std::size_t n) { ops::Multiply(o, a, b, n); },
         [](float, float a, float b) { return a * b; }},
        {"scale", [g](float* o, const float* a, const float*, std::size_t n) { ops::Scale(o, a, g, n); },
         [g](float, float a, float) { return a * g; }},
        {"multiply and scale",
         [g](float* o, const float* a, const float* b, std::size_t n) { ops::MultiplyScale(o, a, b, g, n); },
         [g](float, float a, float b) { return a * b * g; }},
        {"add", [](float* o, const float* a, const float* b, std::size_t n) { ops::Add(o, a, b, n); },
         [](float, float a, float b) { return a + b; }},
        {"clamp", [](float* o, const float*, const float*, std::size_t n) { ops::Clamp(o, -0.39f, 0.0f, n); },
         [](float o, float, float) { return std::min(std::max(o, -0.39f), 0.0f); }},
        {"clamp, negative zero bound",
         [](float* o, const float*, const float*, std::size_t n) { ops::Clamp(o, -0.0f, 0.25f, n); },
         [](float o, float, float) { return std::min(std::max(o, -0.0f), 0.25f); }},
        {"fill", [](float* o, const float*, const float*, std::size_t n) { ops::Fill(o, -0.0f, n); },
         [](float, float, float) { return -0.0f; }},
    };
    for (const auto& c : cases) {
        // 3 is a rest alone, 31 is seven fours and a rest of 3, and 0 must leave the buffer as it
        // was.
        for (std::size_t n : {0u, 3u, 4u, 16u, 31u, 32u}) {
            for (std::size_t offset : {0u, 1u}) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << n << " samples, offset " << offset);
                // The spare float is the last one at offset 0 and the first one at offset 1.
                const std::vector<float> a = Samples(n + 1, 1), b = Samples(n + 1, 2), before = Samples(n + 1, 3);
                std::vector<float> fast = before, plain = before;
                c.fast(fast.data() + offset, a.data() + offset, b.data() + offset, n);
                for (std::size_t k = 0; k < n; ++k)
                    plain[k + offset] = c.plain(plain[k + offset], a[k + offset], b[k + offset]);
                EXPECT_TRUE(SameBits(fast.data(), plain.data(), fast.size()));
                // In place: the output is the first input.
                std::vector<float> inPlace = a, plainInPlace = a;
                c.fast(inPlace.data() + offset, inPlace.data() + offset, b.data() + offset, n);
                // The reference reads the untouched a, so a block that read an input after
                // overwriting it would give different bits.
                for (std::size_t k = 0; k < n; ++k)
                    plainInPlace[k + offset] = c.plain(plainInPlace[k + offset], a[k + offset], b[k + offset]);
                EXPECT_TRUE(SameBits(inPlace.data(), plainInPlace.data(), inPlace.size()));
            }
        }
    }
}

// A ramp's samples are start + step x (k + 1), as the plain loop computes
// them, for rising, falling and tiny steps.
TEST(BlockOps, RampGivesThePlainLoopsBits)
{
    // Near 0.5 floats lie about 6e-8 apart, so a step of 1e-9 shows only from the 30th sample on,
    // and adding it sample by sample would round back to 0.5 each time. A start of -0.0 with step
    // 0.0 must give 0.0, not a copy of the start.
    const struct {
        float start, step;
    } ramps[] = {{0.0f, 0.03125f}, {0.8f, -0.0123f}, {0.5f, 1e-9f}, {-0.0f, 0.0f}, {0.25f, -0.0f}};
    for (const auto& r : ramps) {
        for (std::size_t n : {5u, 32u}) {
            SCOPED_TRACE(testing::Message() << r.start << " by " << r.step << ", " << n << " samples");
            // Element 0 must keep its 7.0, because the ramp is written from element 1.
            std::vector<float> fast(n + 1, 7.0f), plain(n + 1, 7.0f);
            ops::Ramp(fast.data() + 1, r.start, r.step, n);
            for (std::size_t k = 0; k < n; ++k)
                plain[k + 1] = r.start + r.step * static_cast<float>(k + 1);
            EXPECT_TRUE(SameBits(fast.data(), plain.data(), fast.size()));
        }
    }
}
