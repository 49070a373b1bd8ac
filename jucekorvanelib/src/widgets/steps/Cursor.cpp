/*
 * Turns drags on a bar into one of n evenly spaced values of a parameter and draws the bar where
 * the parameter stands. UpdateLayout scales the attributes into a track, and PlaceCursor sets bar,
 * overlay and optional selector child from mValue. Presses on the widget, or on the selector
 * through the listener callbacks, run StartDrag, DragTo and RestoreMousePosition in that order.
 * DragTo writes only the parameter; the bar moves when UpdateViewFromModel brings the value back.
 */
#include "jucekorvanelib/widgets/steps/Cursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kCursorSource = "jucekorvanelib/src/widgets/steps/Cursor";
}

Cursor::Cursor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<int>& ids, const XmlNode* node, DeclarativeUI::SShared& shared)
    : SmartComponent(name), IViewControlled(generator, ids, this), ISmartComponentListener(name + "_Listener")
{
    SetAttributes(node, shared);
}

Cursor::~Cursor()
{
    // Undoes the AddListener of UpdateAfterChildrenLoading while this object is still whole, so
    // the selector keeps no pointer to a dead listener.
    if (mSelector != nullptr)
        mSelector->RemoveListener(this);
}

Cursor* Cursor::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    std::vector<int> ids = params.List();
    // The main id goes first because DragTo takes its steps from the parameter at index 0: main id
    // 7 with the list {3, 5} gives {7, 3, 5}.
    if (params.mainId != -1 && !params.ids.empty())
        ids.insert(ids.begin(), params.mainId);
    return new Cursor(name, shared.mControllerGenerator, ids, node, shared);
}

void Cursor::SetAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& n = shared.mNumericConstants;
    const float big = std::numeric_limits<float>::max();
    mHorizontal = GetBoolAttribute("horizontal", node, style, false, n);
    mMarginTop = GetAttributeValue<float>("margin-top", node, style, 0.0f, n, big);
    mMarginBottom = GetAttributeValue<float>("margin-bottom", node, style, 0.0f, n, big);
    mMarginLeft = GetAttributeValue<float>("margin-left", node, style, 0.0f, n, big);
    mMarginRight = GetAttributeValue<float>("margin-right", node, style, 0.0f, n, big);
    mThickness = GetAttributeValue<float>("cursor-thickness", node, style, 5.0f, n, big);
    mCursorColour = AColour::GetColourAttribute("cursor-color", node, style, mCursorColour, shared);
    mCornerSize = GetAttributeValue<float>("cursor-corner-size", node, style, 0.0f, n, big);
    mHoverOnly = GetBoolAttribute("selector-hover-only", node, style, false, n);
    mClampToEdges = GetBoolAttribute("selector-clamp-to-edges", node, style, false, n);
    mOverlayColour = AColour::GetColourAttribute("upper-overlay-color", node, style, mOverlayColour, shared);
    // UpdateLayout uses only the margins along the drag axis, so a positive margin across it is
    // refused instead of being ignored. The constructor calls this method, so the throw means no
    // Cursor is made.
    if (mHorizontal && (mMarginTop > 0.0f || mMarginBottom > 0.0f))
        throw CException(GetName() + ": you cannot use margin-top or margin-bottom attr if cursor drag direction is "
                                     "horizontal",
                         kCursorSource, __LINE__);
    if (!mHorizontal && (mMarginLeft > 0.0f || mMarginRight > 0.0f))
        throw CException(GetName() + ": you cannot use margin-left or margin-right attr if cursor drag direction is "
                                     "vertical",
                         kCursorSource, __LINE__);
}

void Cursor::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // The search runs to the end, so with several children of that name the last one becomes the
    // selector.
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        if (SmartComponent* c = GetChildAt(i); c != nullptr && c->GetName() == GetName() + "_CursorSelector")
            mSelector = c;
    if (mSelector != nullptr) {
        mSelector->AddListener(this);
        if (mHoverOnly)
            mSelector->setVisible(false);
    }
    UpdateLayout();
}

void Cursor::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    UpdateLayout();
}

// Example: horizontal, 200 wide, scale 2, margins 10 and 5 give a track from 20 to 190. The bar's
// size must be set before PlaceCursor, which centres the bar by it.
void Cursor::UpdateLayout()
{
    const float s = GetScaleFactor();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (mHorizontal) {
        mCursorRect.setSize(mThickness * s, h);
        mTrackStart = mMarginLeft * s;
        mTrackEnd = w - mMarginRight * s;
        mOverlayRect.setHeight(h);
    } else {
        mCursorRect.setSize(w, mThickness * s);
        mTrackStart = mMarginTop * s;
        mTrackEnd = h - mMarginBottom * s;
        mOverlayRect.setWidth(w);
    }
    PlaceCursor();
}

