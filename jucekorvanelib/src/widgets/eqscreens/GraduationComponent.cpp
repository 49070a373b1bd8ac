/*
 * Computes where the marks of a scale go, then paints them. The attributes fix the mapping, steps
 * and distances; after loading and on each bounds update, Rebuild turns them into two lists of
 * positions in scaled pixels, one for labelled main marks and one for sub-marks. Painting only
 * reads these lists, so a change to a public setting shows no effect on the positions until
 * Rebuild runs again.
 */
#include "jucekorvanelib/widgets/eqscreens/GraduationComponent.h"

#include <cmath>
#include <limits>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/ValuePrecision.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::SShared;

namespace {
constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr int kIntMax = std::numeric_limits<int>::max();
}  // namespace

GraduationComponent::GraduationComponent(const std::string& name) : SmartComponent(name) {}

GraduationComponent::~GraduationComponent() = default;

void GraduationComponent::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style, SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, style, shared);
    const std::string title = GetName();
    mPadding = GetAttributeValue<int>("padding", node, style, mPadding, shared.mNumericConstants, kIntMax);
    const XmlAttribute* param = FindAttribute("param", node, style);
    const XmlAttribute* type = FindAttribute("mapping-type", node, style);
    const std::optional<float> lo = GetOptionalAttributeValue<float>("mapping-min", node, style, shared.mNumericConstants, kFloatMax);
    const std::optional<float> hi = GetOptionalAttributeValue<float>("mapping-max", node, style, shared.mNumericConstants, kFloatMax);
    // A parameter brings its own mapping, so combining it with the explicit range or type is
    // refused rather than letting one silently win.
    if (param != nullptr) {
        if (type != nullptr || lo || hi)
            throw CException("Graduation component " + title +
                                 ": can't define mapping-type, mapping-min or mapping-max if param is defined.",
                             "GraduationComponent", __LINE__);
        const int32_t id = shared.GetParamIdFromName(AttributeText(param), title);
        // The controller exists only to lend its mapping. It is destroyed at the end of this
        // block, hence the copy by value. Without a controller or a mapping the current mMapping
        // stays.
        std::unique_ptr<DeclarativeUI::IParameterController> c(
            shared.mControllerGenerator->CreateParameterController(id, nullptr, nullptr));
        if (c != nullptr)
            if (const MappingTools::MappingHolder* m = c->GetMapping())
                mMapping = *m;
    } else if (type != nullptr || lo || hi) {
        const std::string name =
            type != nullptr ? shared.ResolveText(AttributeText(type), shared.mStringConstants) : "linear";
        MappingTools::MappingHolder m(lo.value_or(0.0f), hi.value_or(1.0f), 1, 1.0f);
        m.SetMapping(MappingTools::MakePotardMappingFromName(name));
        mMapping = m;
    }
    // Read after both branches so that it also overrides the decimals copied from a parameter's
    // mapping.
    if (const std::optional<int> p = GetOptionalAttributeValue<int>("mapping-precision", node, style, shared.mNumericConstants, kIntMax))
        mMapping.minDecimals = *p;
    mStep = GetAttributeValue<float>("graduation-step", node, style, mStep, shared.mNumericConstants, kFloatMax);
    // Assigned even when the attribute is absent, which clears the member's initial 0.05: a scale
    // read from attributes has sub-marks only if it asks for them.
    mSubStep = GetOptionalAttributeValue<float>("sub-graduation-step", node, style, shared.mNumericConstants, kFloatMax);
    mFactor = GetAttributeValue<float>("factor", node, style, mFactor, shared.mNumericConstants, kFloatMax);
    mMinDistance = GetAttributeValue<int>("min-distance", node, style, mMinDistance, shared.mNumericConstants, kIntMax);
    mSubMinDistance = GetAttributeValue<int>("sub-graduation-min-distance", node, style, mSubMinDistance, shared.mNumericConstants, kIntMax);
    if (const XmlAttribute* a = FindAttribute("style", node, style)) {
        const std::string text = AttributeText(a);
        if (text == "bottom-to-top")
            mStyle = kBottomToTop;
        else if (text == "top-to-bottom")
            mStyle = kTopToBottom;
        else if (text == "left-to-right")
            mStyle = kLeftToRight;
        else if (text == "right-to-left")
            mStyle = kRightToLeft;
        else
            throw CException("Graduation component " + title + ": unknown style '" + text + "'.",
                             "GraduationComponent", __LINE__);
    }
    mDrawText = GetBoolAttribute("draw-text", node, style, mDrawText, shared.mNumericConstants);
    mLineWidth = GetAttributeValue<float>("graduation-line-width", node, style, mLineWidth, shared.mNumericConstants, kFloatMax);
    mSubLineWidth = GetAttributeValue<float>("sub-graduation-line-width", node, style, mSubLineWidth, shared.mNumericConstants, kFloatMax);
    // Depends on the line width read above: unless given, the gap between tick and label is half
    // the tick, 4 for a width of 8.
    mLineDistance = GetAttributeValue<float>("graduation-line-distance", node, style, mLineWidth * 0.5f, shared.mNumericConstants, kFloatMax);
    if (const XmlAttribute* a = FindAttribute("graduation-color", node, style))
        mColour = AColour::GetColourFromAttribute(a, shared).getARGB();
}

