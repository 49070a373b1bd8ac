/*
 * Both widgets keep a few fields, which slots change, and repaint from them without touching any
 * parameter. The ruler first reads its attributes, then looks up the zoomable component by name
 * once the whole GUI is loaded, and only after that can a drag reach it. A drag never changes the
 * ruler's own fields except the last mouse position; scrolling and zooming are asked of the
 * zoomable component. The velocity viewer has no such link: it stores the two values it is given
 * and decides while painting whether they can be shown.
 */
#include "jucekorvanelib/widgets/steps/RezirRuler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/steps/RezirRoll.h"

namespace Korvane::JuceKorvaneLib {

namespace {

bool IsBlackKey(int note)
{
    // The second modulo brings negative notes into 0..11, as % keeps the sign in C++: -2 gives -2,
    // then 10, a black key.
    const int k = ((note % 12) + 12) % 12;
    return k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
}

// Rounds towards minus infinity for a positive b, where plain division would round towards zero:
// -1 / 12 gives -1 here, and -13 / 12 gives -2. This keeps octaves below note 0 in sequence.
int FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

// ------------------------------------------------------------------ ruler

RezirRuler::RezirRuler(const std::string& name) : SmartComponent(name)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

RezirRuler::~RezirRuler() = default;

void RezirRuler::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, style, shared);
    const auto& n = shared.mNumericConstants;
    if (const XmlAttribute* a = FindAttribute("zoomable-comp", node, style))
        mZoomableName = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
    mMinimum = GetAttributeValue<int>("minimum-midi-note", node, style, mMinimum, n, INT32_MAX);
    mNotes = GetAttributeValue<int>("nb-notes", node, style, mNotes, n, INT32_MAX);
    mMaxZoom = GetAttributeValue<float>("max-zoom", node, style, mMaxZoom, n, std::numeric_limits<float>::max());
    mBlack = AColour::GetColourAttribute("black-keys-color", node, style, mBlack, shared);
    mWhite = AColour::GetColourAttribute("white-keys-color", node, style, mWhite, shared);
    // Kept because the zoomable component is looked up later, in InitAfterAllGUILoaded; the shared
    // object must still exist then.
    mShared = &shared;
}

void RezirRuler::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (mShared != nullptr)
        mZoomable = mShared->GetRequiredComponentAs<ZoomableComponent>(mZoomableName, GetName(), "");
    // The content's laid-out height, before any zoom.
    if (mZoomable != nullptr && mZoomable->GetAttached() != nullptr)
        mReferenceHeight = static_cast<float>(mZoomable->GetAttached()->getHeight());
}

void RezirRuler::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    repaint();
}

bool RezirRuler::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetHoveredNote") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int note) { SetHoveredNote(note); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void RezirRuler::SetHoveredNote(int note)
{
    mHovered = note;
    repaint();
}

void RezirRuler::PaintContent(juce::Graphics& g)
{
    // Without notes there is no key height to compute, and the division below would be by zero.
    if (mNotes <= 0)
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float keyH = h / static_cast<float>(mNotes);
    for (int i = 0; i < mNotes; ++i) {
        // Row 0 is the highest note: with minimum 0 and 128 notes it is 127, and the last row is
        // 0.
        const int note = mMinimum + mNotes - 1 - i;
        g.setColour(IsBlackKey(note) ? mBlack : mWhite);
        g.fillRect(juce::Rectangle<float>(w / 2.0f, static_cast<float>(i) * keyH, w, keyH));
    }
    const auto& drawable = GetCurrentDrawable();
    const juce::Colour text = drawable.GetTextDrawable().GetTextColour();
    const juce::Colour border = drawable.GetBorder().GetColour();
    const juce::Font font = drawable.GetTextDrawable().GetFont();
    g.setFont(font);
    const int th = static_cast<int>(std::round(font.getHeight())) + 1;
    const int halfW = static_cast<int>(w / 2.0f);
    juce::Rectangle<int> hoveredLabel;
    if (mHovered >= 0) {
        // The lower edge of the hovered key, rounded to a pixel. With minimum 0 and 128 notes,
        // note 60 fills row 67, so its lower edge lies 68 key heights down. The label sits on that
        // line.
        const int y = static_cast<int>(static_cast<float>(mMinimum + mNotes - mHovered) * keyH + 0.5f);
        hoveredLabel = {0, y - th, halfW, th};
        g.setColour(text.withAlpha(static_cast<uint8_t>(204)));
        g.drawText(RezirRoll::NoteName(mHovered), hoveredLabel, juce::Justification::centredBottom, true);
        g.setColour(border);
        g.fillRect(juce::Rectangle<float>(0.0f, static_cast<float>(y), w, 1.0f));
    }
    // Runs over key edges, not keys, hence the <=. Edge i is the lower edge of the key for the
    // note computed here, so i = mNotes belongs to the lowest note.
    for (int i = 0; i <= mNotes; ++i) {
        const int note = mMinimum + mNotes - i;
        const int y = static_cast<int>(static_cast<float>(i) * keyH + 0.5f);
        const int k = ((note % 12) + 12) % 12;
        // F has no black key below it, so its edge with E needs a line of its own, drawn over the
        // key half only. The edge between B and C is the other such place and is handled with the
        // C label.
        if (k == 5) {
            g.setColour(border);
            g.fillRect(juce::Rectangle<float>(w / 2.0f, static_cast<float>(y), w - w / 2.0f, 1.0f));
        } else if (k == 0) {
            const juce::Rectangle<int> label(0, y - th, halfW, th);
            // The hovered label wins over a C label it would overlap, including the case where the
            // hovered note is that C. The key edge is still drawn, but the left half stays free
            // for the text.
            if (mHovered >= 0 && label.intersects(hoveredLabel)) {
                g.setColour(border);
                g.fillRect(juce::Rectangle<float>(w / 2.0f, static_cast<float>(y), w - w / 2.0f, 1.0f));
                continue;
            }
            g.setColour(text);
            // Note 60 gives 5 - 2, so "C3"; note 0 gives "C-2".
            g.drawText("C" + std::to_string(FloorDiv(note, 12) - 2), label, juce::Justification::centredBottom, true);
            g.setColour(border);
            g.fillRect(juce::Rectangle<float>(0.0f, static_cast<float>(y), w, 1.0f));
        }
    }
}