void Cursor::PlaceCursor()
{
    const float l = mTrackStart;
    const float e = mTrackEnd;
    if (mHorizontal) {
        const float p = l + (e - l) * mValue;
        // With value 0.5 on a track from 20 to 190, p is 105 and the overlay covers 105 to 190. If
        // the margins exceed the width, e lies below l; the minimum then gives an overlay of width
        // 0, not a negative one.
        const float x = std::min(p, e);
        mOverlayRect = {x, 0.0f, e - x, static_cast<float>(getHeight())};
        const float bw = mCursorRect.getWidth();
        // Clamping keeps the whole bar on the track: 10 wide on 20 to 190, its centre stays within
        // 25 to 185. The inner max keeps the upper bound from falling below the lower one, as
        // std::clamp requires, when the bar is wider than the track.
        const float centre = mClampToEdges ? std::clamp(p, l + bw / 2.0f, std::max(l + bw / 2.0f, e - bw / 2.0f)) : p;
        mCursorRect.setPosition(centre - bw / 2.0f, 0.0f);
        if (mSelector != nullptr) {
            const float cw = static_cast<float>(mSelector->getWidth());
            // Clamped by the selector's own width, so near the ends its centre can differ from the
            // bar's.
            const float cx = mClampToEdges ? std::clamp(p, l + cw / 2.0f, std::max(l + cw / 2.0f, e - cw / 2.0f)) : p;
            mSelector->setCentrePosition(static_cast<int>(std::lround(cx)), mSelector->getBounds().getCentreY());
        }
    } else {
        // Screen y grows downwards, so the value is inverted to put 1 at the top. On a track from
        // 0 to 100, value 0.25 gives p = 75 and an overlay from there to 100.
        const float p = l + (e - l) * (1.0f - mValue);
        const float y = std::min(p, e);
        mOverlayRect = {0.0f, y, static_cast<float>(getWidth()), e - y};
        const float bh = mCursorRect.getHeight();
        const float centre = mClampToEdges ? std::clamp(p, l + bh / 2.0f, std::max(l + bh / 2.0f, e - bh / 2.0f)) : p;
        mCursorRect.setPosition(0.0f, centre - bh / 2.0f);
        if (mSelector != nullptr) {
            const float ch = static_cast<float>(mSelector->getHeight());
            const float cy = mClampToEdges ? std::clamp(p, l + ch / 2.0f, std::max(l + ch / 2.0f, e - ch / 2.0f)) : p;
            mSelector->setCentrePosition(mSelector->getBounds().getCentreX(), static_cast<int>(std::lround(cy)));
        }
    }
}

void Cursor::PaintContent(juce::Graphics& g)
{
    g.setColour(mOverlayColour);
    g.fillRect(mOverlayRect);
    g.setColour(mCursorColour);
    if (mCornerSize > 0.0f)
        g.fillRoundedRectangle(mCursorRect, GetScaleFactor() * mCornerSize);
    else
        g.fillRect(mCursorRect);
}

bool Cursor::InArea(juce::Point<float> p) const
{
    // The union also takes in any gap between bar and selector. Visibility is not tested, so a
    // selector hidden by hover-only mode still counts and hovering its place can bring it back.
    juce::Rectangle<float> area = mCursorRect;
    if (mSelector != nullptr && !mSelector->getBounds().isEmpty() && !mCursorRect.isEmpty())
        area = area.getUnion(mSelector->getBounds().toFloat());
    return area.contains(p);
}

bool Cursor::hitTest(int x, int y)
{
    // Points outside the area go to whatever lies behind the widget. The result is kept, so
    // IsHovered answers for the last point tested.
    mHovered = InArea({static_cast<float>(x), static_cast<float>(y)});
    return mHovered;
}

void Cursor::UpdateViewFromModel(int paramId)
{
    // Only this method changes mValue, and the clamp gives PlaceCursor its range of 0 to 1.
    const float v = std::clamp(GetParameterController(paramId)->GetValue(), 0.0f, 1.0f);
    if (v != mValue)
        mValue = v;
    PlaceCursor();
    repaint();
}

