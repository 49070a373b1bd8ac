/*
 * Builds the 45 effect parameters, fills the outputs with zeros and converts the first 31
 * parameters for the shared models. ConvertParameters rewrites the global words on each call but
 * passes on to the type memory only rows marked as changed. It leaves those marks set, so clearing
 * them is up to the caller. Either target is skipped while its pointer is null.
 */
#include "standins/QuirvelFX.h"

#include <string>

#include "models/ModelConversions.h"

namespace Korvane::Processor {

using dsp::ModuleParam;
namespace conv = staff::app::model;

QuirvelFX::QuirvelFX(std::string_view moduleName) : dsp::UnitModule(moduleName, {}, 8, 2)
{
    params.reserve(kNumParams);
    paramChanged.reserve(kNumParams);
    for (const ModuleParam& row : FXParams_dsp_module<0>::Table())
        AppendParameter(row);
    // The two runs must follow the table's 31 rows: envelopes take ids 31..37, pannings 38..44.
    for (int n = 1; n <= 7; ++n)
        AppendParameter(ModuleParam("FX_Envelope_" + std::to_string(n)));
    for (int n = 1; n <= 7; ++n)
        AppendParameter(ModuleParam("FX_Panning_" + std::to_string(n)));
}

bool QuirvelFX::Process(dsp::ProcessContext& context)
{
    if (context.outputs == nullptr)
        return true;
    for (std::uint32_t ch = 0; ch < context.numOutputs && ch < maxOutputs; ++ch) {
        float* out = context.outputs[ch];
        if (out == nullptr)
            continue;
        for (std::uint32_t k = 0; k < context.numFrames; ++k)
            out[k] = 0.0f;
    }
    return true;
}

void QuirvelFX::ConvertParameters() noexcept
{
    for (std::uint32_t i = 0; i < kTableRows; ++i) {
        ModuleParam& p = params[i];
        std::int16_t word;
        if (p.IsStepped())
            word = conv::SSigned(p.GetPlainValue(), p.low, p.high);
        else
            word = conv::UNearest(p.GetNormalizedValue());
        // The global model takes half scale: a full 32767 is stored as 16383, while the type
        // memory below receives the unhalved word.
        if (globalModel_ != nullptr)
            globalModel_[i] = conv::Half(word);
        if (typeMemory_ != nullptr && IsParamChanged(i))
            typeMemory_->EffectInput(static_cast<std::uint16_t>(i), conv::UNearest(p.GetNormalizedValue()));
    }
}

}  // namespace Korvane::Processor
