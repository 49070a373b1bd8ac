#include "models/ModelConversions.h"

#include <cmath>

namespace Korvane::staff::app::model {

namespace {

// Saturating conversion of an integral-valued double to signed 16 bits; NaN gives 0.
std::int16_t ToInt16(double x) noexcept
{
    if (!(x == x))
        return 0;
    if (x >= 32767.0)
        return 32767;
    if (x <= -32768.0)
        return -32768;
    return static_cast<std::int16_t>(x);
}

std::int16_t ToInt16(std::int64_t x) noexcept
{
    if (x > 32767)
        return 32767;
    if (x < -32768)
        return -32768;
    return static_cast<std::int16_t>(x);
}

// Half away from zero, in double precision; the same result as std::round
// for every input, without a library call (this runs for every parameter
// word of every block). x - trunc(x) is exact, so the comparisons with 0.5
// decide exactly as rounding does.
inline double Nearest(double x) noexcept
{
    if (!(std::fabs(x) < 4503599627370496.0))  // 2^52: already whole (or NaN, infinite)
        return x;
    const double t = static_cast<double>(static_cast<std::int64_t>(x));
    const double f = x - t;
    if (f >= 0.5)
        return t + 1.0;
    if (f <= -0.5)
        return t - 1.0;
    return t;
}

// trunc(x) as a 32-bit integer, saturated (NaN gives 0), so that the later
// narrowing to 16 bits wraps as two's complement arithmetic does.
std::int32_t TruncToInt32(double x) noexcept
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return 2147483647;
    if (x <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(x);  // the conversion truncates toward zero
}

}  // namespace

std::int16_t UTrunc(float v) noexcept
{
    // ToInt16's conversion truncates toward zero, and its bounds give the
    // same saturation as after an explicit trunc.
    return ToInt16(static_cast<double>(v) * 32767.0);
}

std::int16_t UNearest(float v) noexcept
{
    return ToInt16(Nearest(static_cast<double>(v) * 32767.0));
}

std::int16_t BCtrl(float v) noexcept
{
    const double x = v;
    if (x >= 0.5)
        return ToInt16(Nearest((x - 0.5) * 65534.0));
    return ToInt16(Nearest(65536.0 * x - 32768.0));
}

std::int16_t BSet(float v) noexcept
{
    const double x = v;
    if (x >= 0.5)
        return ToInt16(Nearest((x - 0.5) * 65534.0));
    return ToInt16(Nearest(65534.0 * x - 32767.0));
}

std::int16_t SSigned(float plain, float low, float high) noexcept
{
    const std::int32_t d = static_cast<std::int16_t>(TruncToInt32(static_cast<double>(plain - low)));
    const std::int32_t r = static_cast<std::int16_t>(TruncToInt32(static_cast<double>(high - low)));
    if (r == 0)
        return 0;
    std::int32_t h = r / 2;
    if (d < 0)
        h = -h;
    return ToInt16(static_cast<std::int64_t>((d * 32767 + h) / r));
}

std::int16_t SUnsigned(float plain, float low, float high) noexcept
{
    const std::uint32_t d = static_cast<std::uint16_t>(TruncToInt32(static_cast<double>(plain - low)));
    const std::uint32_t r = static_cast<std::uint16_t>(TruncToInt32(static_cast<double>(high - low)));
    if (r == 0)
        return 0;
    const std::uint32_t q = (d * 65535u + r / 2u) / r;
    return ToInt16(static_cast<std::int64_t>(q >> 1));
}

std::int16_t Half(std::int16_t value) noexcept
{
    return static_cast<std::int16_t>(value / 2);
}

}  // namespace Korvane::staff::app::model
