/*
 * Shows a three-band compressor's thresholds and ratios as an editable level scale. Create builds
 * the screen from an XML node and takes the value ranges from the bound controllers. Layout turns
 * the thresholds into handle rectangles, and both mouseMove and PaintContent work from those,
 * taking an empty rectangle as a hidden handle. Moving the mouse picks the hovered parameter,
 * which the press, drag, double click and tooltip methods then act on. Edits go out through
 * SetValue; model changes come in through UpdateViewFromModel, which lays out again or just
 * repaints.
 */
#include "plugincommon/core/gui/effects/MultiBandCompScreen.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/Gradient.h"
#include "jucekorvanelib/widgets/ValuePrecision.h"

namespace Korvane::PluginCommon {

namespace {

constexpr const char* kSource = "plugincommon/core/src/gui/effects/MultiBandCompScreen";

// A mapping of the same kind, curve and flags over another range.
MappingTools::MappingHolder WithRange(const MappingTools::MappingHolder& m, float lo, float hi)
{
    MappingTools::MappingHolder copy(m);
    copy.min = lo;
    copy.max = hi;
    copy.normalized = false;
    return copy;
}

}  // namespace

// A name's position here is the parameter's index throughout the class, so this list and IndexOf
// must stay in step. IndexOf(1, 1, 0) is 1 * 4 + 1 * 2 + 0 = 6, which holds "mid-above-thresh";
// the switches follow from 12.
const std::vector<std::string>& MultiBandCompScreen::ParamNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n(kParamCount);
        const char* bands[] = {"low-", "mid-", "high-"};
        const char* sides[] = {"below-", "above-"};
        const char* kinds[] = {"thresh", "ratio"};
        for (int b = 0; b < 3; ++b)
            for (int s = 0; s < 2; ++s)
                for (int k = 0; k < 2; ++k)
                    n[IndexOf(b, s, k)] = std::string(bands[b]) + sides[s] + kinds[k];
        n[kLowOnOff] = "low-onoff";
        n[kHighOnOff] = "high-onoff";
        n[kMode] = "mode";
        return n;
    }();
    return names;
}

MultiBandCompScreen* MultiBandCompScreen::Create(const JuceKorvaneLib::XmlNode* node, const std::string& name,
                                                 JuceKorvaneLib::DeclarativeUI::SShared& shared)
{
    const auto attributes = JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, name, shared);
    // Every one of the fifteen is read: a description that binds fewer is refused here.
    auto copy = attributes;
    // The list takes its argument by move, while the tooltip registration further down still needs
    // the attributes, hence the copy.
    JuceKorvaneLib::DeclarativeUI::ParamList list(std::move(copy));
    // Without names the ids are matched by position, so they must come in the order of
    // ParamNames().
    if (list.names.empty())
        for (std::size_t i = 0; i < list.ids.size() && i < kParamCount; ++i)
            list.names.push_back(ParamNames()[i]);
    // Held by a unique_ptr so that the exception below frees the half-made screen; release() at
    // the end hands ownership to the caller.
    auto screen = std::make_unique<MultiBandCompScreen>(name, shared.mControllerGenerator, list);
    for (std::size_t i = 0; i < kParamCount; ++i)
        if (screen->GetOrderedId(i) == -1)
            throw CException("MultiBandCompScreen " + name + " needs its 15 parameters: " + ParamNames()[i] +
                                 " is not bound",
                             kSource, __LINE__);
    screen->mTooltipPopup = true;
    JuceKorvaneLib::DeclarativeUI::RegisterParamTooltip(screen.get(), *screen, shared.mParamTooltipManager, attributes);
    if (JuceKorvaneLib::FindAttribute("alpha-color", node, shared.GetStyle(node)) != nullptr)
        screen->mAlphaColour = JuceKorvaneLib::AColour::GetColourAttribute("alpha-color", node, shared.GetStyle(node),
                                                                           juce::Colour(kNoColour), shared)
                                   .getARGB();
    // The mappings of the three controllers the whole screen reads through.
    auto mappingOf = [&](std::size_t index) -> const MappingTools::MappingHolder* {
        return screen->GetParameterController(screen->GetOrderedId(index))->GetMapping();
    };
    // A controller may have no mapping, and then the 0 to 1 default stays. The low band's
    // controllers supply the ranges that all three bands are drawn with.
    if (const auto* m = mappingOf(IndexOf(0, 0, 1)))
        screen->mBelowRatio = WithRange(*m, m->min, m->max);
    if (const auto* m = mappingOf(IndexOf(0, 1, 1)))
        screen->mAboveRatio = WithRange(*m, m->min, m->max);
    if (const auto* m = mappingOf(IndexOf(0, 0, 0)))
        screen->mThreshold = WithRange(*m, m->min, m->max);
    // The scale reaches 5 units past the threshold range at both ends, which keeps a handle at an
    // extreme threshold off the edge. Thresholds from -60 to 0 give a scale from -65 to 5.
    screen->mLevelMapping = WithRange(screen->mThreshold, screen->mThreshold.min - 5.0f, screen->mThreshold.max + 5.0f);
    return screen.release();
}

