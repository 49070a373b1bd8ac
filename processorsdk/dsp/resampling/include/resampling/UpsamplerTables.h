#pragma once
// Constant filter tables of the upsampler's rate converters, looked up by
// upsampling factor. Built once when the engine module starts; read-only
// afterwards, so any thread may read them.

#include <cstdint>
#include <vector>

#include "mapping/IIRDesign.h"

namespace Korvane::dsp {

// Chebyshev type II low-pass designs (8 second-order sections) for the factors 2, 3, 4, 6,
// 8, 16 and 32. Factor 3 is what an instance at a doubled base rate runs when
// it halves the factor 6. Any other factor yields the fallback design: gain
// 0, one section with b = a1 = a2 = 0, mode 0.
class UpsamplerIIRDesigns
{
public:
    static const IIRDesign& Get(uint32_t factor);
    static bool Has(uint32_t factor);
};

// Equiripple linear-phase FIR low-pass kernels of 48 * factor + 1 taps for the factors
// 2, 3, 4, 6, 8, 16 and 32. Any other factor yields the one-tap kernel {1.0}.
class UpsamplerFIRKernels
{
public:
    static const std::vector<float>& Get(uint32_t factor);
    static bool Has(uint32_t factor);
};

// The same tables under their table names.
using IIRDesignTable = UpsamplerIIRDesigns;
using FIRKernelTable = UpsamplerFIRKernels;

// Entries handed out for a factor a table does not hold.
const IIRDesign& EmptyIIRDesign();
const std::vector<float>& UnitFIRKernel();

} // namespace Korvane::dsp
