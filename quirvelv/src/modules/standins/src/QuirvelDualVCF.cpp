/*
 * Keeps 17 filter parameters in a fixed id order, copies ids 12..15 into both filter variants and
 * writes silence. Both setters store the value through the base class, then forward it with the
 * base class's normalized setter, so forwarding never re-enters the overrides.
 */
#include "standins/QuirvelDualVCF.h"

#include <string>

namespace Korvane::Processor {

using dsp::ModuleParam;

namespace {
// Ids of the two filter variants that own parameter 12 + k.
constexpr std::uint32_t kForwardTargets[4][2] = {{0, 5}, {1, 6}, {2, 7}, {3, 8}};

// Adds one variant's five parameters. The constructor calls it first for ids 0..4 and then for
// 5..9, the layout kForwardTargets relies on: Resonance, for example, is 1 and 6.
void AppendFilterParams(dsp::UnitModule& m, const std::string& prefix, float qv49Mode)
{
    m.AppendParameter(ModuleParam(prefix + "Cutoff", 1, 0.0f, 100.0f, 1.0f));
    m.AppendParameter(ModuleParam(prefix + "Resonance", 1, 0.0f, 100.0f, 1.0f));
    m.AppendParameter(ModuleParam(prefix + "FilterMode", 3, 0.0f, 1.0f));
    m.AppendParameter(ModuleParam(prefix + "NoiseOn"));
    ModuleParam mode(prefix + "QV49ModeOn");
    // Both forms of the value are set by hand so that they agree: 0 for the first variant, 1 for
    // the second.
    mode.normalizedValue = qv49Mode;
    mode.plainValue = qv49Mode;
    m.AppendParameter(std::move(mode));
}
}  // namespace

QuirvelDualVCF::QuirvelDualVCF(std::string_view moduleName) : dsp::UnitModule(moduleName, {}, 2, 1)
{
    params.reserve(kNumParams);
    paramChanged.reserve(kNumParams);
    AppendFilterParams(*this, "VCFv37_", 0.0f);
    AppendFilterParams(*this, "VCFv49_QuirvelVCF_", 1.0f);
    AppendParameter(ModuleParam("VCFv49_Filter Type", 2, 0.0f, 1.0f));
    AppendParameter(ModuleParam("VCFv49_Upsampling Factor", 4, 0.0f, 1.0f));
    // The module's own five start here at id 12 and must keep the order of kCutoff to kMode.
    AppendParameter(ModuleParam("Cutoff", 1, 0.0f, 100.0f, 1.0f));
    AppendParameter(ModuleParam("Resonance", 1, 0.0f, 100.0f, 1.0f));
    AppendParameter(ModuleParam("FilterMode", 3, 0.0f, 1.0f));
    AppendParameter(ModuleParam("NoiseOn"));
    AppendParameter(ModuleParam("Mode", 2, 0.0f, 1.0f));
}

bool QuirvelDualVCF::SetParameterNormalized(std::uint32_t id, float value)
{
    // An id past the list is ignored but still answered with true.
    if (id >= kNumParams)
        return true;
    dsp::UnitModule::SetParameterNormalized(id, value);
    // The range check keeps the table index within 0..3; kMode (16) has no counterpart to set.
    if (id >= kCutoff && id <= kNoiseOn) {
        for (std::uint32_t target : kForwardTargets[id - kCutoff])
            dsp::UnitModule::SetParameterNormalized(target, value);
    }
    return true;
}

bool QuirvelDualVCF::SetParameterValue(std::uint32_t id, float value)
{
    if (id >= kNumParams)
        return true;
    dsp::UnitModule::SetParameterValue(id, value);
    if (id >= kCutoff && id <= kNoiseOn) {
        // Read back after the store, so both variants get the value in normalized form. For id 14,
        // plain 2 reads as 2 again in ids 2 and 7, which have the same three steps.
        const float normalized = params[id].GetNormalizedValue();
        for (std::uint32_t target : kForwardTargets[id - kCutoff])
            dsp::UnitModule::SetParameterNormalized(target, normalized);
    }
    return true;
}

bool QuirvelDualVCF::Process(dsp::ProcessContext& context)
{
    // Without a connected output there is nothing to clear, and the call still succeeds.
    if (context.outputs != nullptr && context.numOutputs > 0 && context.outputs[0] != nullptr) {
        float* out = context.outputs[0];
        for (std::uint32_t k = 0; k < context.numFrames; ++k)
            out[k] = 0.0f;
    }
    return true;
}

}  // namespace Korvane::Processor