// Finds the distance f along the track, rounds it to a step and writes index / (n - 1). With 5
// items, no margins and a track of 100, x = 60 gives 60 / 25 = 2.4, so index 2 and value 0.5.
void Cursor::DragTo(const juce::MouseEvent& e)
{
    DeclarativeUI::IParameterController* c = GetParameterController(GetParamIdFromIdx(0));
    if (c == nullptr)
        return;
    const int n = static_cast<int>(c->GetItemList().size());
    if (n - 1 <= 0)
        return;
    const float s = GetScaleFactor();
    const float lt = mTrackEnd - mTrackStart;
    const float step = lt / static_cast<float>(n - 1);
    float f = 0.0f;
    if (mHorizontal) {
        const float x = e.position.x;
        const float d = x - mAnchor.x;
        // Once the pointer overshoots, the anchor is pulled along, so turning back acts at once.
        // On a track of 100 without margins, x = 130 moves the anchor to 30; going back to 110
        // then gives 80, not a value still stuck at the end.
        if (d > lt && x > mPrevious.x)
            mAnchor.x = x - lt;
        else if (d < 0.0f && x < mPrevious.x)
            mAnchor.x = x;
        f = x - mAnchor.x - mMarginLeft * s;
        mPrevious.x = x;
    } else {
        const float y = e.position.y;
        const float d = y - mAnchor.y;
        if (d > lt && y > mPrevious.y)
            mAnchor.y = y - lt;
        else if (d < 0.0f && y < mPrevious.y)
            mAnchor.y = y;
        // Measured from the bottom, to match the inverted placement in PlaceCursor.
        f = lt - (y - mAnchor.y - mMarginTop * s);
        mPrevious.y = y;
    }
    // A track without positive length has no usable step and gives index 0 instead of a division
    // by zero.
    const int index = step > 0.0f ? std::clamp(static_cast<int>(std::lround(f / step)), 0, n - 1) : 0;
    const float value = static_cast<float>(index) / static_cast<float>(n - 1);
    // Movement within one step sends nothing; each change of step is a gesture of its own.
    if (value != c->GetValue()) {
        c->BeginGesture();
        SetParamValueOnAll(value, true);
        c->EndGesture();
    }
}

void Cursor::StartDrag(const juce::MouseEvent& e)
{
    juce::MouseInputSource source = e.source;
    source.enableUnboundedMouseMovement(true);
    // A zero anchor makes positions count from the widget's own edge, so the first drag brings the
    // bar to the pointer instead of moving it by an offset.
    mAnchor = {0.0f, 0.0f};
    mPrevious = e.position;
}

void Cursor::RestoreMousePosition(const juce::MouseEvent& e)
{
    // Only the screen position of the event is used, so the selector's mouse-up can be passed on
    // without conversion. The pointer goes to the bar's centre on the drag axis and keeps its
    // place on the other.
    const juce::Point<int> screen = e.getScreenPosition();
    const juce::Point<int> centre = localPointToGlobal(mCursorRect.getCentre().roundToInt());
    const juce::Point<int> target = mHorizontal ? juce::Point<int>(centre.x, screen.y) : juce::Point<int>(screen.x, centre.y);
    // Unbounded movement ends first: ending it later (the toolkit does so
    // after the release) would put the pointer back where the drag left it.
    DeclarativeUI::SmartComponent::RestoreMousePosition(e, target);
}

void Cursor::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    setMouseCursor(mHorizontal ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor);
    if (mHoverOnly && mSelector != nullptr)
        mSelector->setVisible(true);
}

void Cursor::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    // Moving from the bar onto the selector child also counts as leaving this component. The area
    // test keeps the selector shown in that case.
    if (mHoverOnly && mSelector != nullptr && !InArea(e.position))
        mSelector->setVisible(false);
}

void Cursor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    StartDrag(e);
}

void Cursor::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    DragTo(e);
}

void Cursor::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    RestoreMousePosition(e);
}

void Cursor::onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* c, const juce::MouseEvent&)
{
    if (c == mSelector)
        c->setMouseCursor(mHorizontal ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor);
}

void Cursor::onSmartComponentMouseExit(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e)
{
    if (c != mSelector)
        return;
    c->setMouseCursor(juce::MouseCursor::NormalCursor);
    // The event arrives in the selector's coordinates, while InArea works in this widget's.
    if (mHoverOnly && !InArea(e.getEventRelativeTo(this).position))
        mSelector->setVisible(false);
}

void Cursor::onSmartComponentMouseDown(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e)
{
    if (c == mSelector)
        StartDrag(e.getEventRelativeTo(this));
}

void Cursor::onSmartComponentMouseUp(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e)
{
    if (c == mSelector)
        RestoreMousePosition(e);
}

void Cursor::onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e)
{
    if (c == mSelector)
        DragTo(e.getEventRelativeTo(this));
}

}  // namespace Korvane::JuceKorvaneLib
