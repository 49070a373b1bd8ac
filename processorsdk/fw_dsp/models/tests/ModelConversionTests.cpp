#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "models/ModelConversions.h"

using namespace Korvane::staff::app::model;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct UnaryCase {
    const char* rule;
    std::int16_t (*convert)(float);
    float v;
    std::int16_t expected;
};

TEST(ModelConversions, NormalizedRules)
{
    const UnaryCase cases[] = {
        // U-trunc: trunc(v * 32767)
        {"U-trunc", UTrunc, 0.0f, 0},
        {"U-trunc", UTrunc, 1.0f, 32767},
        {"U-trunc", UTrunc, 0.5f, 16383},
        {"U-trunc", UTrunc, 0.99999f, 32766},
        {"U-trunc", UTrunc, -1.0f, -32767},
        {"U-trunc", UTrunc, 2.0f, 32767},
        {"U-trunc", UTrunc, kNaN, 0},
        // U-nearest: half away from zero
        {"U-nearest", UNearest, 0.0f, 0},
        {"U-nearest", UNearest, 1.0f, 32767},
        {"U-nearest", UNearest, 0.5f, 16384},
        {"U-nearest", UNearest, -0.5f, -16384},
        {"U-nearest", UNearest, 1e-5f, 0},
        {"U-nearest", UNearest, -1.0f, -32767},
        {"U-nearest", UNearest, -3.0f, -32768},
        {"U-nearest", UNearest, kNaN, 0},
        // B-ctrl: the lower half spans -32768..0
        {"B-ctrl", BCtrl, 0.0f, -32768},
        {"B-ctrl", BCtrl, 0.25f, -16384},
        {"B-ctrl", BCtrl, 0.5f, 0},
        {"B-ctrl", BCtrl, 0.75f, 16384},
        {"B-ctrl", BCtrl, 1.0f, 32767},
        {"B-ctrl", BCtrl, 0.49999997f, 0},
        {"B-ctrl", BCtrl, -1.0f, -32768},
        {"B-ctrl", BCtrl, 2.0f, 32767},
        {"B-ctrl", BCtrl, kNaN, 0},
        // B-set: the lower half spans -32767..0
        {"B-set", BSet, 0.0f, -32767},
        {"B-set", BSet, 0.25f, -16384},
        {"B-set", BSet, 0.5f, 0},
        {"B-set", BSet, 0.75f, 16384},
        {"B-set", BSet, 1.0f, 32767},
        {"B-set", BSet, -1.0f, -32768},
        {"B-set", BSet, kNaN, 0},
    };
    for (const UnaryCase& c : cases)
        EXPECT_EQ(c.convert(c.v), c.expected) << c.rule << " v=" << c.v;
}

struct SteppedCase {
    const char* rule;
    std::int16_t (*convert)(float, float, float);
    float plain, low, high;
    std::int16_t expected;
};

TEST(ModelConversions, SteppedRules)
{
    const SteppedCase cases[] = {
        // S-signed: (d * 32767 + h) / r with h = r / 2, negated for negative d
        {"S-signed", SSigned, 0.0f, 0.0f, 127.0f, 0},
        {"S-signed", SSigned, 127.0f, 0.0f, 127.0f, 32767},
        {"S-signed", SSigned, 64.0f, 0.0f, 127.0f, 16513},
        {"S-signed", SSigned, -1.0f, 0.0f, 127.0f, -258},
        {"S-signed", SSigned, 1.0f, 0.0f, 1.0f, 32767},
        {"S-signed", SSigned, 0.0f, 0.0f, 1.0f, 0},
        {"S-signed", SSigned, 2.0f, -12.0f, 12.0f, 19114},
        {"S-signed", SSigned, 1.9f, 1.0f, 3.0f, 0},
        {"S-signed", SSigned, 0.25f, 0.0f, 0.5f, 0},   // range below one step
        {"S-signed", SSigned, kNaN, 0.0f, 3.0f, 0},
        {"S-signed", SSigned, 300.0f, 0.0f, 127.0f, 32767},   // beyond the range saturates
        // S-unsigned: ((d * 65535 + r / 2) / r) >> 1
        {"S-unsigned", SUnsigned, 0.0f, 0.0f, 127.0f, 0},
        {"S-unsigned", SUnsigned, 127.0f, 0.0f, 127.0f, 32767},
        {"S-unsigned", SUnsigned, 64.0f, 0.0f, 127.0f, 16513},
        {"S-unsigned", SUnsigned, 1.0f, 0.0f, 1.0f, 32767},
        {"S-unsigned", SUnsigned, 1.0f, 0.0f, 2.0f, 16384},
        {"S-unsigned", SUnsigned, 2.0f, 0.0f, 3.0f, 21845},
        {"S-unsigned", SUnsigned, 0.25f, 0.0f, 0.5f, 0},   // range below one step
        {"S-unsigned", SUnsigned, -1.0f, 0.0f, 127.0f, 32767},   // wraps to 65535 steps, saturates
        {"S-unsigned", SUnsigned, kNaN, 0.0f, 3.0f, 0},
    };
    for (const SteppedCase& c : cases)
        EXPECT_EQ(c.convert(c.plain, c.low, c.high), c.expected)
            << c.rule << " plain=" << c.plain << " low=" << c.low << " high=" << c.high;
}

