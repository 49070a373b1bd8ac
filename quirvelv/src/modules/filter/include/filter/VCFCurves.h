// Closed-form curves and constant tables of the analog filter model: the
// saturating output curve, the Wright omega function of the diode path, the
// fast logarithm and power of two it uses, the integrator gain, and the
// cutoff / resonance / converter tables of both variants with their
// linear-interpolation reader.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Korvane::Processor::vcf {

// Cutoff in Hz of the 37 variant, read at 25 * cutoff.
inline constexpr std::array<float, 27> kCutoff37 = {
    13.6f,   19.86f,  29.38f,  40.2f,   53.55f,  71.98f,  96.65f,  130.39f, 174.25f,
    235.45f, 317.46f, 422.42f, 571.17f, 770.11f, 1026.3f, 1385.4f, 1867.4f, 2524.7f,
    3405.5f, 4627.6f, 6291.7f, 9410.6f, 15177.f, 25950.f, 25950.f, 25950.f, 25950.f};

// Cutoff in Hz of the 49 variant's parameter path, read at 50 * cutoff.
inline constexpr std::array<float, 52> kCutoff49 = {
    13.61f,  16.8f,   20.f,    24.7f,   29.41f,  34.78f,  40.15f,  46.85f,   53.55f,  62.74f,  71.93f,
    84.24f,  96.55f,  113.38f, 130.2f,  150.5f,  174.f,   202.1f,  234.5f,   271.35f, 314.8f,  364.9f,
    422.6f,  490.7f,  568.5f,  659.4f,  764.7f,  885.9f,  1027.7f, 1192.5f,  1381.f,  1606.f,  1862.f,
    2160.f,  2505.f,  2908.f,  3377.f,  3926.f,  4559.f,  5285.f,  6138.f,   7258.f,  9109.f,  11267.5f,
    14609.f, 18864.f, 22152.f, 23532.f, 25064.f, 25962.5f, 26861.f, 26861.f};

// Static converter code of the 49 variant, read at 128 * cutoff.
inline constexpr std::array<float, 130> kStaticCode49 = {
    203,   6342,  6792,  7246,  7700,  8169,  8661,  9167,  9671,  10189, 10720, 11154, 11551, 11953,
    12354, 12755, 13139, 13551, 13962, 14375, 14787, 15211, 15634, 16058, 16482, 16905, 17338, 17771,
    18203, 18637, 19069, 19508, 19949, 20388, 20829, 21268, 21713, 22159, 22604, 23049, 23495, 23944,
    24394, 24842, 25291, 25741, 26194, 26647, 27100, 27553, 28007, 28463, 28919, 29375, 29831, 30288,
    30745, 31203, 31661, 32119, 32576, 33036, 33496, 33956, 34416, 34875, 35336, 35796, 36256, 36717,
    37177, 37640, 38101, 38563, 39025, 39487, 39949, 40412, 40874, 41337, 41799, 42264, 42729, 43194,
    43659, 44124, 44588, 45053, 45517, 45981, 46446, 46911, 47376, 47841, 48305, 48771, 49237, 49703,
    50171, 50637, 51104, 51571, 52039, 52507, 52975, 53579, 54432, 55051, 55673, 56314, 56956, 57888,
    58739, 59391, 60142, 61093, 61545, 61996, 62447, 62899, 63350, 63382, 63413, 63444, 63436, 63427,
    64801, 65535, 65535, 65535};

// Converter correction factor of the 49 variant, read at 40 * modulated cutoff.
inline constexpr std::array<float, 42> kCorrection49 = {
    1.0035126f,  1.0035126f,  1.0035126f,  1.0029119f, 1.0026449f, 1.0007077f, 0.99985474f,
    0.99893004f, 0.9984676f,  0.9985121f,  0.99799496f, 0.99808484f, 0.998016f, 0.9976128f,
    0.99823785f, 0.99765325f, 0.9962352f,  0.9962352f, 0.9962352f, 0.9962352f, 1.0014f,
    1.0014f,     1.0014f,     1.0014f,     1.0014f,    1.0014f,    1.0014508f, 1.0018826f,
    1.0021704f,  1.0015246f,  1.0014217f,  1.0021288f, 1.0025772f, 1.0032723f, 1.0040756f,
    1.0035582f,  1.0054263f,  1.0060358f,  1.015489f,  1.018145f,  1.021145f,  1.021145f};

