/*
 * Lets the user draw, move, resize, number and delete rectangular zones on an overlay, and paints
 * a veil that leaves the zones open. Zones are stored in content coordinates, so hit tests and
 * geometry subtract the viewport's scroll offset and drawing a new zone adds it. mouseDown picks a
 * zone to edit or starts a new one, mouseDrag edits, and mouseUp creates the drawn zone and clears
 * the drag state. Changes to the rectangles end in RenderOverlay, which recomputes veil and
 * outlines and asks for a repaint.
 */
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace Korvane::JuceKorvaneLib {

TutoZoneSelection::TutoZoneSelection(const std::string& name) : SmartComponent(name), ISmartComponentListener(name)
{
    // The slot must exist before Create connects IsScrolling to it by name. It ignores the value,
    // as the offset is read from the viewport whenever it is needed.
    RegisterSlot<void(int)>("ViewportScrolled", std::function<void(int)>([](int) {}));
}

TutoZoneSelection::~TutoZoneSelection() = default;

TutoZoneSelection* TutoZoneSelection::Create(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared)
{
    auto overlay = std::make_unique<TutoZoneSelection>(name);
    const XmlNode* style = shared.GetStyle(node);
    const std::string viewport =
        shared.ResolveText(GetStringAttribute("viewport", node, style, ""), shared.mStringConstants);
    // Without a viewport name the overlay works with a scroll offset of 0. An unknown name or a
    // failed connection throws, while a component of another type is only logged and not used.
    if (!viewport.empty()) {
        const auto it = shared.mComponents.find(viewport);
        if (it == shared.mComponents.end())
            throw CException(name + ": viewport comp " + viewport + " not found.", kSource, __LINE__);
        auto* zoomable = dynamic_cast<ZoomableComponent*>(it->second);
        if (zoomable == nullptr) {
            CLog::Log("common", kLogWarning, "The main viewport of this plugin is not a zoomable component.");
        } else {
            overlay->mViewport = zoomable;
            DeclarativeUI::SignalConnector connector(zoomable, overlay.get());
            if (!connector.Connect("IsScrolling", "ViewportScrolled"))
                throw CException(name + ": can't connect to signal IsScrolling of zoomable " + viewport, kSource,
                                 __LINE__);
        }
    }
    return overlay.release();
}

void TutoZoneSelection::SetZones(std::vector<TutoZone> zones)
{
    mZones = std::move(zones);
    // The old index could point at another zone or past the end of the new list.
    mActiveZone = -1;
    mDragMode = DragMode::None;
    RenderOverlay();
}

int TutoZoneSelection::GetScrollOffset() const
{
    if (mViewport != nullptr && mViewport->GetAttached() != nullptr)
        return mViewport->GetViewport().getViewPositionY();
    return 0;
}

TutoZoneSelection::Hit TutoZoneSelection::HitTestZones(int x, int y, bool leftBeforeTop) const
{
    const int s = GetScrollOffset();
    const juce::Point<int> p(x, y);
    // Zones are tried in list order and the first hit wins, so where two overlap the earlier one
    // gets the mouse.
    for (std::size_t i = 0; i < mZones.size(); ++i) {
        const juce::Rectangle<int>& r = mZones[i].scaledRect;
        const int zx = r.getX();
        const int zy = r.getY();
        const int w = r.getWidth();
        const int h = r.getHeight();
        const juce::Rectangle<int> top(zx, zy - s - kEdgeBand, w, 2 * kEdgeBand);
        const juce::Rectangle<int> left(zx - kEdgeBand, zy - s, 2 * kEdgeBand, h);
        // The order settles overlaps. Move comes first and spans the full width, so next to it the
        // left and right edges are caught only from outside the zone; leftBeforeTop decides the
        // top-left corner. A zone no higher than two bands has no Move area.
        const std::pair<juce::Rectangle<int>, DragMode> areas[] = {
            {{zx, zy - s + kEdgeBand, w, std::max(0, h - 2 * kEdgeBand)}, DragMode::Move},
            {{zx + w - kEdgeBand, zy - s, 2 * kEdgeBand, h}, DragMode::RightEdge},
            {{zx, zy + h - s - kEdgeBand, w, 2 * kEdgeBand}, DragMode::BottomEdge},
            {leftBeforeTop ? left : top, leftBeforeTop ? DragMode::LeftEdge : DragMode::TopEdge},
            {leftBeforeTop ? top : left, leftBeforeTop ? DragMode::TopEdge : DragMode::LeftEdge},
        };
        for (const auto& [area, mode] : areas)
            if (area.contains(p))
                return {static_cast<int>(i), mode};
    }
    return {};
}

// Uses the same area as DragMode::Move, so a right click near the top or bottom edge opens no
// menu.
int TutoZoneSelection::BodyAt(int x, int y) const
{
    const int s = GetScrollOffset();
    for (std::size_t i = 0; i < mZones.size(); ++i) {
        const juce::Rectangle<int>& r = mZones[i].scaledRect;
        if (juce::Rectangle<int>(r.getX(), r.getY() - s + kEdgeBand, r.getWidth(),
                                 std::max(0, r.getHeight() - 2 * kEdgeBand))
                .contains(x, y))
            return static_cast<int>(i);
    }
    return -1;
}

juce::MouseCursor TutoZoneSelection::CursorFor(DragMode mode)
{
    switch (mode) {
        case DragMode::Move:
            return juce::MouseCursor::DraggingHandCursor;
        case DragMode::RightEdge:
            return juce::MouseCursor::RightEdgeResizeCursor;
        case DragMode::BottomEdge:
            return juce::MouseCursor::BottomEdgeResizeCursor;
        case DragMode::TopEdge:
            return juce::MouseCursor::TopEdgeResizeCursor;
        case DragMode::LeftEdge:
            return juce::MouseCursor::LeftEdgeResizeCursor;
        case DragMode::None:
            break;
    }
    return juce::MouseCursor::NormalCursor;
}

void TutoZoneSelection::ShowZoneMenu(int zone)
{
    juce::PopupMenu ids;
    ids.addItem(kMenuNoId, "None");
    // The menu result carries the digit: 3 comes back as kMenuNoId + 3 and is stored as the id
    // "3". kMenuDelete must therefore lie outside kMenuNoId to kMenuNoId + 9.
    for (int digit = 1; digit <= 9; ++digit)
        ids.addItem(kMenuNoId + digit, std::to_string(digit));
    juce::PopupMenu menu;
    menu.addItem(kMenuDelete, "Delete");
    menu.addSubMenu("Zone ID", ids);
    const int chosen = DeclarativeUI::RunPopupMenu(menu);
    // Checked after the menu has closed, since the list may have changed while it was open.
    if (zone < 0 || static_cast<std::size_t>(zone) >= mZones.size())
        return;
    if (chosen == kMenuDelete) {
        mZones.erase(mZones.begin() + zone);
        // Erasing shifts the later indices, so the active one is dropped.
        mActiveZone = -1;
        RenderOverlay();
    } else if (chosen == kMenuNoId) {
        mZones[static_cast<std::size_t>(zone)].id.clear();
    } else if (chosen > kMenuNoId && chosen <= kMenuNoId + 9) {
        mZones[static_cast<std::size_t>(zone)].id = std::to_string(chosen - kMenuNoId);
    }
    repaint();
}

void TutoZoneSelection::mouseMove(const juce::MouseEvent& e)
{
    const Hit hit = HitTestZones(e.x, e.y, true);
    setMouseCursor(CursorFor(hit.mode));
}

void TutoZoneSelection::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown()) {
        const int zone = BodyAt(e.x, e.y);
        if (zone >= 0)
            ShowZoneMenu(zone);
        return;
    }
    if (!e.mods.isLeftButtonDown())
        return;
    mDragMode = DragMode::None;
    const Hit hit = HitTestZones(e.x, e.y);
    if (hit.zone >= 0) {
        mDragMode = hit.mode;
        setMouseCursor(CursorFor(hit.mode));
        mActiveZone = hit.zone;
        repaint();
    } else {
        // Nothing was hit: the point is kept, and mouseUp makes the zone from it. mDragMode stays
        // None, so mouseDrag ignores the gesture.
        mDownPosition = {e.x, e.y};
        mDrawing = true;
    }
}

