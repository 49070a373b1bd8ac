/*
 * Clamps new slider values between two cached limits. UpdateViewFromModel refreshes a limit when
 * the parameter behind it changes, and ComputeNewValue only reads the cache, so a limit is as
 * recent as the last update for its parameter. The parameter indices come from SetAttributes or,
 * later, from the two setters.
 */
#include "jucekorvanelib/widgets/sliders/features/WithParamConstrainer.h"

#include <algorithm>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithParamConstrainer::WithParamConstrainer() = default;
WithParamConstrainer::~WithParamConstrainer() = default;

namespace {
constexpr const char* kWithParamConstrainerSource = "jucekorvanelib/src/widgets/sliders/features/WithParamConstrainer";
}

void WithParamConstrainer::DescribeAttributes(AttributeDescriptionMap& m)
{
    using F = WithParamConstrainer;
    FeatureSupport::AddField<F, float>(m, "constrain-upper-margin", &F::mUpperMargin, AttributeType::Double, 0.0f);
    FeatureSupport::AddField<F, float>(m, "constrain-lower-margin", &F::mLowerMargin, AttributeType::Double, 0.0f);
}

void WithParamConstrainer::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared,
                                         const SliderParameters& params)
{
    mUpperParamIdx = FeatureSupport::FindTitle(params, "constrain-upper");
    mLowerParamIdx = FeatureSupport::FindTitle(params, "constrain-lower");
    // One title is enough. The side without a parameter keeps its initial limit, 1 above or 0
    // below, which is the end of the normalized range.
    if (mUpperParamIdx == -1 && mLowerParamIdx == -1)
        throw CException("(" + name +
                             ") WithParamConstrainer requires at least a multiple-param with title \"constrain-upper\" "
                             "or \"constrain-lower\"",
                         kWithParamConstrainerSource, 17);
    SliderAttributeReader r(node, shared);
    mUpperMargin = r.Real("constrain-upper-margin", 0.0f);
    mLowerMargin = r.Real("constrain-lower-margin", 0.0f);
}

void WithParamConstrainer::UpdateViewFromModel(int paramId)
{
    ISlider& slider = *GetSlider();
    // Margins narrow the range: an upper parameter at 0.8 with margin 0.1 gives the limit 0.7, and
    // a lower one at 0.2 with margin 0.1 gives 0.3.
    if (mUpperParamIdx != -1 && paramId == slider.GetParamIdFromIdx(mUpperParamIdx))
        mUpperLimit = FeatureSupport::ValueAt(slider, mUpperParamIdx) - mUpperMargin;
    else if (mLowerParamIdx != -1 && paramId == slider.GetParamIdFromIdx(mLowerParamIdx))
        mLowerLimit = FeatureSupport::ValueAt(slider, mLowerParamIdx) + mLowerMargin;
}

SliderNewValue WithParamConstrainer::ComputeNewValue(float base, float delta, int paramId)
{
    ISlider& slider = *GetSlider();
    // The limit parameters are not clamped themselves, otherwise each would be held back by the
    // limit derived from its own value.
    if ((mUpperParamIdx != -1 && paramId == slider.GetParamIdFromIdx(mUpperParamIdx)) ||
        (mLowerParamIdx != -1 && paramId == slider.GetParamIdFromIdx(mLowerParamIdx)))
        return {ISlider::kNewValueNotHandled, false};
    // The upper limit first: a lower limit above the upper one wins.
    return {std::max(std::min(base + delta, mUpperLimit), mLowerLimit), false};
}

// Changes only the index. The cached limit keeps its value until UpdateViewFromModel runs for the
// new parameter, and a rejected index leaves the earlier pairing in place.
void WithParamConstrainer::SetConstrainUpperParamIdx(int index)
{
    const std::size_t n = GetSlider()->GetEntries().size();
    if (index > static_cast<int>(n)) {
        KLOG_LOC("gui", kLogError, "The constraint upper parameter index ", index,
                  " is greater than the slider param list size (size:", n, ")");
        return;
    }
    mUpperParamIdx = index;
}

// Works like the upper setter: the cached lower limit is not recomputed here.
void WithParamConstrainer::SetConstrainLowerParamIdx(int index)
{
    const std::size_t n = GetSlider()->GetEntries().size();
    if (index > static_cast<int>(n)) {
        KLOG_LOC("gui", kLogError, "The constraint lower parameter index ", index,
                  " is greater than the slider param list size (size:", n, ")");
        return;
    }
    mLowerParamIdx = index;
}

}  // namespace Korvane::JuceKorvaneLib