TEST(ModelConversions, HalfTruncatesTowardZero)
{
    const std::int16_t cases[][2] = {{0, 0},    {1, 0},   {-1, 0},        {3, 1},
                                     {-3, -1},  {32767, 16383}, {-32768, -16384}, {-32767, -16383}};
    for (const auto& c : cases)
        EXPECT_EQ(Half(c[0]), c[1]) << c[0];
}

TEST(ModelConversions, EveryStepOfASelectorMapsMonotonically)
{
    // A 48-value selector: both stepped rules start at 0, end at 32767 and
    // never go backwards.
    std::int16_t prevSigned = -1;
    std::int16_t prevUnsigned = -1;
    for (int i = 0; i < 48; ++i) {
        const std::int16_t s = SSigned(static_cast<float>(i), 0.0f, 47.0f);
        const std::int16_t u = SUnsigned(static_cast<float>(i), 0.0f, 47.0f);
        EXPECT_GT(s, prevSigned);
        EXPECT_GT(u, prevUnsigned);
        EXPECT_LE(std::abs(s - u), 1) << i;
        prevSigned = s;
        prevUnsigned = u;
    }
    EXPECT_EQ(prevSigned, 32767);
    EXPECT_EQ(prevUnsigned, 32767);
}

}  // namespace

namespace {

// The rules written out with the library's rounding and truncation.
std::int16_t Saturated(double x)
{
    if (std::isnan(x))
        return 0;
    return static_cast<std::int16_t>(std::clamp(x, -32768.0, 32767.0));
}

}  // namespace

// The conversions round and truncate without library calls: over a dense
// sweep of the normalized range and past it, at the exact halves and the
// values next to them, they agree with std::round / std::trunc.
TEST(ModelConversions, RoundingAgreesWithTheLibraryEverywhere)
{
    std::vector<float> values;
    for (int i = -140000; i <= 200000; ++i)
        values.push_back(static_cast<float>(i) / 65534.0f);
    for (int k = -40000; k <= 40000; k += 7) {
        // Values whose scaled form lies at or right next to a half.
        for (double scale : {32767.0, 65534.0, 65536.0}) {
            const float exact = static_cast<float>((k + 0.5) / scale);
            values.push_back(exact);
            values.push_back(std::nextafter(exact, 10.0f));
            values.push_back(std::nextafter(exact, -10.0f));
        }
    }
    for (float v : {1e6f, -1e6f, 3e9f, -3e9f, 1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), kNaN, -0.0f, 0.49999997f, 0.5f, 0.50000006f})
        values.push_back(v);

    for (float v : values) {
        const double x = v;
        SCOPED_TRACE(testing::Message() << std::hexfloat << v);
        ASSERT_EQ(UTrunc(v), Saturated(std::trunc(x * 32767.0)));
        ASSERT_EQ(UNearest(v), Saturated(std::round(x * 32767.0)));
        ASSERT_EQ(BCtrl(v), Saturated(x >= 0.5 ? std::round((x - 0.5) * 65534.0) : std::round(65536.0 * x - 32768.0)));
        ASSERT_EQ(BSet(v), Saturated(x >= 0.5 ? std::round((x - 0.5) * 65534.0) : std::round(65534.0 * x - 32767.0)));
    }
}
