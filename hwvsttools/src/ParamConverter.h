#pragma once
// Conversion between the unit's signed 16-bit parameter values and the
// plug-in's normalised values, chosen by the parameter's normalisation type.
#include <cstdint>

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
    // Throws CException for a type other than 0-3.
    static float HardwareToNormalized(int16_t value, int32_t type, const ParamRange& range);
    // Returns the 32-bit result; the caller keeps its low 16 bits. Throws
    // CException for a type other than 0-3.
    static int32_t NormalizedToHardware(float x, int32_t type, const ParamRange& range);
};

} // namespace Korvane::HwVstTools
