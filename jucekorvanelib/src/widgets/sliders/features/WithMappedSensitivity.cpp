/*
 * Computes the drag sensitivity from the current value: SetAttributes builds a mapping from the
 * normalized value onto the configured limits, and GetDragSensitivity looks the dragged
 * parameter's value up in it.
 */
#include "jucekorvanelib/widgets/sliders/features/WithMappedSensitivity.h"

#include "basictools/CException.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"

namespace Korvane::JuceKorvaneLib {

WithMappedSensitivity::WithMappedSensitivity() = default;
WithMappedSensitivity::~WithMappedSensitivity() = default;

namespace {
constexpr const char* kWithMappedSensitivitySource = "jucekorvanelib/src/widgets/sliders/features/WithMappedSensitivity";
}

void WithMappedSensitivity::DescribeAttributes(AttributeDescriptionMap& m)
{
    // The limits and the curve end up inside mSensitivityMapping and have no field of their own to
    // list here.
    FeatureSupport::AddField<WithMappedSensitivity, bool>(m, "bipolar-sensitivity",
                                                           &WithMappedSensitivity::mBipolarSensitivity,
                                                           AttributeType::Bool, false);
}

void WithMappedSensitivity::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared)
{
    SliderAttributeReader r(node, shared);
    const float min = r.Real("min-sensitivity", 0.004f);
    // Written as a negated test so that NaN is refused too.
    if (!(min > 0.0f))
        throw CException("(" + name + ") WithMappedSensitivity: Invalid min sensitivity", kWithMappedSensitivitySource, 18);
    const float max = r.Real("max-sensitivity", 0.004f);
    if (!(max > 0.0f))
        throw CException("(" + name + ") WithMappedSensitivity: Invalid max sensitivity", kWithMappedSensitivitySource, 22);
    const std::string curve = r.Text("sensitivity-mapping", "linear");
    // Built as a local, so an exception above leaves the member's mapping as it was.
    MappingTools::MappingHolder holder(min, max, 1, 0.0f);
    holder.SetMapping(MappingTools::MakePotardMappingFromName(curve));
    holder.minDecimals = -1;
    holder.maxDecimals = -1;
    holder.normalized = false;
    holder.inverted = false;
    holder.RefreshActiveMapping();
    mSensitivityMapping = holder;
    mSensitivityMapping.RefreshActiveMapping();
    mBipolarSensitivity = r.Bool("bipolar-sensitivity", false);
}

float WithMappedSensitivity::GetDragSensitivity(const juce::MouseEvent& e, int paramId)
{
    ISlider& slider = *GetSlider();
    float v = slider.GetSliderValue(paramId);
    if (mBipolarSensitivity && slider.GetParameterController(paramId)->IsResetable()) {
        const float d = slider.GetParamDefaultValue(paramId);
        // Distance from the default as a share of the room on that side: with a default of 0.5,
        // both 0.75 and 0.25 give 0.5. A default of 1 has no room above it and would divide by
        // zero.
        v = d <= v ? (d < 1.0f ? (v - d) / (1.0f - d) : 0.0f) : (d - v) / d;
    }
    float s = mSensitivityMapping.ToPlain(v);
    // One sixteenth for fine dragging, so 0.004 becomes 0.00025.
    if (e.mods.isCtrlDown() || e.mods.isRightButtonDown())
        s *= 0.0625f;
    return s;
}

}  // namespace Korvane::JuceKorvaneLib
