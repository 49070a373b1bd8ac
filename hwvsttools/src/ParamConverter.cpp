/*
 * Converts between the unit's signed 16-bit values and the plug-in's 0 to 1 scale, with one
 * formula per normalisation type. Both directions take the range that RangeOf derives from a
 * descriptor, but only the list type reads it. The formulas of a type are inverses of each other,
 * so change them in pairs.
 */
#include "ParamConverter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basictools/CException.h"
#include "basictools/math/mapping/MappingTools.h"
#include "wrapperlib/Params/ParamDescriptor.h"

namespace Korvane::HwVstTools {

namespace {

[[noreturn]] void Unhandled()
{
    throw CException("HwVstController: The Normalization type you spmecified isn't handled.",
                     "hwvsttools/src/ParamConverter", __LINE__);
}

// Nearest integer, halves away from zero; out of the 32-bit range gives the
// smallest 32-bit value.
int32_t Round(double v)
{
    const double r = std::round(v);
    // The test is negated so that NaN, which fails both comparisons, also takes this branch;
    // casting it to an integer would be undefined.
    if (!(r >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          r <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

constexpr float kInv32767 = 1.f / 32767.f;
constexpr float kInv65534 = 1.f / 65534.f;
constexpr float kInv65536 = 1.f / 65536.f;
constexpr float kInv65535 = 1.f / 65535.f;

} // namespace

ParamRange ParamConverter::RangeOf(const WrapperLib::ParamDescriptor& descriptor)
{
    const auto count = static_cast<int32_t>(descriptor.GetItemList().mNames.size());
    const MappingTools::MappingHolder& mapping = descriptor.mMapping;
    const MappingTools::MappingHolder unset = WrapperLib::MakeDefaultMapping();
    // Both limits must still equal the defaults before index limits replace them; five such items
    // give 0 to 4.
    if (count > 0 && mapping.min == unset.min && mapping.max == unset.max)
        return {0.f, static_cast<float>(count - 1), count};
    return {mapping.min, mapping.max, count};
}

float ParamConverter::HardwareToNormalized(int16_t value, int32_t type, const ParamRange& range)
{
    const float v = static_cast<float>(value);
    switch (type)
    {
    case kPositive:
        return v * kInv32767;
    case kBipolar:
        // Two slopes put 0 exactly at 0.5 although the negative side has one more step: -32768
        // gives 0 and 32767 gives 1.
        return value >= 0 ? v * kInv65534 + 0.5f : (v + 32768.f) * kInv65536;
    case kOffset:
        return (v + 32768.f) * kInv65535;
    case kList:
        // A one-item list can have the range 0 to 0, which would divide by zero.
        if (range.maximum == range.minimum)
            return 0.f;
        return (v - range.minimum) / (range.maximum - range.minimum);
    default:
        Unhandled();
    }
}

int32_t ParamConverter::NormalizedToHardware(float x, int32_t type, const ParamRange& range)
{
    switch (type)
    {
    case kPositive:
        return Round(static_cast<double>(x * 32767.f));
    case kBipolar:
        if (x >= 0.5f)
            return Round(static_cast<double>((x - 0.5f) * 65534.f));
        return Round(static_cast<double>(65536.f * x - 32768.f));
    case kOffset:
        return Round(static_cast<double>(x * 65535.f - 32768.f));
    case kList:
        if (range.itemCount > 0)
        {
            const auto n = static_cast<int64_t>(range.itemCount);
            // Splits 0 to 1 into n equal bands: with four items 0.5 gives 2, while 1.0 gives 4,
            // which the clamp brings back to the last index, 3.
            const auto index = std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(n) * x), 0, n - 1);
            const auto v = static_cast<int64_t>(range.minimum) + index;
            return static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)));
        }
        return static_cast<int32_t>(range.minimum);
    default:
        Unhandled();
    }
}

} // namespace Korvane::HwVstTools