// Exponential converter of the 49 variant (code to Hz), read at code / 1024.
inline constexpr std::array<float, 66> kExpConverter49 = {
    3.9074798f,  5.005272f,   6.388393f,   7.91714f,    9.240845f,   11.697766f,  13.987806f,  16.606781f,
    19.59929f,   22.994677f,  26.870796f,  31.285915f,  36.305916f,  42.014473f,  48.511864f,  55.894672f,
    64.28062f,   73.81274f,   84.65827f,   96.9753f,    110.97601f,  126.87995f,  144.95798f,  165.51381f,
    188.84094f,  215.36803f,  245.48727f,  279.6858f,   318.55084f,  362.7018f,   412.82706f,  469.8198f,
    534.4602f,   607.96643f,  691.4263f,   786.1292f,   893.8148f,   1016.06055f, 1154.5707f,  1312.3625f,
    1490.8396f,  1693.9945f,  1924.4022f,  2186.9797f,  2483.48f,    2804.5044f,  3205.4258f,  3640.3013f,
    4133.824f,   4690.087f,   5328.2627f,  6049.8774f,  6865.694f,   7790.7617f,  8838.697f,   10023.962f,
    11366.941f,  12881.313f,  14587.68f,   16509.523f,  18664.123f,  21080.988f,  23768.947f,  24500.312f,
    25000.764f,  25000.764f};

// Resonance lift of the 49 variant above 10 kHz, read at (f - 10000) * 0.001.
inline constexpr std::array<float, 18> kResonanceLift49 = {
    1.f,        1.f,        1.0013433f, 1.0027397f, 1.0041361f, 1.0061437f, 1.0081575f, 1.0111923f, 1.0148153f,
    1.0171648f, 1.0207063f, 1.0237157f, 1.028191f,  1.03201f,   1.037f,     1.04145f,   1.0436f,    1.0436f};

// Resonance curve of the 37 variant above 0.9, read at (a - 0.9) * 49.99999.
inline constexpr std::array<float, 7> kResonance37 = {0.9f, 0.92f, 0.94f, 0.96f, 0.972f, 1.f, 1.f};

// Linear interpolation in a table at position t. Positions below 0 (and NaN)
// read the first entry, positions past the last pair read the last entry, so
// no input can index outside the table. `size` is at least 2.
inline float ReadTable(const float* table, std::size_t size, float t) noexcept
{
    const float top = static_cast<float>(size - 1);
    if (!(t > 0.0f))
        return table[0];
    if (t >= top)
        return table[size - 1];
    const auto j = static_cast<std::size_t>(t);
    const float frac = t - static_cast<float>(j);
    return table[j] + (table[j + 1] - table[j]) * frac;
}

template <std::size_t N>
inline float ReadTable(const std::array<float, N>& table, float t) noexcept
{
    static_assert(N >= 2, "a table holds at least one pair");
    return ReadTable(table.data(), N, t);
}

// Saturating output curve: an odd, piecewise tanh approximation.
inline float Saturate(float x) noexcept
{
    const float ax = std::fabs(x);
    float y;
    if (ax <= 1.0f)
        y = ax - ax * ax * (0.10321397f * ax + 0.13519187f);
    else if (ax <= 2.0f)
        y = ((0.08575832f * ax - 0.5605742f) * ax + 1.2838478f) * ax - 0.04743774f;
    else
        y = (ax - 1.5091578f) / (ax - 1.4908422f);
    return std::signbit(x) ? -y : y;
}

// Fast 2^p: 0 below -126, else 2^floor(p) times a cubic in the fraction.
inline float FastPow2(float p) noexcept
{
    if (!(p >= -126.0f))
        return 0.0f;
    if (p > 127.0f)
        p = 127.0f;
    const float fl = std::floor(p);
    const float f = p - fl;
    const auto e = static_cast<std::uint32_t>(static_cast<std::int32_t>(fl) + 127) << 23;
    const float scale = std::bit_cast<float>(e);
    return scale * (((0.07944154f * f + 0.22741129f) * f + 0.6931472f) * f + 1.0f);
}

