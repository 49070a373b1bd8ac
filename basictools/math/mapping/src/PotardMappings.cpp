// The curves of the value-mapping family.
#include "basictools/math/mapping/MappingTools.h"

#include "MappingErrors.h"
#include "VectorMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Korvane::MappingTools {

namespace {

// Applies `f` to count/4 groups of four values. The four lanes of a group are
// independent, which lets the compiler vectorise the body.
template <class F>
inline void ForEachGroupOfFour(float* values, unsigned count, F f)
{
    // The division drops the remainder: with a count of 10, the last two values are left as they
    // were. Blocks for the curves that use this helper should be a multiple of four long.
    const unsigned groups = count / 4;
    for (unsigned g = 0; g < groups; ++g) {
        float* v = values + 4 * g;
        for (int lane = 0; lane < 4; ++lane)
            v[lane] = f(v[lane]);
    }
}

inline float SignOf(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// Curve values at 21 evenly spaced positions, 0.05 apart. They must stay strictly increasing,
// since Unmap searches them in order and divides by the difference of neighbours.
constexpr float kEnvelopeTable[21] = {
    0.0f,         0.00027507564f, 0.0010502888f, 0.0021755984f, 0.0035509765f,
    0.0055015129f, 0.008077221f,  0.01192828f,   0.017554827f,  0.025682062f,
    0.037835404f, 0.049538624f,   0.077971444f,  0.092250369f,  0.15019131f,
    0.19727924f,  0.29808196f,    0.37982947f,   0.53337169f,   0.68578857f,
    1.0f};

// Ten points make nine equal segments; the same strict increase is required.
constexpr float kMixerTable[10] = {
    0.0f,         0.0014065391f, 0.0041949414f, 0.0085872915f, 0.019222703f,
    0.038420729f, 0.091795191f,  0.28584823f,   0.55262184f,   1.0f};

}  // namespace

// --- Reverse --------------------------------------------------------------
void ReversePotardMapping::MapBlock(float* values, unsigned count) const
{
    ForEachGroupOfFour(values, count, [](float x) { return 1.0f - x; });
}

// --- Polynomial -----------------------------------------------------------
float PolynomialPotardMapping::Map(float x) const { return std::pow(x, p_); }
// The reciprocal exponent undoes Map: with p_ = 2, 0.5 maps to 0.25 and back to 0.5. p_ must not
// be 0.
float PolynomialPotardMapping::Unmap(float v) const { return std::pow(v, 1.0f / p_); }
void PolynomialPotardMapping::MapBlock(float* values, unsigned count) const
{
    const float p = p_;
    // Goes through PowApprox where Map uses std::pow, so block results need not equal single ones
    // bit for bit.
    ForEachGroupOfFour(values, count, [p](float x) { return detail::PowApprox(x, p); });
}

// --- Inverse polynomial ---------------------------------------------------
float InvPolynomialPotardMapping::Map(float x) const { return 1.0f - std::pow(1.0f - x, p_); }
// The power curve turned about the centre of the unit square: both input and output are subtracted
// from 1.
float InvPolynomialPotardMapping::Unmap(float v) const { return 1.0f - std::pow(1.0f - v, 1.0f / p_); }
void InvPolynomialPotardMapping::MapBlock(float* values, unsigned count) const
{
    const float p = p_;
    ForEachGroupOfFour(values, count, [p](float x) { return 1.0f - detail::PowApprox(1.0f - x, p); });
}

// --- Exponential ----------------------------------------------------------
float ExponentialPotardMapping::Map(float x) const { return (std::exp(a_ * x) - 1.0f) * s_; }
// Solves Map for x: v / s_ + 1 is exp(a_ * x). Map(1) is 1 only if s_ matches a_ as ExpScale
// computes it.
float ExponentialPotardMapping::Unmap(float v) const { return std::log(v / s_ + 1.0f) / a_; }
void ExponentialPotardMapping::MapBlock(float* values, unsigned count) const
{
    const float a = a_, s = s_;
    ForEachGroupOfFour(values, count, [a, s](float x) { return (detail::ExpApprox(a * x) - 1.0f) * s; });
}

// --- Bipolar exponential --------------------------------------------------
float BipolarExpPotardMapping::Map(float x) const
{
    // Each half is an exponential curve growing away from the centre, and the two mirror each
    // other about 0.5. With a_ = 2 and its matching scale, 0.75 gives about 0.634 and 0.25 gives
    // about 0.366.
    if (x > 0.5f)
        return 0.5f * (1.0f + (std::exp(a_ * (2.0f * x - 1.0f)) - 1.0f) * s_);
    return 0.5f * (1.0f - (std::exp(a_ * (1.0f - 2.0f * x)) - 1.0f) * s_);
}
float BipolarExpPotardMapping::Unmap(float v) const
{
    // The half can be chosen from v because, with a matching scale, Map keeps each half on its own
    // side of 0.5.
    if (v > 0.5f)
        return 0.5f * (1.0f + std::log((2.0f * v - 1.0f) / s_ + 1.0f) / a_);
    return 0.5f * (1.0f - std::log((1.0f - 2.0f * v) / s_ + 1.0f) / a_);
}
void BipolarExpPotardMapping::MapBlock(float* values, unsigned count) const
{
    const float a = a_, s = s_;
    ForEachGroupOfFour(values, count, [a, s](float x) {
        if (x > 0.5f)
            return 0.5f * (1.0f + (detail::ExpApprox(a * (2.0f * x - 1.0f)) - 1.0f) * s);
        return 0.5f * (1.0f - (detail::ExpApprox(a * (1.0f - 2.0f * x)) - 1.0f) * s);
    });
}

// --- Bipolar polynomial ---------------------------------------------------
float BipolarPolynomialPotardMapping::Map(float x) const
{
    // The power is taken of the magnitude and the sign put back afterwards, since std::pow of a
    // negative base with a fractional exponent is a NaN. With p_ = 2, x = 0.25 gives u = -0.5 and
    // a result of 0.375.
    const float u = 2.0f * x - 1.0f;
    return 0.5f * (1.0f + SignOf(u) * std::pow(std::fabs(u), p_));
}
float BipolarPolynomialPotardMapping::Unmap(float v) const
{
    const float u = 2.0f * v - 1.0f;
    return 0.5f * (1.0f + SignOf(u) * std::pow(std::fabs(u), 1.0f / p_));
}
void BipolarPolynomialPotardMapping::MapBlock(float* values, unsigned count) const
{
    // Calls Map value by value, so unlike the grouped versions it also handles a count that is not
    // a multiple of four.
    for (unsigned i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

// --- Bipolar variable-centre inverse power --------------------------------
namespace {
// A power curve below c and an inverse power curve above it, meeting at (c, c). With c = 0.25 and
// p = 2, x = 0.125 gives 0.0625 and x = 0.625 gives 0.8125. The lower half divides by c, so c must
// not be 0.
inline float VariableCenterCurve(float x, float c, float p)
{
    if (x > c)
        return c + (1.0f - c) * (1.0f - std::pow(1.0f - (x - c) / (1.0f - c), p));
    return c * std::pow(x / c, p);
}
}  // namespace

float BipolarVariableCenterInvPowPotardMapping::Map(float x) const
{
    return VariableCenterCurve(x, c_, p_);
}
float BipolarVariableCenterInvPowPotardMapping::Unmap(float v) const
{
    // The centre maps to itself and each half stays on its own side, so the same curve with the
    // reciprocal exponent is the inverse.
    return VariableCenterCurve(v, c_, 1.0f / p_);
}
void BipolarVariableCenterInvPowPotardMapping::MapBlock(float* values, unsigned count) const
{
    const float c = c_, p = p_;
    ForEachGroupOfFour(values, count, [c, p](float x) {
        if (x > c)
            return c + (1.0f - c) * (1.0f - detail::PowApprox(1.0f - (x - c) / (1.0f - c), p));
        return c * detail::PowApprox(x / c, p);
    });
}

// --- Envelope time table --------------------------------------------------
float EnveloppeTimeMapping::Map(float x) const
{
    if (x >= 1.0f)
        return 1.0f;
    // Written as a negation so that a NaN also ends here and never reaches the conversion to an
    // index.
    if (!(x > 0.0f))
        return 0.0f;
    // x is now strictly between 0 and 1, so i is at most 19 and i + 1 stays inside the table. For
    // x = 0.52, y is 10.4 and the result lies 0.4 of the way from entry 10 to entry 11.
    const float y = 20.0f * x;
    const int i = static_cast<int>(y);
    const float f = y - static_cast<float>(i);
    return (1.0f - f) * kEnvelopeTable[i] + f * kEnvelopeTable[i + 1];
}
float EnveloppeTimeMapping::Unmap(float v) const
{
    if (v >= 1.0f)
        return 1.0f;
    if (!(v > 0.0f))
        return 0.0f;
    int i = 0;
    // Finds the segment containing v. A value equal to an entry stays in the segment below it,
    // with a fraction of 1, which gives the same position.
    while (i < 19 && kEnvelopeTable[i + 1] < v)
        ++i;
    return (static_cast<float>(i) + (v - kEnvelopeTable[i]) / (kEnvelopeTable[i + 1] - kEnvelopeTable[i])) * 0.05f;
}
void EnveloppeTimeMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

// --- Mixer time table -----------------------------------------------------
float MixerTimeMapping::Map(float x) const
{
    if (x >= 1.0f)
        return 1.0f;
    if (!(x >= 0.0f))
        return 0.0f;
    const float y = 9.0f * x;
    const int i = static_cast<int>(y);
    const float f = y - static_cast<float>(i);
    return (1.0f - f) * kMixerTable[i] + f * kMixerTable[i + 1];
}
float MixerTimeMapping::Unmap(float v) const
{
    if (v >= 1.0f)
        return 1.0f;
    if (!(v >= 0.0f))
        return 0.0f;
    // v < 1 = W[9], so the walk stops at index 8 at the latest.
    int i = 0;
    while (v > kMixerTable[i + 1] && i < 9)
        ++i;
    // The factor is 1/9, one over the number of segments. For v = 0.42 the walk stops at i = 7
    // with a fraction of about 0.503, giving about 0.834.
    return (static_cast<float>(i) + (v - kMixerTable[i]) / (kMixerTable[i + 1] - kMixerTable[i])) * 0.11111111f;
}
void MixerTimeMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

// --- VU meter scale -------------------------------------------------------
float VuMeterMapping::Map(float x) const { return x == 1.0f ? 1.0f : 0.0f; }
float VuMeterMapping::Unmap(float v) const
{
    // d comes out as -3 * v, so v from 0 to 1 covers three decades of level. Each branch is a
    // straight line in d, and neighbouring lines agree at their shared threshold: at d = -1 both
    // give 0.5. For v = 0.4, d = -1.2 and the second line gives 0.58. Change a slope and its
    // offset together or the scale will jump.
    const float level = std::pow(10.0f, -3.0f * v);
    const float d = std::log10(level);
    if (level > 0.1f)
        return 1.0f - (0.5f * d + 1.0f);
    if (level > 0.031622775f)
        return 1.0f - (0.4f * d + 0.9f);
    if (level > 0.01f)
        return 1.0f - (0.3f * d + 0.75f);
    if (level > 0.0031622776f)
        return 1.0f - (0.15f * d + 0.45f);
    if (level > 0.001f)
        return 1.0f - (0.05f * d + 0.2f);
    if (level > 0.00031622776f)
        return 1.0f - (0.1f * d + 0.35f);
    return 1.0f;
}
void VuMeterMapping::MapBlock(float* values, unsigned count) const
{
    for (unsigned i = 0; i < count; ++i)
        values[i] = Map(values[i]);
}

// --- Harmonic -------------------------------------------------------------
namespace {
// Runs from 1/n at x = 0 through 1 at the centre to n at x = 1. Positions mirrored about 0.5 give
// reciprocal values: with n = 4, x = 0.25 gives 0.4 and x = 0.75 gives 2.5.
inline float HarmonicMap(float x, float n)
{
    if (x < 0.5f)
        return 1.0f / (2.0f * x * (1.0f - n) + n);
    if (x == 0.5f)
        return 1.0f;
    return (2.0f * x - 1.0f) * (n - 1.0f) + 1.0f;
}
}  // namespace

float HarmonicMapping::Map(float x) const { return HarmonicMap(x, n_); }
float HarmonicMapping::Unmap(float v) const
{
    if (v < 1.0f)
        return 0.5f * (1.0f / v - n_) / (1.0f - n_);
    // Also covers n_ = 1, where Map returns 1 throughout and the other branches would compute 0 /
    // 0 here.
    if (v == 1.0f)
        return 0.5f;
    return 0.5f + 0.5f * (v - 1.0f) / (n_ - 1.0f);
}
void HarmonicMapping::MapBlock(float* values, unsigned count) const
{
    const float n = n_;
    ForEachGroupOfFour(values, count, [n](float x) { return HarmonicMap(x, n); });
}

// --- Piecewise linear -----------------------------------------------------
float PiecewiseLinearPotardMapping::Map(float x) const
{
    // Two straight lines that meet at x = 0.75 with value k_; 1.3333334 is 1 / 0.75. With k_ =
    // 0.5, x = 0.3 gives 0.2 and x = 0.9 gives 0.8.
    if (x >= 0.75f)
        return k_ + 4.0f * (x - 0.75f) * (1.0f - k_);
    return x * 1.3333334f * k_;
}
float PiecewiseLinearPotardMapping::Unmap(float v) const
{
    float r;
    if (v >= k_)
        r = 0.75f + 0.25f * (v - k_) / (1.0f - k_);
    else
        r = 0.75f * v / k_;
    return std::clamp(r, 0.0f, 1.0f);
}

// --- Inverse --------------------------------------------------------------
InversePotardMapping::InversePotardMapping(float lo, float hi)
    : lo_(lo), invHi_(1.0f / hi), hi_(hi), invLo_(1.0f / lo)
{
    // Both ends must be strictly on the same side of zero, or the reciprocal would pass through
    // infinity within the range. An end of exactly 0 fails both tests.
    const bool bothPositive = lo > 0.0f && hi > 0.0f;
    const bool bothNotPositive = !(lo >= 0.0f) && !(hi >= 0.0f);
    if (!bothPositive && !bothNotPositive)
        detail::ThrowMappingError("Inverse Mapping range should not cross 0 value", __FILE__, __LINE__);
    // Rejects equal ends and NaN too, so hi_ - lo_ and invLo_ - invHi_ are not zero by
    // construction of the range.
    if (!(lo < hi))
        detail::ThrowMappingError("Max value must be bigger than min value", __FILE__, __LINE__);
}
float InversePotardMapping::Map(float x) const
{
    // Moves evenly between the reciprocals of the ends and rescales the result to 0..1. The curve
    // falls, from 1 at x = 0 to 0 at x = 1. With a range of 1 to 4, x = 0.5 gives 1 / 0.625 = 1.6,
    // and so 0.2.
    return (1.0f / ((invLo_ - invHi_) * x + invHi_) - lo_) / (hi_ - lo_);
}
float InversePotardMapping::Unmap(float v) const
{
    return (1.0f / ((hi_ - lo_) * v + lo_) - invHi_) / (invLo_ - invHi_);
}

// --- Semitones to frequency -----------------------------------------------
float SemiToneToFreqMapping::Map(float x) const
{
    // The exponent is linear in x, so equal steps of x multiply the result by equal ratios,
    // starting from f0_ at x = 0.
    return f0_ * std::exp2(x * q_ * inv12_);
}
float SemiToneToFreqMapping::Unmap(float v) const
{
    // v * invF0_ must be above 0 for a finite result. Nothing is clamped here;
    // MappingHolder::ToNormalized does that.
    return 12.0f * invQ_ * std::log2(v * invF0_);
}

// --- User table -----------------------------------------------------------
TablePotardMapping::TablePotardMapping(std::vector<float> table) : table_(std::move(table))
{
    if (table_.empty())
        throw std::invalid_argument("TablePotardMapping: empty table.");
    for (std::size_t i = 1; i < table_.size(); ++i) {
        // The negated comparison rejects equal neighbours and NaN as well as falling ones. Unmap
        // relies on this order for its binary search and for a nonzero divisor.
        if (!(table_[i] > table_[i - 1]))
            throw std::invalid_argument("TablePotardMapping: table is not striclty increasing.");
    }
    // The repeated last value lets Map(1) read T[n + 1] without a special case.
    table_.push_back(table_.back());
}

namespace {
inline float TableMap(const float* t, std::size_t segments, float x)
{
    // Clamp the index so that out-of-range input never reads outside the table.
    const float y = static_cast<float>(segments) * x;
    // Only the index is clamped, not y. Below 0 the first segment is therefore extended as a line,
    // while above 1 the repeated last entry makes the slope 0 and holds the last value.
    float fi = std::floor(y);
    if (!(fi >= 0.0f))
        fi = 0.0f;
    if (fi > static_cast<float>(segments))
        fi = static_cast<float>(segments);
    const std::size_t i = static_cast<std::size_t>(fi);
    return t[i] + (y - fi) * (t[i + 1] - t[i]);
}
}  // namespace

float TablePotardMapping::Map(float x) const
{
    return TableMap(table_.data(), table_.size() - 2, x);
}

float TablePotardMapping::Unmap(float v) const
{
    const std::size_t given = table_.size() - 1;  // n + 1 given values
    const std::size_t n = given - 1;
    // Finds the first given value not below v, leaving out the repeated one. For {0, 0.2, 1} and v
    // = 0.6, j is 2 and the result is (1 + 0.5) / 2 = 0.75.
    const auto it = std::lower_bound(table_.begin(), table_.begin() + static_cast<std::ptrdiff_t>(given), v);
    const std::size_t j = static_cast<std::size_t>(it - table_.begin());
    if (j == 0)
        return 0.0f;
    // A single-value table has no segment to divide by. Infinity matches what longer tables return
    // above their last value, and ToNormalized clamps it.
    if (n == 0)
        return std::numeric_limits<float>::infinity();
    const float lo = table_[j - 1];
    const float hi = table_[j];  // j == given reads the repeated last value: division by zero -> +inf
    return (static_cast<float>(j - 1) + (v - lo) / (hi - lo)) / static_cast<float>(n);
}

void TablePotardMapping::MapBlock(float* values, unsigned count) const
{
    const float* t = table_.data();
    const std::size_t segments = table_.size() - 2;
    ForEachGroupOfFour(values, count, [t, segments](float x) { return TableMap(t, segments, x); });
}

float TablePotardMapping::GetMinValue() const { return table_.front(); }
// The last given value sits just before the repeated copy.
float TablePotardMapping::GetMaxValue() const { return table_[table_.size() - 2]; }

}  // namespace Korvane::MappingTools