void TutoZoneSelection::mouseDrag(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown() || mDragMode == DragMode::None || mActiveZone < 0 ||
        static_cast<std::size_t>(mActiveZone) >= mZones.size())
        return;
    // dx and dy are totals since the button went down, and mLastDragX and mLastDragY hold what was
    // already applied: totals of 5 and then 8 give steps of 5 and 3. Each case records only the
    // axes it uses.
    const int dx = juce::roundToInt(e.position.x - e.mouseDownPosition.x);
    const int dy = juce::roundToInt(e.position.y - e.mouseDownPosition.y);
    const int stepX = dx - mLastDragX;
    const int stepY = dy - mLastDragY;
    juce::Rectangle<int>& r = mZones[static_cast<std::size_t>(mActiveZone)].scaledRect;
    switch (mDragMode) {
        case DragMode::Move:
            r.setPosition(r.getX() + stepX, r.getY() + stepY);
            mLastDragX = dx;
            mLastDragY = dy;
            break;
        case DragMode::RightEdge:
            r.setWidth(r.getWidth() + stepX);
            mLastDragX = dx;
            break;
        case DragMode::BottomEdge:
            r.setHeight(r.getHeight() + stepY);
            mLastDragY = dy;
            break;
        case DragMode::TopEdge: {
            // The top edge moves and the bottom one stays: y 10 and height 40 with a step of 5
            // become 15 and 35. A height below 1 is set to 0.
            const int h = r.getHeight() - stepY;
            r = {r.getX(), r.getY() + stepY, r.getWidth(), h < 1 ? 0 : h};
            mLastDragY = dy;
            break;
        }
        case DragMode::LeftEdge: {
            const int w = r.getWidth() - stepX;
            r = {r.getX() + stepX, r.getY(), w < 1 ? 0 : w, r.getHeight()};
            mLastDragX = dx;
            break;
        }
        case DragMode::None:
            break;
    }
    RenderOverlay();
}

