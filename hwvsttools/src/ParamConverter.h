#pragma once
// Conversion between the unit's signed 16-bit parameter values and the
// plug-in's normalised values, chosen by the parameter's normalisation type.
#include <cstdint>

namespace Korvane::WrapperLib {
struct ParamDescriptor;
}

namespace Korvane::HwVstTools {

enum NormalizationType : int32_t
{
    kPositive = 0,
    kBipolar = 1,
    kOffset = 2,
    kList = 3,
    kFloat = 5,
};

// What a conversion reads of the plug-in parameter's descriptor.
struct ParamRange
{
    float minimum = 0.f;
    float maximum = 1.f;
    int32_t itemCount = 0; // number of list items, 0 when none
};

class ParamConverter
{
public:
    // The range of a plug-in parameter: its descriptor's minimum and maximum.
    // A list whose description gives no range keeps the default 0 ... 1,
    // which is no range of its values: a list's value is its item's index
    // over (n - 1), so its range is the indices 0 ... n - 1.
    static ParamRange RangeOf(const WrapperLib::ParamDescriptor& descriptor);
    // Throws CException for a type other than 0-3.
    static float HardwareToNormalized(int16_t value, int32_t type, const ParamRange& range);
    // Returns the 32-bit result; the caller keeps its low 16 bits. Throws
    // CException for a type other than 0-3.
    static int32_t NormalizedToHardware(float x, int32_t type, const ParamRange& range);
};

} // namespace Korvane::HwVstTools
