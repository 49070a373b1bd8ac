// Reading of the slider options from a slider node (and its predefined
// style), and of mouse-modifier attributes.
#include <limits>
#include <vector>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kISliderAttributeReaderSource = "jucekorvanelib/src/widgets/sliders/ISlider";
constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr int kIntMax = std::numeric_limits<int>::max();

// The value is taken by pointer and length, so it need not end in a null character. The attribute
// is dereferenced at once and must not be null; the callers here test the result of FindAttribute
// first.
std::string ResolvedText(const XmlAttribute* a, SShared& shared)
{
    return shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
}

std::string ElementName(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

}  // namespace

// The match is exact and case-sensitive, so "Click" or an empty text ends in the exception. The
// element name serves only the message.
int ISliderAttribute::ParseDragReleasePos(const std::string& v, const std::string& element)
{
    if (v == "click")
        return kReleaseClick;
    if (v == "middle")
        return kReleaseMiddle;
    if (v == "value")
        return kReleaseValue;
    if (v == "clip-to-bounds")
        return kReleaseClipToBounds;
    throw CException(element + ": unknown drag-release-pos : '" + v + "'", kISliderAttributeReaderSource, __LINE__);
}

// Accepts a smaller set than ParseDragReleasePos: "click" and "value" are valid there but throw
// here.
int ISliderAttribute::ParseDragReleaseNormPos(const std::string& v, const std::string& element)
{
    if (v == "clip-to-bounds")
        return kNormClipToBounds;
    if (v == "middle")
        return kNormMiddle;
    throw CException(element + ": unknown drag-release-norm-pos : '" + v + "'", kISliderAttributeReaderSource,
                     __LINE__);
}