void TutoZoneSelection::mouseUp(const juce::MouseEvent& e)
{
    // In mouseUp JUCE still reports the released button as down, so this lets left-button gestures
    // through.
    if (!e.mods.isLeftButtonDown())
        return;
    const juce::Point<int> up(e.x, e.y);
    if (mDragMode == DragMode::None && mDrawing && up != mDownPosition) {
        const int s = GetScrollOffset();
        // Adding the offset turns overlay points into content points; building from two corners
        // works in whichever direction the user dragged.
        const juce::Rectangle<int> drawn = juce::Rectangle<int>(mDownPosition.translated(0, s), up.translated(0, s));
        const float scale = GetScaleFactor();
        TutoZone zone;
        if (scale > 0.0f)
            zone.unscaledRect = drawn.toFloat()
                                    .transformedBy(juce::AffineTransform::scale(1.0f / scale))
                                    .getSmallestIntegerContainer();
        // Both steps round outwards, and scaledRect comes from the rounded unscaledRect so that
        // the two agree: at scale 1.5, x 10 and width 10 give 6 and 8 unscaled, then 9 and 12
        // scaled.
        zone.scaledRect =
            zone.unscaledRect.toFloat().transformedBy(juce::AffineTransform::scale(scale)).getSmallestIntegerContainer();
        mZones.push_back(std::move(zone));
    }
    mDrawing = false;
    mDragMode = DragMode::None;
    mActiveZone = -1;
    // mouseDrag counts from these, so the next drag has to find them at 0.
    mLastDragX = 0;
    mLastDragY = 0;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    RenderOverlay();
}

void TutoZoneSelection::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Component* target = getParentComponent();
    // The overlay receives the wheel itself, so it passes the event on to the attached component,
    // else to its parent, in the receiver's coordinates.
    if (mViewport != nullptr && mViewport->GetAttached() != nullptr)
        target = mViewport->GetAttached();
    if (target != nullptr)
        target->mouseWheelMove(e.getEventRelativeTo(target), wheel);
}

void TutoZoneSelection::RenderOverlay()
{
    ComputeGeometry();
    repaint();
}

// Works in content coordinates first, as the view area and the zones both are, and shifts the
// result at the end: scrolled by 200, a zone at y 250 is outlined at 50. A viewport with nothing
// attached yields no veil.
void TutoZoneSelection::ComputeGeometry()
{
    const int s = GetScrollOffset();
    juce::RectangleList<int> area;
    if (mViewport != nullptr) {
        if (mViewport->GetAttached() != nullptr)
            area.add(mViewport->GetViewport().getViewArea());
    } else if (getWidth() >= 1 && getHeight() >= 1) {
        area.add(getLocalBounds());
    }
    mOutlines.clear();
    for (const TutoZone& z : mZones) {
        area.subtract(z.scaledRect);
        mOutlines.push_back(z.scaledRect.translated(0, -s));
    }
    area.offsetAll(0, -s);
    mVeil = area;
}

void TutoZoneSelection::resized()
{
    SmartComponent::resized();
    RenderOverlay();
}

// The font is as high as the badge's side, so text and square scale together.
juce::Font TutoZoneSelection::GetBadgeFont()
{
    return GetTextDrawable().GetFont().withHeight(kBadgeSide * GetScaleFactor());
}

void TutoZoneSelection::PaintContent(juce::Graphics& g)
{
    // The scroll offset is read afresh for every picture.
    ComputeGeometry();
    g.setColour(VeilColour());
    // RectangleList keeps its rectangles disjoint, so no pixel is veiled twice.
    for (const juce::Rectangle<int>& r : mVeil)
        g.fillRect(r);
    g.setColour(juce::Colour(0xffff0000));
    for (const juce::Rectangle<int>& r : mOutlines) {
        const juce::Rectangle<float> f = r.toFloat();
        g.drawLine(f.getX(), f.getY(), f.getRight(), f.getY(), kOutlineWidth);
        g.drawLine(f.getRight(), f.getY(), f.getRight(), f.getBottom(), kOutlineWidth);
        g.drawLine(f.getX(), f.getBottom(), f.getRight(), f.getBottom(), kOutlineWidth);
        g.drawLine(f.getX(), f.getY(), f.getX(), f.getBottom(), kOutlineWidth);
    }
    const float side = kBadgeSide * GetScaleFactor();
    const juce::Font badgeFont = GetBadgeFont();
    for (const TutoZone& z : mZones) {
        // Clearing an id through the menu thus removes the badge.
        if (z.id.empty())
            continue;
        const juce::Rectangle<float> badge(static_cast<float>(z.scaledRect.getX()),
                                           static_cast<float>(z.scaledRect.getY()), side, side);
        g.setColour(juce::Colour(0xffff0000));
        g.fillRect(badge);
        g.setColour(juce::Colour(0xff000000));
        g.setFont(badgeFont);
        g.drawText(juce::String::fromUTF8(z.id.c_str()), badge, juce::Justification::centred, false);
    }
}

}  // namespace Korvane::JuceKorvaneLib