MultiBandCompScreen::MultiBandCompScreen(const std::string& name,
                                         JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                         const JuceKorvaneLib::DeclarativeUI::ParamList& params)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, params.WithParamNames(ParamNames()))
{
    RegisterSlot<void(const std::string&)>("SetAlphaColor", [this](const std::string& text) { SetAlphaColour(text); });
}

void MultiBandCompScreen::SetAlphaColour(const std::string& text)
{
    // Read as every colour slot reads its text; a text without a number
    // leaves the colour as it is.
    const std::optional<juce::Colour> colour = JuceKorvaneLib::ReadHexColour(text);
    if (!colour) {
        CLog::Log("gui", kLogError, GetComponentName(), ": SetAlphaColor expects a hexadecimal colour, not \"", text,
                  "\"");
        return;
    }
    // A colour equal to kNoColour counts as unset, and DrawLevelGrid then blends towards the
    // foreground colour.
    mAlphaColour = colour->getARGB();
    repaint();
}

// An unbound index reads as 0, so an unbound switch counts as off.
float MultiBandCompScreen::Value(std::size_t index)
{
    const int id = GetOrderedId(index);
    return id == -1 ? 0.0f : GetParameterController(id)->GetValue();
}

void MultiBandCompScreen::SetValue(std::size_t index, float value)
{
    if (const int id = GetOrderedId(index); id != -1)
        SetParamValue(id, value, true);
}

bool MultiBandCompScreen::BandShown(int band)
{
    if (band == 0)
        return Value(kLowOnOff) > 0.0f;
    if (band == 2)
        return Value(kHighOnOff) > 0.0f;
    return true;
}

// Recomputes all six handles from the current values. It must run after a change of size, switch,
// mode or threshold, because hit testing and painting read the stored rectangles and not the
// parameters.
void MultiBandCompScreen::Layout()
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float b = W * 0.33333334f, m = 0.2f * b, h = 0.08f * H;
    const bool low = Value(kLowOnOff) > 0.0f, high = Value(kHighOnOff) > 0.0f, mode = Value(kMode) > 0.0f;
    // The mid band takes over the column of a neighbour that is off. At a width of 300 it spans
    // 100 to 200 with both neighbours on, and 0 to 200 with the low band off.
    const float starts[3] = {0.0f, low ? b : 0.0f, 2.0f * b};
    const float ends[3] = {b, high ? 2.0f * b : 3.0f * b, 3.0f * b};
    for (int band = 0; band < 3; ++band)
        for (int side = 0; side < 2; ++side) {
            juce::Rectangle<float>& r = mHandles[static_cast<std::size_t>(band * 2 + side)];
            // When the mode is on, the lower thresholds are hidden in all bands.
            if (!BandShown(band) || (side == 0 && mode)) {
                r = {};
                continue;
            }
            const float t = Value(IndexOf(band, side, 0));
            // The normalized threshold goes through its plain value, because the drawn scale is
            // wider than the threshold's range. On linear ranges of -60 to 0 and -65 to 5, a
            // threshold of 1 is 0 plain and sits at 65 / 70 = 0.93 of the height.
            const float u = mLevelMapping.ToNormalized(mThreshold.ToPlain(t));
            r = {starts[band] + 0.1f * b, (1.0f - u) * H - h / 2.0f, ends[band] - starts[band] - m, h};
        }
    repaint();
}