// The values already in out are passed on as the defaults, so the caller must have filled it
// before the call. An unknown keyword throws midway, and the fields assigned up to that point keep
// their new values.
void ISlider::GetSliderAttribute(const XmlNode* node, SShared& shared, ISliderAttribute& out)
{
    const XmlNode* style = shared.GetStyle(node);
    const NumericConstants& k = shared.mNumericConstants;
    auto boolean = [&](const char* name, bool def) { return GetBoolAttribute(name, node, style, def, k); };

    // The field holds an int, so it goes through bool and comes back as exactly 0 or 1; an
    // incoming 2 counts as a true default.
    out.mHorizontal = boolean("horizontal", out.mHorizontal != 0) ? 1 : 0;
    out.mReverse = boolean("reverse", out.mReverse);
    out.mFineTune = boolean("fine-tune", out.mFineTune);
    out.mFollowMouse = boolean("follow-mouse", out.mFollowMouse);
    out.mSensitivity = GetAttributeValue<float>("sensitivity", node, style, out.mSensitivity, k, kFloatMax);
    // The default derives from the sensitivity read just above, not from the incoming
    // mFineSensitivity, so these two reads must stay in this order. A sensitivity of 2 gives a
    // default of 0.125, one sixteenth of it.
    out.mFineSensitivity =
        GetAttributeValue<float>("fine-sensitivity", node, style, out.mSensitivity * 0.0625f, k, kFloatMax);
    out.mDiscreteAutoSensitivity = boolean("discrete-auto-sensitivity", out.mDiscreteAutoSensitivity);
    out.mValueWrap = boolean("value-wrap", out.mValueWrap);
    out.mWheelNbItemsOffset =
        GetAttributeValue<int>("wheel-nb-items-offset", node, style, out.mWheelNbItemsOffset, k, kIntMax);
    out.mUseWheel = boolean("use-wheel", out.mUseWheel);
    out.mDiscreteWheel = boolean("discrete-wheel", out.mDiscreteWheel);
    if (const XmlAttribute* a = FindAttribute("show-standard-tooltip", node, style))
        out.mTooltipText = ResolvedText(a, shared);
    out.mUnboundedDrag = boolean("unbounded-drag", out.mUnboundedDrag);
    // Set only when the node or its style names drag-release-norm-pos, so a clip-to-bounds that
    // was merely the incoming default raises no warning below.
    bool releaseGiven = false;
    if (const XmlAttribute* a = FindAttribute("drag-release-pos", node, style))
        out.mDragReleasePos = ISliderAttribute::ParseDragReleasePos(ResolvedText(a, shared), ElementName(node));
    if (const XmlAttribute* a = FindAttribute("drag-release-norm-pos", node, style)) {
        releaseGiven = true;
        out.mDragReleaseNormPos =
            ISliderAttribute::ParseDragReleaseNormPos(ResolvedText(a, shared), ElementName(node));
    }
    // Needs both positions, so it comes after the two reads. It only logs: the stored pair stays
    // as read, and reading goes on.
    if (releaseGiven && out.mDragReleasePos != kReleaseValue && out.mDragReleaseNormPos == kNormClipToBounds)
        CLog::Log("gui", kLogWarning,
                  "Attribute drag-release-norm-pos is only effective when used with attribute drag-release-pos set "
                  "as value. It will act as if set to middle");
    out.mMoveInParent = boolean("move-in-parent", out.mMoveInParent);
    out.mDiscreteWheelStepMapped = static_cast<float>(GetAttributeValue<double>(
        "discrete-wheel-step-mapped", node, style, out.mDiscreteWheelStepMapped, k,
        std::numeric_limits<double>::max()));

    const XmlAttribute* mappingName = FindAttribute("mapping", node, style);
    const XmlAttribute* mappingMin = FindAttribute("mapping-min", node, style);
    const XmlAttribute* mappingMax = FindAttribute("mapping-max", node, style);
    // Any one of the three attributes asks for an own mapping, and then both bounds are required
    // while the name may be left out. A minimum of 0 and a maximum of 10 alone give a linear
    // mapping from 0 to 10; a name alone is reported as lacking mapping-min. With none of the
    // three, the incoming mapping stays untouched.
    if (mappingName || mappingMin || mappingMax) {
        if (!mappingMin)
            ThrowRequiredNotDefined("mapping-min", {});
        if (!mappingMax)
            ThrowRequiredNotDefined("mapping-max", {});
        // Both attributes are known to exist here, so the 0 and 1 are not meant as usable default
        // bounds. Unlike the reads above, these calls are not given the numeric constants.
        const float lo = GetAttributeValue<float>("mapping-min", node, style, 0.0f, kFloatMax);
        const float hi = GetAttributeValue<float>("mapping-max", node, style, 1.0f, kFloatMax);
        const std::string name = mappingName ? ResolvedText(mappingName, shared) : std::string("linear");
        out.mHasOwnMapping = true;
        // The holder is replaced as a whole, which drops whatever the incoming mapping had set.
        // The mapping function, decimals and inversion therefore have to be set after this line.
        out.mMapping = MappingTools::MappingHolder(lo, hi, 1, 1.0f);
        out.mMapping.SetMapping(MappingTools::MakePotardMappingFromName(name));
        out.mMapping.minDecimals = out.mMapping.maxDecimals = -1;
        out.mMapping.inverted = false;
    }
    const bool hasPrecision = FindAttribute("mapping-precision", node, style) != nullptr;
    const bool hasFine = FindAttribute("mapping-precision-finetune", node, style) != nullptr;
    out.mMappingPrecision = GetAttributeValue<int>("mapping-precision", node, style, out.mMappingPrecision, kIntMax);
    out.mMappingPrecisionFinetune =
        GetAttributeValue<int>("mapping-precision-finetune", node, style, out.mMappingPrecisionFinetune, kIntMax);
    // Assigned on every call, so a node that gives neither precision clears a flag that was true
    // on entry. mHasOwnMapping behaves differently: it is only ever set to true here.
    out.mHasOwnPrecision = hasPrecision || hasFine;
    // Compared as text because there are four modes; "1" and "0" are accepted as other spellings
    // of "all" and "none", but "true" throws. Without the attribute the incoming mode stays.
    if (const XmlAttribute* a = FindAttribute("snap-to-precision", node, style)) {
        const std::string v = ResolvedText(a, shared);
        if (v == "1" || v == "all")
            out.mSnapToPrecision = kSnapAll;
        else if (v == "0" || v == "none")
            out.mSnapToPrecision = kSnapNone;
        else if (v == "main")
            out.mSnapToPrecision = kSnapMain;
        else if (v == "features")
            out.mSnapToPrecision = kSnapFeatures;
        else
            throw CException("Unknown value for snap-to-precision: " + v, kISliderAttributeReaderSource, __LINE__);
    }
    out.mAutomaticResetMs =
        GetAttributeValue<int>("automatic-reset-ms", node, style, out.mAutomaticResetMs, k, kIntMax);
    out.mHoverAnimation = boolean("hover-animation", out.mHoverAnimation);
    out.mDiscreteValueOffset =
        GetAttributeValue<int>("discrete-value-offset", node, style, out.mDiscreteValueOffset, k, kIntMax);
    out.mSliderTooltip = boolean("slider-tooltip", out.mSliderTooltip);
    // The presence test keeps the 0 passed as default from becoming the reset value of a slider
    // that names none; the field then keeps what it held.
    if (FindAttribute("custom-reset-value", node, style))
        out.mCustomResetValue = GetAttributeValue<float>("custom-reset-value", node, style, 0.0f, k, kFloatMax);
    out.mAddPositiveSymbolTooltip = boolean("add-positive-symbol-tooltip", out.mAddPositiveSymbolTooltip);
}

