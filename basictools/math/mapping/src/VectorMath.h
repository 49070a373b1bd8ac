// Single-precision exp/log approximations (Cephes polynomials) used by the
// block forms of the curves. Written lane-wise so that the compiler can keep
// four values per vector register.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Korvane::MappingTools::detail {

inline float ExpApprox(float x)
{
    constexpr float kMaxArg = 88.3762626647949f;
    if (x > kMaxArg)
        x = kMaxArg;
    if (x < -kMaxArg)
        x = -kMaxArg;
    // e^x = 2^n * e^r, with n = round(x / ln 2) and r = x - n ln 2 split in
    // two constants for precision.
    const float n = std::floor(x * 1.44269504088896341f + 0.5f);
    float r = x - n * 0.693359375f;
    r = r - n * -2.12194440e-4f;
    const float z = r * r;
    float y = 1.9875691500e-4f;
    y = y * r + 1.3981999507e-3f;
    y = y * r + 8.3334519073e-3f;
    y = y * r + 4.1665795894e-2f;
    y = y * r + 1.6666665459e-1f;
    y = y * r + 5.0000001201e-1f;
    y = y * z + r + 1.0f;
    const std::int32_t bits = (static_cast<std::int32_t>(n) + 127) << 23;
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return y * scale;
}

inline float LogApprox(float x)
{
    if (x == 0.0f)
        return -std::numeric_limits<float>::infinity();
    if (!(x > 0.0f))
        return std::numeric_limits<float>::quiet_NaN();
    if (std::isinf(x))
        return x;
    int e = 0;
    float m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
    if (m < 0.707106781186547524f) {
        e -= 1;
        m = m + m - 1.0f;
    } else {
        m = m - 1.0f;
    }
    const float z = m * m;
    float y = 7.0376836292e-2f;
    y = y * m - 1.1514610310e-1f;
    y = y * m + 1.1676998740e-1f;
    y = y * m - 1.2420140846e-1f;
    y = y * m + 1.4249322787e-1f;
    y = y * m - 1.6668057665e-1f;
    y = y * m + 2.0000714765e-1f;
    y = y * m - 2.4999993993e-1f;
    y = y * m + 3.3333331174e-1f;
    y = y * m * z;
    const float fe = static_cast<float>(e);
    y += fe * -2.12194440e-4f;
    y += -0.5f * z;
    return m + y + fe * 0.693359375f;
}

// base^p through exp(p * log(base)); a base of exactly 0 gives 0.
inline float PowApprox(float base, float p)
{
    if (base == 0.0f)
        return 0.0f;
    return ExpApprox(p * LogApprox(base));
}

}  // namespace Korvane::MappingTools::detail
