#include "filter/QuirvelDualVCF.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace Korvane::Processor {

using dsp::ModuleParam;

namespace {

std::vector<ModuleParam> OwnParameters()
{
    std::vector<ModuleParam> own;
    own.reserve(QuirvelDualVCF::kNumOwnParams);
    own.emplace_back("Cutoff", 1u, 0.0f, 100.0f, 1.0f);
    own.emplace_back("Resonance", 1u, 0.0f, 100.0f, 1.0f);
    own.emplace_back("FilterMode", 3u, 0.0f, 1.0f);
    own.emplace_back("NoiseOn");
    own.emplace_back("Mode", 2u, 0.0f, 1.0f);
    return own;
}

// "Mode" as an integer selector: the plain value truncated towards zero
// (anything that is not a number selects the plain filter).
std::int32_t ModeFromPlain(float plain) noexcept
{
    if (plain >= 1.0f || plain <= -1.0f)
        return 1;
    return 0;
}

}  // namespace

QuirvelDualVCF::QuirvelDualVCF(std::string_view moduleName)
    : Base(dsp::kChildArgs, moduleName, 2, 1, OwnParameters(), std::make_tuple(std::string_view("VCFv37")),
           std::make_tuple(std::string_view("VCFv49")))
{
    additionalParams[kMode - Base::kNumChildParams].SetPlainValue(0.0f);

    QuirvelVCFUpsampler& ups = GetUpsampler();
    ups.SetAdaptive(true);
    ups.SetFactorList({2, 4, 6, 8});
    ups.additionalParams[QuirvelVCFUpsampler::kUpsamplingFactorIndex].SetPlainValue(0.0f);

    // The variants are fixed per child: set on the records directly (the
    // upsampler would hold a value sent through it until its first Prepare).
    GetFilter37().params[QuirvelVCF::kQV49ModeOn].SetPlainValue(0.0f);
    GetFilter49().params[QuirvelVCF::kQV49ModeOn].SetPlainValue(1.0f);

    SetTargets(kCutoff - Base::kNumChildParams, {0, 5});
    SetTargets(kResonance - Base::kNumChildParams, {1, 6});
    SetTargets(kFilterMode - Base::kNumChildParams, {2, 7});
    SetTargets(kNoiseOn - Base::kNumChildParams, {3, 8});
}

void QuirvelDualVCF::Reset(bool hard)
{
    GetFilter37().Reset(hard);
    // While its worker rebuilds, the upsampler's filter is being initialised
    // on that thread; the rebuild ends with a hard reset on this thread.
    QuirvelVCFUpsampler& ups = GetUpsampler();
    if (ups.IsEnabled())
        ups.Reset(hard);
    DoReset(hard);
    wasReset = true;
    if (hard) {
        wasHardReset = true;
        additionalChanged = true;
    }
}

void QuirvelDualVCF::ResetSelected() noexcept
{
    if (mode == 0) {
        GetFilter37().Reset(false);
    } else {
        QuirvelVCFUpsampler& ups = GetUpsampler();
        if (ups.IsEnabled())
            ups.Reset(false);
    }
    DoReset(false);
    wasReset = true;
}

bool QuirvelDualVCF::ProcessParams(dsp::ProcessContext&)
{
    const std::uint32_t k = kMode - Base::kNumChildParams;
    if (IsAdditionalChanged(k)) {
        mode = ModeFromPlain(additionalParams[k].GetPlainValue());
        Reset(false);
    }
    return true;
}

bool QuirvelDualVCF::Process(dsp::ProcessContext& context)
{
    if (mode == 0) {
        dsp::RunModule(GetFilter37(), context);
        return true;
    }
    // The upsampler writes nothing while it is rebuilt (and while it is not
    // run); start from silence so that the previous block is never repeated.
    if (context.outputs != nullptr && context.numOutputs > 0 && context.outputs[0] != nullptr)
        std::fill(context.outputs[0], context.outputs[0] + context.numFrames, 0.0f);
    dsp::RunModule(GetUpsampler(), context);
    return true;
}

}  // namespace Korvane::Processor