// Combines the names joined by "+" into one mask of JUCE modifier flags: "shift+left" gives
// shiftModifier | leftButtonModifier. Keys and mouse buttons share the mask, and repeating a name
// changes nothing. An unknown name throws, even after valid ones.
int ISlider::ParseMouseModifiers(const std::string& text)
{
    std::vector<std::string> tokens;
    SplitString(text, tokens, "+", false);
    int mask = 0;
    // The names are taken from left to right, and "any" clears what came before it but not what
    // follows: "shift+any+left" leaves only the left button, while "shift+any" leaves 0.
    for (const std::string& t : tokens) {
        if (t == "shift")
            mask |= juce::ModifierKeys::shiftModifier;
        else if (t == "ctrl" || t == "cmd")
            mask |= juce::ModifierKeys::ctrlModifier;
        else if (t == "alt")
            mask |= juce::ModifierKeys::altModifier;
        else if (t == "left")
            mask |= juce::ModifierKeys::leftButtonModifier;
        else if (t == "right")
            mask |= juce::ModifierKeys::rightButtonModifier;
        else if (t == "middle")
            mask |= juce::ModifierKeys::middleButtonModifier;
        else if (t == "any")
            mask = 0;
        else
            throw CException("unknown mouse modifier '" + t + "'", kISliderAttributeReaderSource, __LINE__);
    }
    return mask;
}

// A missing attribute and one whose text resolves to empty both give defaultValue. To get a mask
// of 0 in place of a nonzero default, the text has to be "any".
int ISlider::GetMouseModifiersAttribute(const std::string& name, const XmlNode* node, const XmlNode* style,
                                        int defaultValue, SShared& shared)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (!a)
        return defaultValue;
    const std::string text = ResolvedText(a, shared);
    return text.empty() ? defaultValue : ParseMouseModifiers(text);
}

}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib {

// The style is looked up once here and reused by each getter. The lookup uses the constructor's
// parameters rather than the members, so it does not depend on the order in which the members are
// declared.
SliderAttributeReader::SliderAttributeReader(const XmlNode* n, SShared& s) : node(n), style(s.GetStyle(n)), shared(s) {}

float SliderAttributeReader::Real(const char* name, float def) const
{
    return GetAttributeValue<float>(name, node, style, def, shared.mNumericConstants, kFloatMax);
}

int SliderAttributeReader::Int(const char* name, int def) const
{
    return GetAttributeValue<int>(name, node, style, def, shared.mNumericConstants, kIntMax);
}

bool SliderAttributeReader::Bool(const char* name, bool def) const
{
    return GetBoolAttribute(name, node, style, def, shared.mNumericConstants);
}

// The default is returned only when the attribute is absent; one that is present goes to AColour
// whatever its text.
juce::Colour SliderAttributeReader::Colour(const char* name, juce::Colour def) const
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    return a ? AColour::GetColourFromAttribute(a, shared) : def;
}

// An attribute that is present but resolves to empty text yields that empty text, not the default,
// unlike in GetMouseModifiersAttribute.
std::string SliderAttributeReader::Text(const char* name, const std::string& def) const
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    return a ? ResolvedText(a, shared) : def;
}

// Tells an absent attribute from one that is given with the default's own value, which the getters
// above cannot do. The style counts as well as the node.
bool SliderAttributeReader::Has(const char* name) const
{
    return FindAttribute(name, node, style) != nullptr;
}

}  // namespace Korvane::JuceKorvaneLib
