/*
 * Keeps an offset and a result consistent with a base value. UpdateViewFromModel picks the
 * direction from the parameter that changed: the offset drives the result, while the base or the
 * result drives the offset. Two flags mark the feature's own writes so that they do not start the
 * opposite calculation. The sum is formed on normalized values or, with "sum-mapped-values", on
 * plain ones.
 */
#include "jucekorvanelib/widgets/sliders/features/WithParamSum.h"

#include "basictools/CException.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithParamSum::WithParamSum() = default;
WithParamSum::~WithParamSum() = default;

namespace {
constexpr const char* kWithParamSumSource = "jucekorvanelib/src/widgets/sliders/features/WithParamSum";
}

void WithParamSum::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared,
                                 const SliderParameters& params)
{
    int result = -1;
    // Without titles the base and offset indices stay at -1, so the check below rejects the
    // slider.
    if (!params.titles.empty()) {
        mBaseParamIdx = FeatureSupport::FindTitle(params, "sum-base");
        mOffsetParamIdx = FeatureSupport::FindTitle(params, "sum-offset");
        result = FeatureSupport::FindTitle(params, "sum-result");
    }
    if (mBaseParamIdx == -1 || mOffsetParamIdx == -1)
        throw CException("(" + name + ") WithParamSum misses multiple-param with title \"sum-base\" or \"sum-offset\"",
                         kWithParamSumSource, 14);
    // The result title is optional; the slider's first entry serves as the result without it.
    mResultParamIdx = result != -1 ? result : 0;
    SliderAttributeReader r(node, shared);
    mMappedValues = r.Bool("sum-mapped-values", mMappedValues);
    const std::string type = r.Text("sum-offset-type");
    // No type given keeps the bipolar default.
    if (type.empty())
        return;
    if (type == "positive")
        mOffsetType = kPositive;
    else if (type == "negative")
        mOffsetType = kNegative;
    else if (type == "bipolar")
        mOffsetType = kBipolar;
    else
        throw CException("(" + name + ") WithParamSum invalid offset type " + type, kWithParamSumSource, 34);
}

float WithParamSum::Plain(int index, float x)
{
    ISlider& s = *GetSlider();
    return s.GetParamMapping(s.GetParamIdFromIdx(index), false).ToPlain(x);
}

float WithParamSum::Norm(int index, float x)
{
    ISlider& s = *GetSlider();
    return s.GetParamMapping(s.GetParamIdFromIdx(index), false).ToNormalized(x);
}

float WithParamSum::GetBaseValue()
{
    const float base = FeatureSupport::ValueAt(*GetSlider(), mBaseParamIdx);
    return mMappedValues ? Plain(mBaseParamIdx, base) : base;
}

void WithParamSum::UpdateViewFromModel(int paramId)
{
    // A write made below may come back here as an update. Without this check a clamped result
    // would rewrite the offset: base 0.8 plus 0.5 is stored as 1, from which the offset would
    // become 0.2.
    if (mUpdatingResult || mUpdatingOffset)
        return;
    ISlider& slider = *GetSlider();
    const int offsetId = slider.GetParamIdFromIdx(mOffsetParamIdx);
    const int resultId = slider.GetParamIdFromIdx(mResultParamIdx);
    if (paramId == offsetId) {
        float o = FeatureSupport::ValueAt(slider, mOffsetParamIdx);
        // Plain values carry their own sign, so the offset type matters only for normalized ones.
        // A bipolar offset of 0.75 means +0.5, and with base 0.3 the result becomes 0.8.
        if (mMappedValues)
            o = Plain(mOffsetParamIdx, o);
        else if (mOffsetType == kNegative)
            o = -o;
        else if (mOffsetType == kBipolar)
            o = 2.0f * o - 1.0f;
        float s = GetBaseValue() + o;
        // The sum is in plain units here and has to return to the result's normalized range before
        // it is compared and stored.
        if (mMappedValues)
            s = Norm(mResultParamIdx, s);
        if (!FeatureSupport::SameValue(s, FeatureSupport::ValueAt(slider, mResultParamIdx))) {
            mUpdatingResult = true;
            FeatureSupport::Apply(slider, FeatureSupport::Clamp01(s), resultId);
            mUpdatingResult = false;
        }
        return;
    }
    // Base and result arrive one after the other during a state change: they
    // must not rewrite the offset.
    if (slider.GetParameterController(-1)->IsStateChanging())
        return;
    if (paramId != slider.GetParamIdFromIdx(mBaseParamIdx) && paramId != resultId)
        return;
    float r = FeatureSupport::ValueAt(slider, mResultParamIdx);
    if (mMappedValues)
        r = Plain(mResultParamIdx, r);
    const float d = r - GetBaseValue();
    // Undoes the offset decoding above: result 0.8 less base 0.3 is 0.5, stored as 0.75 when
    // bipolar.
    float o = d;
    if (mMappedValues)
        o = Norm(mOffsetParamIdx, d);
    else if (mOffsetType == kNegative)
        o = -d;  // the exact inverse of result = base - offset
    else if (mOffsetType == kBipolar)
        o = (d + 1.0f) * 0.5f;
    // An offset that already matches is not written again, which spares a needless parameter
    // change.
    if (!FeatureSupport::SameValue(o, FeatureSupport::ValueAt(slider, mOffsetParamIdx))) {
        mUpdatingOffset = true;
        FeatureSupport::Apply(slider, FeatureSupport::Clamp01(o), slider.GetParamIdFromIdx(mOffsetParamIdx));
        mUpdatingOffset = false;
    }
}

}  // namespace Korvane::JuceKorvaneLib
