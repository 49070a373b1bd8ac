/*
 * Serves IIR designs and FIR kernels by upsampling factor, copied from constant arrays into two
 * maps held in one object. That object is filled once and then only read, so lookups return
 * references into it, valid until static destruction at exit. A factor without an entry yields a
 * fallback, not an error; a caller that must tell the two apart asks Has.
 */
#include "resampling/UpsamplerTables.h"

#include <iterator>
#include <map>

namespace Korvane::dsp {

namespace {

#include "UpsamplerTableData.inc"

template <std::size_t S, std::size_t P>
IIRDesign MakeDesign(float gain, const float (&b)[S], const float (&a)[P], int32_t mode)
{
    // The section count passed on is the numerator count, so the denominators must match it: 4
    // numerators need 8 denominators and give 4 sections.
    static_assert(P == 2 * S, "two denominator coefficients per section");
    return IIRDesign(gain, std::vector<float>(std::begin(b), std::end(b)), std::vector<float>(std::begin(a), std::end(a)),
                     mode, static_cast<int32_t>(S));
}

template <std::size_t N>
std::vector<float> MakeKernel(const float (&h)[N])
{
    return std::vector<float>(std::begin(h), std::end(h));
}

struct Tables
{
    std::map<uint32_t, IIRDesign> designs;
    std::map<uint32_t, std::vector<float>> kernels;
    // One numerator and two denominators for one section, the ratio MakeDesign enforces, so a
    // missing factor still yields consistent sizes.
    IIRDesign fallbackDesign{0.0f, {0.0f}, {0.0f, 0.0f}, 0, 1};
    // Convolving with a single tap of 1 leaves a signal unchanged.
    std::vector<float> fallbackKernel{1.0f};

    Tables()
    {
        designs.emplace(2u, MakeDesign(kIIRGain2, kIIRNumerators2, kIIRDenominatorPairs2, kIIRMode2));
        designs.emplace(3u, MakeDesign(kIIRGain3, kIIRNumerators3, kIIRDenominatorPairs3, kIIRMode3));
        designs.emplace(4u, MakeDesign(kIIRGain4, kIIRNumerators4, kIIRDenominatorPairs4, kIIRMode4));
        designs.emplace(6u, MakeDesign(kIIRGain6, kIIRNumerators6, kIIRDenominatorPairs6, kIIRMode6));
        designs.emplace(8u, MakeDesign(kIIRGain8, kIIRNumerators8, kIIRDenominatorPairs8, kIIRMode8));
        designs.emplace(16u, MakeDesign(kIIRGain16, kIIRNumerators16, kIIRDenominatorPairs16, kIIRMode16));
        designs.emplace(32u, MakeDesign(kIIRGain32, kIIRNumerators32, kIIRDenominatorPairs32, kIIRMode32));
        kernels.emplace(2u, MakeKernel(kFIRKernel2));
        kernels.emplace(3u, MakeKernel(kFIRKernel3));
        kernels.emplace(4u, MakeKernel(kFIRKernel4));
        kernels.emplace(6u, MakeKernel(kFIRKernel6));
        kernels.emplace(8u, MakeKernel(kFIRKernel8));
        kernels.emplace(16u, MakeKernel(kFIRKernel16));
        kernels.emplace(32u, MakeKernel(kFIRKernel32));
    }
};

const Tables& GetTables()
{
    // C++ runs this construction once even when threads race to it, and a static initializer in
    // another unit may call in before gTablesAtStart is set.
    static const Tables tables;
    return tables;
}

// Fill the tables while the module loads, not on first use from a worker.
[[maybe_unused]] const Tables& gTablesAtStart = GetTables();

} // namespace

const IIRDesign& UpsamplerIIRDesigns::Get(uint32_t factor)
{
    const Tables& t = GetTables();
    auto it = t.designs.find(factor);
    return it != t.designs.end() ? it->second : t.fallbackDesign;
}

bool UpsamplerIIRDesigns::Has(uint32_t factor)
{
    return GetTables().designs.count(factor) != 0;
}

const std::vector<float>& UpsamplerFIRKernels::Get(uint32_t factor)
{
    const Tables& t = GetTables();
    auto it = t.kernels.find(factor);
    // Factor 1 has no entry: Get(1) returns the one-tap kernel while Has(1) is false.
    return it != t.kernels.end() ? it->second : t.fallbackKernel;
}

const IIRDesign& EmptyIIRDesign()
{
    return GetTables().fallbackDesign;
}

const std::vector<float>& UnitFIRKernel()
{
    return GetTables().fallbackKernel;
}

bool UpsamplerFIRKernels::Has(uint32_t factor)
{
    return GetTables().kernels.count(factor) != 0;
}

} // namespace Korvane::dsp
