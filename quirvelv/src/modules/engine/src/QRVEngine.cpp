/*
 * Offers the up-sampling factors 2, 4, 6 and 8 with adaptive switching on, and returns the factor
 * parameter to zero whenever the factor list is replaced.
 */
#include "engine/QRVEngine.h"

namespace Korvane::Processor {

QRVEngine::QRVEngine() : Base()
{
    SetUpsamplingFactors({2, 4, 6, 8}, 1);
    SetParameterValue(kUpsamplingFactorId, 0.0f);
}

void QRVEngine::SetUpsamplingFactors(const std::vector<std::uint32_t>& factors, std::uint8_t adaptive)
{
    SetAdaptive(adaptive != 0);
    SetFactorList(factors);
    dsp::ModuleParam& p = additionalParams[kUpsamplingFactorIndex];
    p.normalizedValue = 0.0f;
    p.plainValue = 0.0f;
    p.state = dsp::ModuleParam::kBothValid;
}

}  // namespace Korvane::Processor