void GraduationComponent::UpdateAfterChildrenLoading()
{
    // The text colour is the fallback for the ticks, applied only if no attribute has set one.
    if (!mColour)
        mColour = GetTextDrawable().GetTextColour().getARGB();
    // The declared width is kept unscaled; painting multiplies by the scale factor itself.
    mXmlWidth = GetDeclaredBounds().getWidth();
    Rebuild();
}

void GraduationComponent::UpdateChildrenBounds()
{
    Rebuild();
}

// Both lists are emptied first, so a zero or non-finite step leaves a scale with no marks.
// Otherwise the start and the end of the range get a main mark, with the multiples of the step
// between them.
void GraduationComponent::Rebuild()
{
    mGraduations.clear();
    mSubGraduations.clear();
    const float s = GetScaleFactor();
    const bool vertical = mStyle == kBottomToTop || mStyle == kTopToBottom;
    const float L = static_cast<float>(vertical ? getHeight() : getWidth());
    const float pad = static_cast<float>(mPadding) * s;
    const float span = L - 2 * pad;
    const bool forward = mStyle == kTopToBottom || mStyle == kLeftToRight;
    // The pixel of normalized 0. For bottom-to-top with height 200, padding 10 and scale 1, span
    // is 180 and origin 190, so a value at normalized 0.5 lands on 100.
    const float origin = forward ? pad : pad + span;
    auto pos = [&](float v) {
        const float u = mMapping.ToNormalized(v);
        return forward ? origin + span * u : origin - span * u;
    };
    const float vmin = mMapping.ToPlain(0.0f), vmax = mMapping.ToPlain(1.0f);
    // A mapping may fall from its normalized 0 to its normalized 1. lo and hi serve the range
    // tests, while vmin and vmax keep the direction.
    const float lo = std::min(vmin, vmax), hi = std::max(vmin, vmax);
    const bool increasing = vmax >= vmin;
    // A zero step would never leave the range.
    if (mStep == 0.0f || !std::isfinite(mStep))
        return;
    const float step = increasing ? mStep : -mStep;
    // The sub-step walks from each main graduation towards the next one; a
    // zero, negative or non-finite one would walk away from it for ever.
    const bool subOn = mSubStep.has_value() && std::isfinite(*mSubStep) && *mSubStep > 0.0f;
    const float sub = subOn ? (increasing ? *mSubStep : -*mSubStep) : 0.0f;
    auto before = [&](float v, float w) { return increasing ? v < w : v > w; };
    const float minDistance = static_cast<float>(mMinDistance) * s;
    const float subMinDistance = static_cast<float>(mSubMinDistance) * s;
    auto addSub = [&](float p) {
        // Compares with the last stored sub-mark only, and drops a new one that is at or within
        // the minimum distance.
        if (mSubGraduations.empty() || std::abs(mSubGraduations.back() - p) > subMinDistance)
            mSubGraduations.push_back(p);
    };
    // The factor changes the label only; positions are computed from the unmultiplied value.
    mGraduations.emplace_back(origin, vmin * mFactor);
    if (subOn)
        for (float v = sub; before(v, step); v += sub) {
            addSub(pos(v));
            if (v + sub == v)  // too fine a sub-step for the float to move on
                break;
        }
    // Starts on a multiple of the step rather than on vmin plus a step, so labels stay round. For
    // a linear range from 20 with step 50, 20 / 50 rounds to 0, which is not inside the range, so
    // the first inner mark is 50.
    float t = std::round(vmin / step) * step;
    if (mMapping.ToNormalized(t) <= 0)
        t += step;
    // Both ends are excluded because they get their own marks before and after the loop.
    while (lo < t && t < hi) {
        const float p = pos(t);
        // A main mark too close to the last kept one is demoted to a sub-mark, or dropped when
        // those are off. With a minimum of 15 and steps 10 pixels apart from 0, the marks at 20
        // and 40 stay main and those at 10 and 30 are demoted.
        if (!mGraduations.empty() && std::abs(mGraduations.back().first - p) <= minDistance) {
            if (subOn)
                mSubGraduations.push_back(p);
        } else {
            mGraduations.emplace_back(p, t * mFactor);
            if (subOn)
                for (float v = sub;; v += sub) {
                    // A rising offset that has reached the top of the range
                    // stays out of it and past the step: the ticks end there.
                    if (increasing && v >= hi)
                        break;
                    // In a falling range both step and sub are negative, so the walk runs while v
                    // > step: a step of -10 with a sub-step of -2 gives the offsets -2, -4, -6 and
                    // -8.
                    const bool go = increasing && lo < v && v < hi ? v < step : v > step;
                    if (!go)
                        break;
                    addSub(pos(t + v));
                    if (v + sub == v)
                        break;
                }
        }
        if (t + step == t) {
            // The step is below the float's resolution here: close the scale
            // at the end the steps were heading for.
            t = step > 0 ? hi : lo;
            break;
        }
        t += step;
    }
    const float p = pos(t);
    // The end mark wins over a close neighbour: with a minimum of 15, a mark at 90 gives way to an
    // end at 100. The size test protects the start mark, so even a very short scale keeps both
    // ends.
    if (mGraduations.size() > 1 && std::abs(mGraduations.back().first - p) < minDistance)
        mGraduations.pop_back();
    mGraduations.emplace_back(p, vmax * mFactor);
}