void MultiBandCompScreen::UpdateViewFromModel(int paramId)
{
    // The first twelve indices are thresholds and ratios; an id not found among them, such as a
    // switch, falls through to a full layout. Index 7 decodes to band 1, side 1, and being odd it
    // is a ratio.
    for (std::size_t i = 0; i < 12; ++i) {
        if (GetOrderedId(i) != paramId)
            continue;
        const int band = static_cast<int>(i / 4), side = static_cast<int>(i / 2 % 2);
        if (!BandShown(band) || (side == 0 && Value(kMode) > 0.0f))
            return;
        // A ratio changes the grid beyond a handle but moves no handle, so painting again is
        // enough.
        if (i % 2 == 1) {
            repaint();
            return;
        }
        break;
    }
    Layout();
}

// Pushes the band's other threshold along when the given one passes it. Raising the lower one to
// 0.7 while the upper one is at 0.6 sets the upper one to 0.7 too. The values compared are
// normalized, so the order holds in plain units only if both thresholds share a mapping.
void MultiBandCompScreen::KeepThresholdOrder(int band, int side, float value)
{
    const std::size_t other = IndexOf(band, 1 - side, 0);
    if (side == 0 && Value(other) < value)
        SetValue(other, value);
    else if (side == 1 && Value(other) > value)
        SetValue(other, value);
}

// Decides which parameter the later mouse events edit. JUCE sends mouseDrag instead of mouseMove
// while a button is down, so the choice stays fixed during a drag.
void MultiBandCompScreen::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    const float x = static_cast<float>(e.getPosition().x), y = static_cast<float>(e.getPosition().y);
    for (int band = 0; band < 3; ++band)
        for (int side = 0; side < 2; ++side) {
            const juce::Rectangle<float>& r = mHandles[static_cast<std::size_t>(band * 2 + side)];
            if (r.isEmpty() || x < r.getX() || x >= r.getRight())
                continue;
            const bool inside = y >= r.getY() && y < r.getBottom();
            // The ratio zone is the part of the column beyond the handle: under it for the lower
            // threshold, over it for the upper one. The lower side is tested first and wins where
            // two handles overlap.
            const bool zone = side == 0 ? y > r.getBottom() : y < r.getY();
            if (inside || zone) {
                mHovered = static_cast<int>(IndexOf(band, side, inside ? 0 : 1));
                setMouseCursor(inside ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::DraggingHandCursor);
                mCursorSet = true;
                mTooltipShown = true;
                return;
            }
        }
    if (mCursorSet) {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        mCursorSet = false;
    }
    mHovered = kNone;
    mTooltipShown = false;
}

void MultiBandCompScreen::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (mHovered == kNone)
        return;
    // A ratio drag may need more travel than the display has room for, so the pointer is freed
    // from its edges. Odd indices are ratios.
    if (mHovered % 2 == 1)
        e.source.enableUnboundedMouseMovement(true);
    mLast = e.position;
    mValueAtDown = Value(static_cast<std::size_t>(mHovered));
}

