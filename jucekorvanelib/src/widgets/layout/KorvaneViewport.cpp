#include "jucekorvanelib/widgets/layout/KorvaneViewport.h"

#include <cmath>

namespace Korvane::JuceKorvaneLib {

namespace {

// A wheel delta in pixels: at least 1 in magnitude, truncated.
int WheelPixels(float delta, int step)
{
    if (delta == 0.0f)
        return 0;
    float d = delta * 14.0f * static_cast<float>(step);
    if (std::abs(d) < 1.0f)
        d = d < 0.0f ? -1.0f : 1.0f;
    return static_cast<int>(d);
}

}  // namespace

KorvaneViewport::KorvaneViewport(const juce::String& name) : juce::Viewport(name)
{
    getVerticalScrollBar().addComponentListener(&mPlacer);
    getHorizontalScrollBar().addComponentListener(&mPlacer);
}

KorvaneViewport::~KorvaneViewport()
{
    getVerticalScrollBar().removeComponentListener(&mPlacer);
    getHorizontalScrollBar().removeComponentListener(&mPlacer);
}

void KorvaneViewport::SetScrollBars(bool showVertical, bool showHorizontal, bool scrollWithoutBarV,
                                    bool scrollWithoutBarH)
{
    mWithoutBarV = scrollWithoutBarV;
    mWithoutBarH = scrollWithoutBarH;
    setScrollBarsShown(showVertical, showHorizontal, scrollWithoutBarV, scrollWithoutBarH);
}

bool KorvaneViewport::CanScrollVertically()
{
    return mWithoutBarV || getVerticalScrollBar().isVisible();
}

bool KorvaneViewport::CanScrollHorizontally()
{
    return mWithoutBarH || getHorizontalScrollBar().isVisible();
}

void KorvaneViewport::SetSingleStepSizes(int x, int y)
{
    mStepX = x;
    mStepY = y;
    setSingleStepSizes(x, y);
}

void KorvaneViewport::SetVerticalScrollBarPlacement(int top, int length)
{
    mVerticalPlacement = std::make_pair(top, length);
    PlaceBars();
}

void KorvaneViewport::SetHorizontalScrollBarPlacement(int left, int length)
{
    mHorizontalPlacement = std::make_pair(left, length);
    PlaceBars();
}

void KorvaneViewport::ClearScrollBarPlacements()
{
    const bool had = mVerticalPlacement || mHorizontalPlacement;
    mVerticalPlacement.reset();
    mHorizontalPlacement.reset();
    if (had)
        resized();
}

void KorvaneViewport::PlaceBars()
{
    PlaceBar(getVerticalScrollBar());
    PlaceBar(getHorizontalScrollBar());
}

void KorvaneViewport::PlaceBar(juce::Component& bar)
{
    if (mPlacing)
        return;
    juce::Rectangle<int> b = bar.getBounds();
    if (&bar == &getVerticalScrollBar() && mVerticalPlacement)
        b = b.withY(mVerticalPlacement->first).withHeight(mVerticalPlacement->second);
    else if (&bar == &getHorizontalScrollBar() && mHorizontalPlacement)
        b = b.withX(mHorizontalPlacement->first).withWidth(mHorizontalPlacement->second);
    else
        return;
    if (b == bar.getBounds())
        return;
    mPlacing = true;
    bar.setBounds(b);
    mPlacing = false;
}

void KorvaneViewport::PassToParent(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (juce::Component* parent = getParentComponent())
        parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
}

void KorvaneViewport::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!mWheelScrollEnabled)
        return;
    if (e.mods.isAltDown() || e.mods.isCtrlDown()) {
        PassToParent(e, wheel);
        return;
    }
    const bool canV = CanScrollVertically();
    const bool canH = CanScrollHorizontally();
    if (!canV && !canH) {
        PassToParent(e, wheel);
        return;
    }
    const int dx = WheelPixels(wheel.deltaX, mStepX);
    const int dy = WheelPixels(wheel.deltaY, mStepY);
    const bool shift = e.mods.isShiftDown();
    juce::MouseWheelDetails rest = wheel;
    juce::Point<int> move;
    if (dx != 0 && dy != 0) {
        if (canH && canV) {
            move = {dx, dy};
            rest.deltaX = rest.deltaY = 0.0f;
        } else if (canV) {
            move.y = dy;
            rest.deltaY = 0.0f;
        } else if (shift) {
            move.x = dy;
            rest.deltaX = rest.deltaY = 0.0f;
        } else {
            move.x = dx;
            rest.deltaX = 0.0f;
        }
    } else if (canH && (dx != 0 || shift)) {
        if (shift) {
            move.x = dy != 0 ? dy : dx;
            rest.deltaX = rest.deltaY = 0.0f;
        } else {
            move.x = dx;
            rest.deltaX = 0.0f;
        }
    } else if (canV && dy != 0) {
        move.y = dy;
        rest.deltaY = 0.0f;
    }
    if (move != juce::Point<int>())
        setViewPosition(getViewPosition() - move);
    if (rest.deltaX == 0.0f && rest.deltaY == 0.0f)
        return;
    PassToParent(e, rest);
}

void KorvaneViewport::visibleAreaChanged(const juce::Rectangle<int>& area)
{
    PlaceBars();
    const std::set<IListener*> listeners = mListeners;
    for (IListener* l : listeners)
        l->VisibleAreaChanged(area);
}

}  // namespace Korvane::JuceKorvaneLib