// Fast natural logarithm from the exponent and a cubic in the mantissa.
inline float FastLog(float w) noexcept
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(w) & 0x7FFFFFFFu;
    const float eta = static_cast<float>(static_cast<std::int32_t>(bits >> 23) - 127);
    const float mu = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u) - 1.0f;
    return ((0.11370564f * mu - 0.42055845f) * mu + 1.0f) * mu + eta * 0.6931472f;
}

// Wright omega function (w + ln w = x): a range-wise first estimate and one
// Fritsch refinement step. 0 at and below -30 and for NaN.
inline float WrightOmega(float x) noexcept
{
    if (!(x > -30.0f))
        return 0.0f;
    float w0;
    if (x > 350.0f)
        w0 = x - 2044.3862f / x;
    else if (x > 32.0f)
        w0 = ((0.00016743991f - 2.0760349e-07f * x) * x + 0.9561891f) * x - 2.1176875f;
    else if (x > 6.0f)
        w0 = ((0.009024379f - 0.000108323766f * x) * x + 0.7214779f) * x - 0.13368292f;
    else if (x > -0.25f)
        w0 = ((0.07079238f - 0.0036335797f * x) * x + 0.36098954f) * x + 0.56705457f;
    else if (x > -3.0f)
        w0 = ((0.0072383923f * x + 0.0861209f) * x + 0.3666153f) * x + 0.56767285f;
    else if (x > -4.75f)
        w0 = (0.007850807f * x + 0.055142358f) / ((0.1937962f * x + 0.69293773f) * x + 1.0f);
    else if (x > -6.5f)
        w0 = (0.0004937137f * x + 0.0043322616f) / ((0.07029207f * x + 0.49564344f) * x + 1.0f);
    else
        w0 = FastPow2(1.4405326f * x - 0.016222028f);
    const float eps = x - w0 - FastLog(w0);
    const float rho = (1.0f + w0) * (1.0f + w0 + 0.6666667f * eps);
    return w0 * (1.0f + eps * (rho - 0.5f * eps) / ((rho - eps) * (1.0f + w0)));
}

// Integrator gain for a cutoff f (Hz) and sample period T: -tan(pi f T) by
// its series to the fifth power (negative by convention).
inline float IntegratorGain(float f, float period) noexcept
{
    const float a = f * period;
    const float q = 9.869605f * a * a;
    return (-3.1415927f - (0.41887906f * q + 1.0471976f) * q) * a;
}

// Parameter-path cutoff in Hz for a normalized cutoff.
inline float CutoffHz37(float c) noexcept { return ReadTable(kCutoff37, 25.0f * c); }
inline float CutoffHz49(float c) noexcept { return ReadTable(kCutoff49, 50.0f * c); }

// Resonance coefficient of the 37 variant for a normalized resonance a at f Hz.
inline float Resonance37(float a, float f) noexcept
{
    if (a > 0.9f) {
        const float v = ReadTable(kResonance37, (a - 0.9f) * 49.99999f);
        const float w = f * 7.142857e-05f;
        a = (v - 0.9f) * ((1.0f - w) * 0.77f + w) + 0.9f;
    }
    return 2.7839367e-05f - a * 2.5504782e-05f;
}

// Resonance coefficient of the 49 variant: lifted at the top of the range
// strictly between 10 and 26 kHz.
inline float Resonance49(float a, float f) noexcept
{
    if (a > 0.98f && f > 10000.0f && f < 26000.0f) {
        const float v = ReadTable(kResonanceLift49, (f - 10000.0f) * 0.001f);
        a = ((v - 1.0f) * 50.00005f * (a - 0.98f) + 1.0f) * a;
    }
    return 2.7839367e-05f - a * 2.5504782e-05f;
}

// Static converter code of the 49 variant for a normalized cutoff.
inline float StaticCode49(float c) noexcept { return ReadTable(kStaticCode49, 128.0f * c); }

// Cutoff in Hz of the 49 variant's converter for a normalized cutoff c and a
// modulation m (normalized cutoff units), given the static code s of c.
inline float ConvertedCutoffHz49(float c, float m, float s) noexcept
{
    const float u = std::clamp(1.009f * m + c, 0.0f, 1.0f);
    float code = std::clamp(137224.0f * m + s, 203.0f, 65535.0f);
    code = std::min(ReadTable(kCorrection49, 40.0f * u) * code, 65535.0f);
    return ReadTable(kExpConverter49, code * (1.0f / 1024.0f));
}

}  // namespace Korvane::Processor::vcf