void MultiBandCompScreen::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (mHovered == kNone)
        return;
    const bool ratio = mHovered % 2 == 1;
    // A threshold runs through its whole range over the screen's height. A ratio needs 600 pixels,
    // or 6000 with the right button for fine work: 60 pixels up add 0.1 or 0.01.
    const float divisor = !ratio ? static_cast<float>(std::max(1, getHeight())) : e.mods.isRightButtonDown() ? 6000.0f : 600.0f;
    const float value = std::clamp(mValueAtDown - (e.position.y - mLast.y) / divisor, 0.0f, 1.0f);
    SetValue(static_cast<std::size_t>(mHovered), value);
    // A ratio restarts from each event, so changing the button in mid-drag affects only the
    // movement that follows, and travel past 0 or 1 is dropped. A threshold keeps measuring from
    // the press.
    if (ratio) {
        mValueAtDown = value;
        mLast = e.position;
    } else {
        KeepThresholdOrder(mHovered / 4, mHovered / 2 % 2, value);
    }
}

void MultiBandCompScreen::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    if (mHovered != kNone && mHovered % 2 == 1)
        RestoreMousePosition(e);
}

void MultiBandCompScreen::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    if (mHovered == kNone)
        return;
    const std::size_t index = static_cast<std::size_t>(mHovered);
    // HoveredId() is not consulted here, so the hovered index must be bound; Create guarantees
    // that for all fifteen.
    const float value = GetParameterController(GetOrderedId(index))->GetDefaultValue();
    SetValue(index, value);
    if (mHovered % 2 == 0)
        KeepThresholdOrder(mHovered / 4, mHovered / 2 % 2, value);
}

// The id must belong to a bound parameter. Without a mapping there is no plain value to format,
// and the controller's own text is used.
std::string MultiBandCompScreen::GetParamValueText(int id)
{
    auto* c = GetParameterController(id);
    const MappingTools::MappingHolder* m = c->GetMapping();
    if (m == nullptr)
        return c->GetValueText();
    return JuceKorvaneLib::FormatValueText(m->ToPlain(c->GetValue()), m->minDecimals);
}

int MultiBandCompScreen::HoveredId() const
{
    return mHovered == kNone ? -1 : GetOrderedId(static_cast<std::size_t>(mHovered));
}

void MultiBandCompScreen::GetParamDisplayInfos(std::vector<JuceKorvaneLib::TooltipContent>& list)
{
    // Cleared before the hover test, so that a list filled earlier does not survive when nothing
    // is hovered.
    list.clear();
    const int id = HoveredId();
    if (id == -1)
        return;
    auto* c = GetParameterController(id);
    // The hovered parameter's value under the screen's own title.
    JuceKorvaneLib::TooltipContent record;
    record.paramId = id;
    record.displayName = GetParamTitle(-1);
    record.colour = 0x00FFFFFFu;
    record.valueText = GetParamValueText(id);
    record.normalizedText = juce::String(c->GetValue(), 6).toStdString();
    record.paramName = c->GetName();
    list.push_back(std::move(record));
}

void MultiBandCompScreen::GetParamDescriptionInfos(std::vector<JuceKorvaneLib::TooltipContent>& list)
{
    list.clear();
    const int id = HoveredId();
    if (id == -1)
        return;
    // The base's description record, for the hovered parameter.
    JuceKorvaneLib::TooltipContent record;
    record.paramId = id;
    record.displayName = GetTooltipParamName(id);
    record.valueText = GetParamDisplayName(id);
    list.push_back(std::move(record));
}

void MultiBandCompScreen::DrawLevelGrid(juce::Graphics& g, const MappingTools::MappingHolder& m,
                                        juce::Rectangle<float> r, float c)
{
    const float lo = std::min(m.min, m.max), hi = std::max(m.min, m.max);
    const float n = (hi - lo) * 0.1f;
    // The number of lines of thickness c that fit into the height, to be compared with n, the
    // number of 10-unit steps in the range.
    const float k = c > 0.0f ? r.getHeight() / c : 0.0f;
    const juce::Colour border = GetBorder().GetColour();
    // From here on the lines would touch, so one fill replaces them, which also bounds the loop
    // below. The colour starts at the border's and moves on as the scale gets denser: with k = 100
    // and n = 200 the share is 0.5 to the fifth power, about 0.03.
    if (n >= k) {
        const float p = k > 0.0f && n > 0.0f ? std::pow(1.0f - k / n, 5.0f) : 1.0f;
        const juce::Colour towards = mAlphaColour != kNoColour ? juce::Colour(mAlphaColour) : GetForeground().GetColour();
        g.setColour(border.interpolatedWith(towards, p));
        g.fillRect(r);
        return;
    }
    g.setColour(border);
    // Starts at the first multiple of 10 inside the range: a scale from -65 to 5 gets its lines at
    // -60, -50 and so on up to 0.
    for (float v = 10.0f * std::ceil(lo / 10.0f); v <= hi; v += 10.0f) {
        const float Y = (1.0f - m.ToNormalized(v)) * r.getHeight() + r.getY();
        g.fillRect(r.getX(), Y - c / 2.0f, r.getWidth(), c);
    }
}

