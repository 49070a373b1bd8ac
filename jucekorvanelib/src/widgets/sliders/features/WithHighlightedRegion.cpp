/*
 * Keeps a highlighted range in a data parameter and mirrors it in mRegion, the copy that painting
 * uses. Edits by mouse or through the Highlightable calls go through SetRegion, which updates the
 * mirror and writes the encoded bytes; changes from the model come in through UpdateViewFromModel,
 * which decodes them again. Optional on, edit and hover parameters gate display and editing.
 * SetAttributes must run first, since the other methods rely on the indices it resolves. The
 * HasHighlight signal is emitted from the model update path, not from SetRegion.
 */
#include "jucekorvanelib/widgets/sliders/features/WithHighlightedRegion.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureApply.h"
#include "jucekorvanelib/widgets/sliders/features/FeatureSupport.h"
#include "jucekorvanelib/widgets/sliders/features/HighlightParamNames.h"

namespace Korvane::JuceKorvaneLib {

WithHighlightedRegion::WithHighlightedRegion() = default;
WithHighlightedRegion::~WithHighlightedRegion() = default;

namespace {

constexpr const char* kWithHighlightedRegionSource = "jucekorvanelib/src/widgets/sliders/features/WithHighlightedRegion";
constexpr float kMinWidth = 0.05f;

// Assembling the value from shifts makes the stored format independent of the host's byte order
// and needs no alignment of p.
float ReadFloatLE(const uint8_t* p)
{
    const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                          (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return std::bit_cast<float>(bits);
}

void WriteFloatLE(float f, uint8_t* p)
{
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace

HighlightRegion DecodeHighlightRegion(const uint8_t* data, int32_t size)
{
    if (data == nullptr || size != 8)
        return {};
    HighlightRegion r{ReadFloatLE(data), ReadFloatLE(data + 4)};
    if (!std::isfinite(r.from) || !std::isfinite(r.to))
        return {};
    // The no-region marker must leave before the clamp, which would turn {-1, -1} into {0, 0}, a
    // region that exists. A single -1 is not the marker: {-1, 0.5} becomes {0, 0.5}.
    if (!r.Exists())
        return r;
    r.from = std::clamp(r.from, 0.0f, 1.0f);
    r.to = std::clamp(r.to, 0.0f, 1.0f);
    return r;
}

std::array<uint8_t, 8> EncodeHighlightRegion(const HighlightRegion& region)
{
    std::array<uint8_t, 8> bytes{};
    WriteFloatLE(region.from, bytes.data());
    WriteFloatLE(region.to, bytes.data() + 4);
    return bytes;
}

void WithHighlightedRegion::DescribeAttributes(AttributeDescriptionMap& m)
{
    using F = WithHighlightedRegion;
    FeatureSupport::AddField<F, juce::Colour>(m, "highlight-color", &F::mHighlightColour, AttributeType::Colour,
                                               juce::Colour(0xFFFFFF00u));
    FeatureSupport::AddField<F, bool>(m, "highlight-edit-range", &F::mEditRange, AttributeType::Bool, true);
    FeatureSupport::AddField<F, bool>(m, "highlight-display-extremities", &F::mDisplayExtremities,
                                       AttributeType::Bool, true);
}

void WithHighlightedRegion::SetAttributes(const XmlNode* node, const std::string& name, SShared& shared,
                                          const SliderParameters& params)
{
    ISlider& slider = *GetSlider();
    SliderAttributeReader r(node, shared);
    mHighlightColour = r.Colour("highlight-color", mHighlightColour);
    mEditRange = r.Bool("highlight-edit-range", true);
    mDisplayExtremities = r.Bool("highlight-display-extremities", true);
    mRegionParamIdx = FeatureSupport::FindTitle(params, HighlightParamNames::kRegion);
    // The region entry is mandatory and is checked before its index is turned into an id. The on,
    // edit and hover entries below are optional and keep index -1 when absent.
    if (mRegionParamIdx == -1)
        throw CException("WithHighlightedRegion: Can't find highlighted-region parameter for component " + name,
                         kWithHighlightedRegionSource, 23);
    const int regionId = slider.GetParamIdFromIdx(mRegionParamIdx);
    IParameterController* c = slider.GetParameterController(regionId);
    // IsParamData comes first so that GetData is reached only for a data parameter.
    if (!slider.IsParamData(regionId) || c->GetData().size != 8)
        throw CException(
            "WithHighlightedRegion: highlighted-region parameter must be a data of size 8. (min value & max value)" +
                name,
            kWithHighlightedRegionSource, 27);
    mOnParamIdx = FeatureSupport::FindTitle(params, HighlightParamNames::kOn);
    mEditParamIdx = FeatureSupport::FindTitle(params, HighlightParamNames::kEdit);
    mHoverParamIdx = FeatureSupport::FindTitle(params, HighlightParamNames::kHover);
    slider.RegisterSignal<void(int)>("HasHighlight", &mHasHighlightSignal);
    slider.RegisterSlot<void()>("RemoveHighlight", std::function<void()>([this] { RemoveHighlight(); }));
}

float WithHighlightedRegion::IndexValue(int index)
{
    return FeatureSupport::ValueAt(*GetSlider(), index);
}

bool WithHighlightedRegion::IsHoverOn()
{
    return mHoverParamIdx != -1 && IndexValue(mHoverParamIdx) != 0.0f;
}

HighlightRegion WithHighlightedRegion::ReadRegion()
{
    ISlider& slider = *GetSlider();
    const DeclarativeUI::DataView data =
        slider.GetParameterController(slider.GetParamIdFromIdx(mRegionParamIdx))->GetData();
    return DecodeHighlightRegion(data.data, data.size);
}

// Without an "on" entry the region is shown unconditionally; with one, either it or the hover
// parameter can show it.
bool WithHighlightedRegion::IsRegionShown()
{
    return mOnParamIdx == -1 || IndexValue(mOnParamIdx) > 0.5f ||
           (mHoverParamIdx != -1 && IndexValue(mHoverParamIdx) > 0.5f);
}

// The defaults are opposite to those of IsRegionShown: a missing edit entry means the region can't
// be edited.
bool WithHighlightedRegion::IsRegionEditable()
{
    return IsRegionShown() && mEditParamIdx != -1 && IndexValue(mEditParamIdx) > 0.5f;
}

void WithHighlightedRegion::SetRegion(float from, float to)
{
    const HighlightRegion region{from, to};
    // Compares with the mirror, not the parameter, so repeating the same region causes neither a
    // write nor a repaint.
    if (region == mRegion)
        return;
    // Set before the parameter is written, so that an update arriving for this write finds the
    // mirror equal and skips its own repaint.
    mRegion = region;
    ISlider& slider = *GetSlider();
    const std::array<uint8_t, 8> bytes = EncodeHighlightRegion(region);
    slider.SetParamData(slider.GetParamIdFromIdx(mRegionParamIdx), DeclarativeUI::DataView{bytes.data(), 8}, true);
    slider.repaint();
}

void WithHighlightedRegion::UpdateHasHighlight()
{
    // Reads the parameter rather than the mirror, and signals only on a change. As mHasHighlight
    // starts false, nothing is emitted until a region first becomes available.
    const bool has = (IsRegionEditable() || IsHoverOn()) && ReadRegion().Exists();
    if (has == mHasHighlight)
        return;
    mHasHighlight = has;
    mHasHighlightSignal(has ? 1 : 0);
}

void WithHighlightedRegion::UpdateViewFromModel(int paramId)
{
    ISlider& slider = *GetSlider();
    if (paramId == slider.GetParamIdFromIdx(mRegionParamIdx)) {
        const HighlightRegion region = ReadRegion();
        if (!(region == mRegion)) {
            mRegion = region;
            slider.repaint();
        }
        // Runs even when the region equals the mirror, because SetRegion has already updated the
        // mirror for local edits and would otherwise hide the change from listeners.
        UpdateHasHighlight();
        return;
    }
    for (int index : {mOnParamIdx, mHoverParamIdx, mEditParamIdx})
        if (index != -1 && paramId == slider.GetParamIdFromIdx(index)) {
            slider.repaint();
            UpdateHasHighlight();
            return;
        }
}

// Returns true when the event is consumed. Events for a parameter other than the painted one, or
// without an editable existing region, are declined with paramId untouched.
bool WithHighlightedRegion::HandleMouseEvent(int kind, const juce::MouseEvent& e, int& paramId)
{
    ISlider& slider = *GetSlider();
    if (!IsRegionEditable() || !mEditRange || paramId != slider.GetPaintedParamId())
        return false;
    HighlightRegion r = ReadRegion();
    if (!r.Exists())
        return false;
    const int regionId = slider.GetParamIdFromIdx(mRegionParamIdx);
    // A plain drag moves the upper end; Shift or the right button selects the lower one.
    const bool upper = !e.mods.isShiftDown() && !e.mods.isRightButtonDown();
    switch (kind) {
    case ISlider::kMouseDown:
        slider.BeginDrag(e, regionId, upper ? r.to : r.from);
        mDraggingLowerBound = !upper;
        return true;
    case ISlider::kMouseDrag:
    case ISlider::kMouseWheelDrag: {
        // Pressing or releasing the modifier in mid-drag switches ends, so the drag has to restart
        // from the other end's value.
        const bool restart = mDraggingLowerBound != !upper;
        if (upper) {
            r.to = slider.DragTo(e, regionId, r.to, 0.004f, false, restart);
            // The dragged end pushes the other to keep kMinWidth between them. With {0.2, 0.6} and
            // the upper end dragged to 0.1, the lower becomes 0.05; dragged to 0.03, the lower
            // stops at 0 and the upper is put back to 0.05.
            if (r.from > r.to - kMinWidth) {
                r.from = std::max(r.to - kMinWidth, 0.0f);
                if (r.from == 0.0f)
                    r.to = kMinWidth;
            }
        } else {
            r.from = slider.DragTo(e, regionId, r.from, 0.004f, false, restart);
            // The mirror case at the top of the range: with the upper end at 0.5, dragging the
            // lower to 0.6 pushes the upper to 0.65, while 0.97 gives {0.95, 1}.
            if (r.from > r.to - kMinWidth) {
                r.to = std::min(r.from + kMinWidth, 1.0f);
                if (r.to == 1.0f)
                    r.from = 0.95f;
            }
        }
        SetRegion(r.from, r.to);
        // Remembers which end this step moved, for the restart test of the next one.
        mDraggingLowerBound = !upper;
        return true;
    }
    case ISlider::kMouseDoubleClick: {
        const float v = FeatureSupport::ValueAt(slider, 0);
        HighlightRegion n{v, std::min(v + 0.25f, 1.0f)};
        if (n.to == 1.0f)
            n.from = 0.95f;
        SetRegion(n.from, n.to);
        return true;
    }
    default:
        // Other kinds are not consumed, but paramId is an in-out argument, so the caller continues
        // with the region's parameter instead of the painted one.
        paramId = regionId;
        return false;
    }
}

void WithHighlightedRegion::PaintContent(juce::Graphics& g)
{
    // Until a model update or SetRegion fills the mirror it holds {-1, -1}, and nothing is drawn.
    if (!IsRegionShown() || !mRegion.Exists())
        return;
    HighlightFlags flags;
    flags.showExtremities = IsRegionEditable() && mDisplayExtremities;
    flags.hovered = IsHoverOn();
    GetSlider()->PaintHighlightedRegion(g, mRegion.from, mRegion.to, mHighlightColour, juce::Colour(0x00FFFFFFu),
                                        flags);
}

int WithHighlightedRegion::GetRegionParamId()
{
    return GetSlider()->GetParamIdFromIdx(mRegionParamIdx);
}

void WithHighlightedRegion::CreateDefaultRegion()
{
    if (ReadRegion().Exists())
        return;
    const float v = FeatureSupport::ValueAt(*GetSlider(), 0);
    HighlightRegion n{v, std::min(v + 0.25f, 1.0f)};
    if (n.to == 1.0f)
        n.from = std::min(v, 0.95f);
    SetRegion(n.from, n.to);
}

void WithHighlightedRegion::RemoveHighlight()
{
    // Both ends must be -1, since Exists treats any other pair as a region.
    SetRegion(-1.0f, -1.0f);
}

}  // namespace Korvane::JuceKorvaneLib