void RezirRuler::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    // Screen coordinates keep the drag distance independent of this component's own position.
    mLast = e.getScreenPosition();
}

void RezirRuler::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const juce::Point<int> p = e.getScreenPosition();
    const int dy = p.y - mLast.y;
    const int dx = mLast.x - p.x;
    // Stored before any return, so each event handles only the movement since the previous one.
    mLast = p;
    if (mZoomable == nullptr)
        return;
    // The larger movement decides between scrolling and zooming; a tie scrolls.
    if (std::abs(dy) >= std::abs(dx)) {
        mZoomable->ScrollContentBy(0, dy);
        return;
    }
    DeclarativeUI::SmartComponent* content = mZoomable->GetAttached();
    if (content == nullptr || content->getHeight() <= 0)
        return;
    // The limit refers to the height before any zoom, so repeated drags cannot add up beyond it.
    // With scale 1, reference height 1000 and maximum zoom 4, content already 3200 high can grow
    // by at most 1.25 in one step.
    const float maxHeight = GetScaleFactor() * mReferenceHeight * mMaxZoom;
    // Dragging right enlarges and left shrinks, by one percent per pixel: 10 pixels to the right
    // make dx -10 and the factor 1.1.
    const float factor = std::min(maxHeight / static_cast<float>(content->getHeight()), 1.0f - 0.01f * static_cast<float>(dx));
    const int offset = mZoomable->GetViewport().getViewPositionY();
    // Adding the view offset turns the mouse height into a height within the scrolled content: 50
    // with the view at 200 gives 250.
    mZoomable->ZoomAttachedComponent(0, factor, {e.x, e.y + offset});
}

// ------------------------------------------------------------------ viewer

VelocityViewer::VelocityViewer(const std::string& name) : SmartComponent(name) {}

VelocityViewer::~VelocityViewer() = default;

void VelocityViewer::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, style, shared);
    mNotesHeight = GetAttributeValue<float>("notes-height", node, style, mNotesHeight, shared.mNumericConstants,
                                            std::numeric_limits<float>::max());
}

bool VelocityViewer::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetSelectedVelocityRange") {
        RegisterSlot<void(int, int)>(
            name, std::function<void(int, int)>([this](int low, int high) { SetSelectedVelocityRange(low, high); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void VelocityViewer::SetSelectedVelocityRange(int low, int high)
{
    // Stored unchecked; PaintContent draws nothing unless both values lie in 1..127, so the
    // initial 0, 0 shows an empty viewer.
    mLow = low;
    mHigh = high;
    repaint();
}

void VelocityViewer::PaintContent(juce::Graphics& g)
{
    auto valid = [](int v) { return v >= 1 && v <= 127; };
    if (!valid(mLow) || !valid(mHigh))
        return;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float nh = GetScaleFactor() * mNotesHeight;
    const auto& drawable = GetCurrentDrawable();
    const juce::Font font = drawable.GetTextDrawable().GetFont();
    g.setFont(font);
    const int th = static_cast<int>(std::round(font.getHeight())) + 1;
    // Position on the scale: 1 gives 0 and 64 about 0.496.
    auto t = [](int v) { return 0.007874016f * static_cast<float>(v - 1); };
    auto line = [&](int v) {
        // The line marks the middle of a note of height nh, so velocity 1 lies half a note height
        // above the bottom edge.
        const int y = static_cast<int>(h - nh / 2.0f - (h - nh) * t(v));
        if (0.8f * w < w) {
            g.setColour(drawable.GetBorder().GetColour());
            g.fillRect(juce::Rectangle<float>(0.8f * w, static_cast<float>(y), w - 0.8f * w, 1.0f));
        }
    };
    const float room = h - static_cast<float>(th);
    // Top of the text box; using the height minus one text line keeps the box for velocity 1 fully
    // inside.
    auto textY = [&](int v) { return static_cast<int>(room - room * t(v)); };
    auto text = [&](int v, int y) {
        g.setColour(drawable.GetTextDrawable().GetTextColour());
        g.drawText(std::to_string(v), juce::Rectangle<int>(static_cast<int>(0.25f * w), y, static_cast<int>(0.7f * w), th),
                   juce::Justification::centredBottom, true);
    };
    if (mLow == mHigh) {
        line(mLow);
        text(mLow, textY(mLow));
        return;
    }
    line(mLow);
    line(mHigh);
    int yl = textY(mLow);
    int yh = textY(mHigh);
    // Labels closer than one text height are moved apart by equal amounts. With th 15, yl 100 and
    // yh 95, push is 5 and they end at 105 and 90.
    if (yl - yh < th) {
        const int push = (th + yh - yl) / 2;
        yl += push;
        yh -= push;
    }
    const int bottom = static_cast<int>(room);
    // Pushing may move a label out of the component, so both shift together and keep their
    // distance: yh -4 and yl 11 become 0 and 15. The other label must be moved first, while the
    // overshoot can still be read.
    if (yh < 0) {
        yl -= yh;
        yh = 0;
    } else if (yl > bottom) {
        yh -= yl - bottom;
        yl = bottom;
    }
    text(mLow, yl);
    text(mHigh, yh);
}

}  // namespace Korvane::JuceKorvaneLib