void MultiBandCompScreen::PaintContent(juce::Graphics& g)
{
    const float c = 2.0f * GetScaleFactor();
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    {
        // The zones beyond the handles are cut out of the clip while the plain grid is drawn,
        // since they get a grid of their own. The saved state must end before those are painted,
        // or they would be clipped away.
        juce::Graphics::ScopedSaveState state(g);
        for (std::size_t i = 0; i < mHandles.size(); ++i) {
            const auto& r = mHandles[i];
            if (r.isEmpty())
                continue;
            const float yc = r.getCentreY();
            const juce::Rectangle<float> zone =
                i % 2 == 0 ? juce::Rectangle<float>(r.getX(), yc, r.getWidth(), H - yc - c)
                           : juce::Rectangle<float>(r.getX(), c, r.getWidth(), yc);
            g.excludeClipRegion(zone.getSmallestIntegerContainer());
        }
        DrawLevelGrid(g, mLevelMapping, {0.0f, 0.0f, W, H}, c);
    }
    const juce::Colour fg = GetForeground().GetColour();
    for (int band = 0; band < 3; ++band)
        for (int side = 0; side < 2; ++side) {
            const auto& r = mHandles[static_cast<std::size_t>(band * 2 + side)];
            if (r.isEmpty())
                continue;
            const float yc = r.getCentreY();
            const auto& ratioMapping = side == 0 ? mBelowRatio : mAboveRatio;
            const float ratio = ratioMapping.ToPlain(Value(IndexOf(band, side, 1)));
            // Undoes Layout's placement: the handle's centre gives back the threshold in scale
            // units.
            const float T = mLevelMapping.ToPlain(1.0f - yc / std::max(H, 1.0f));
            const float lo = mLevelMapping.min, hi = mLevelMapping.max;
            juce::Rectangle<float> zone, outline;
            MappingTools::MappingHolder range(mLevelMapping);
            if (side == 0) {
                zone = {r.getX(), yc, r.getWidth(), H - yc};
                // The zone keeps its height but shows a range scaled by the ratio. With T = -30,
                // lo = -65 and a ratio of 2 it covers -100 to -30, so the lines lie twice as
                // dense; a ratio of 1 continues the plain grid.
                range = WithRange(mLevelMapping, T - (T - lo) * ratio, T);
                // Made longer by one line thickness so that the bottom edge falls outside the
                // component. The sides and the edge at the threshold remain, and that edge is the
                // visible handle.
                outline = {r.getX(), yc, r.getWidth(), H - yc + c};
            } else {
                zone = {r.getX(), 0.0f, r.getWidth(), yc};
                range = WithRange(mLevelMapping, T, T + (hi - T) * ratio);
                outline = {r.getX(), -c, r.getWidth(), yc};
            }
            DrawLevelGrid(g, range, zone, c);
            g.setColour(fg);
            g.drawRect(outline, c);
        }
    // Drawn last, so that the top and bottom lines cover the ends of the outlines.
    g.setColour(GetBorder().GetColour());
    g.fillRect(0.0f, 0.0f, W, c);
    g.fillRect(0.0f, H - c, W, c);
}

}  // namespace Korvane::PluginCommon