std::string GraduationComponent::LabelText(float value) const
{
    // The value already includes mFactor, so the decimals apply to the multiplied number.
    return FormatValueText(value, mMapping.minDecimals);
}

void GraduationComponent::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const TextDrawable& text = GetTextDrawable();
    const juce::Font font = text.GetFont();
    const juce::Justification J(text.GetJustification());
    const float s = GetScaleFactor();
    const juce::Colour tick(mColour.value_or(0));
    const juce::Colour textColour = text.GetTextColour();
    g.setFont(font);
    const bool vertical = mStyle == kBottomToTop || mStyle == kTopToBottom;
    if (vertical) {
        // Horizontal measures in this branch are unscaled and multiplied by s when drawn, whereas
        // the positions already are in scaled pixels and must not be scaled again.
        const int X = mXmlWidth > 0 ? mXmlWidth : getWidth();
        const int d = static_cast<int>(mLineDistance);
        auto draw = [&](float position, bool main, float label) {
            const int Lw = static_cast<int>(main ? mLineWidth : mSubLineWidth);
            int x = 0, areaX = 0, areaW = X;
            if (J.testFlags(juce::Justification::left)) {
                // Centres the shorter sub-tick on the main one: widths 8 and 6 put it at 1,
                // covering 1 to 7 of 0 to 8.
                x = main ? 0 : static_cast<int>((mLineWidth - mSubLineWidth) * 0.5f);
                areaX = Lw + d;
                areaW = X - (Lw + d);
            } else if (J.testFlags(juce::Justification::right)) {
                // The mirror case: in a width of 60 the main tick starts at 52 and the sub-tick at
                // 60 - 6 - 1 = 53.
                x = X - Lw + (main ? 0 : static_cast<int>((mLineWidth - mSubLineWidth) * -0.5f));
                areaW = x - d;
            } else {
                // Any other justification gets a tick on both sides. This one is at the left edge,
                // the shared fill below draws the right one, and the label area keeps the full
                // width.
                g.setColour(tick);
                g.fillRect(0.0f, position, static_cast<float>(Lw) * s, 2 * s);
                x = X - Lw;
            }
            g.setColour(tick);
            g.fillRect(static_cast<float>(x) * s, position, static_cast<float>(Lw) * s, 2 * s);
            if (main && mDrawText) {
                g.setColour(textColour);
                g.drawText(LabelText(label),
                           juce::Rectangle<int>(static_cast<int>(static_cast<float>(areaX) * s),
                                                static_cast<int>(position - font.getHeight() * 0.5f),
                                                static_cast<int>(static_cast<float>(areaW) * s),
                                                static_cast<int>(font.getHeight())),
                           J, false);
            }
        };
        for (const auto& [position, label] : mGraduations)
            draw(position, true, label);
        for (float position : mSubGraduations)
            draw(position, false, 0);
        return;
    }
    // Horizontal ticks are a fixed 1 by 2 pixels at the top edge; the line widths and the scale
    // factor play no part here.
    for (const auto& [position, label] : mGraduations) {
        g.setColour(tick);
        g.fillRect(position, 0.0f, 1.0f, 2.0f);
        if (mDrawText) {
            const std::string t = LabelText(label);
            // Rounded up so that the label's box is not narrower than its text, then centred on
            // the tick.
            const int w = static_cast<int>(std::ceil(font.getStringWidthFloat(t)));
            g.setColour(textColour);
            g.drawText(t, juce::Rectangle<int>(static_cast<int>(position - static_cast<float>(w) / 2), 0, w, getHeight()),
                       J, false);
        }
    }
    // Set again because the labels above leave the text colour selected.
    g.setColour(tick);
    for (float position : mSubGraduations)
        g.fillRect(position, 0.0f, 1.0f, 2.0f);
}

}  // namespace Korvane::JuceKorvaneLib
