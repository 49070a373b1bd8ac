/*
 * Keeps a tutorial's highlights in step with the editor and turns them into a painted layer and a
 * hit test. The zones, tooltips and focused components handed over are placed in overlay
 * coordinates by Recompute, which derives from them the holes, the outline and the shade that
 * painting and hitTest then read. Layout events from listened components only rescale and raise a
 * flag, worked off at the next frame or paint, while scrolling, new zones and hover changes
 * recompute at once. Scaled rectangles of zones without a parent carry the scroll already applied,
 * and mLastScrollY records how much that was. Tooltips are best set before zones, because SetZones
 * is the call that resets that record and recomputes.
 */
#include "jucekorvanelib/Tutorials/TutoFocusComponent.h"

#include <cmath>
#include <cstdlib>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Tutorials/TutoOutline.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

// JUCE's horizontallyCentred (4) and verticallyCentred (32) flags added together.
constexpr int kCentred = 36;

// Rounds outwards, so a scaled rectangle never loses part of its area: x 3 and width 5 at scale
// 1.5 span 4.5 to 12, which becomes x 4 and width 8.
juce::Rectangle<int> Scaled(const juce::Rectangle<int>& r, float s)
{
    return r.toFloat().transformedBy(juce::AffineTransform::scale(s)).getSmallestIntegerContainer();
}

// Lays the text out, wrapped at the given width, without drawing it, and measures the result. The
// width must therefore be the one the text is later drawn in.
float GlyphHeight(const std::string& text, const juce::Font& font, float width)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText(font, juce::String::fromUTF8(text.c_str()), 0.0f, font.getAscent(), width,
                            juce::Justification(kCentred));
    // A count of -1 takes in all glyphs from the first on, and true counts white space as well.
    return glyphs.getBoundingBox(0, -1, true).getHeight();
}

}  // namespace

TutoFocusComponent::TutoFocusComponent(const std::string& name, DeclarativeUI::SShared& shared)
    : OpenGLRenderedSmartComponent(name), ISmartComponentListener(name + "_Listener"), mShared(shared)
{
    // Create connects the viewport's scroll signal to this slot by name. The signal's value is
    // ignored because Recompute reads the scroll position from the viewport itself.
    RegisterSlot<void(int)>("ViewportScrolled", std::function<void(int)>([this](int) { Recompute(); }));
}

TutoFocusComponent::~TutoFocusComponent()
{
    // The listened components can outlive the overlay, so each must forget it here. Those deleted
    // earlier have already left these members through onSmartComponentDeleted.
    for (SmartComponent* c : mFocusedComponents)
        c->RemoveListener(this);
    for (SmartComponent* c : mTopLevelComponents)
        c->RemoveListener(this);
    if (mSidePanelTabs != nullptr)
        mSidePanelTabs->RemoveListener(this);
}

// Builds the overlay from its node, with the style filling in for attributes the node lacks. The
// viewport has to be registered in mComponents before this runs. The caller takes ownership of the
// returned pointer; on an exception the unique_ptr frees the half-built overlay.
TutoFocusComponent* TutoFocusComponent::Create(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::SShared& shared)
{
    auto overlay = std::make_unique<TutoFocusComponent>(name, shared);
    const XmlNode* style = shared.GetStyle(node);
    const std::string colour = shared.ResolveText(GetStringAttribute("focus-color", node, style, ""),
                                                  shared.mStringConstants);
    if (!colour.empty())
        overlay->mFocusColour = AColour::ParseColour(shared, colour);
    const std::string viewport =
        shared.ResolveText(GetStringAttribute("viewport", node, style, ""), shared.mStringConstants);
    if (!viewport.empty()) {
        const auto it = shared.mComponents.find(viewport);
        if (it == shared.mComponents.end())
            throw CException(name + ": viewport comp " + viewport + " not found.", kSource, __LINE__);
        // A component of that name which is not zoomable raises no error: the overlay then simply
        // works without a viewport.
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(it->second)) {
            overlay->mViewport = zoomable;
            DeclarativeUI::SignalConnector connector(zoomable, overlay.get());
            if (!connector.Connect("IsScrolling", "ViewportScrolled"))
                throw CException(name + ": can't connect to signal IsScrolling of zoomable " + viewport, kSource,
                                 __LINE__);
        }
    }
    overlay->SetOpenGLRendered(true);
    return overlay.release();
}

// Chooses black or white text from the strongest colour channel alone. The limit of 0.9 lies
// between 229 (0.898, white text) and 230 (0.902, black text), so pure blue gets black text just
// as yellow does.
void TutoFocusComponent::SetFocusColour(juce::Colour c)
{
    mFocusColour = c;
    const float brightness = static_cast<float>(std::max({c.getRed(), c.getGreen(), c.getBlue()})) / 255.0f;
    mTextColour = brightness > 0.9f ? juce::Colour(0xff000000) : juce::Colour(0xffffffff);
}

// ------------------------------------------------------------------ the action's operations

void TutoFocusComponent::SetZones(const std::vector<TutoZone>& zones)
{
    mZones = zones;
    const float s = GetScaleFactor();
    for (TutoZone& z : mZones) {
        z.scaledRect = Scaled(z.unscaledRect, s);
        // A zone without a parent name follows the viewport's scroll position. A named parent is
        // searched for through the whole tree, and when it is not found the null reference makes
        // AdjustZonesToReference leave the zone where it is.
        if (z.parentName.empty())
            z.reference = mViewport;
        else
            z.reference = mShared.mRootComponent != nullptr ? mShared.mRootComponent->GetChild(z.parentName, true)
                                                            : nullptr;
    }
    // The rectangles were just rebuilt without any scroll in them, so the record must say 0 before
    // Recompute subtracts the current position.
    mLastScrollY = 0;
    Recompute();
    repaint();
}

// Replaces the tooltips and scales them, but neither recomputes nor touches mLastScrollY. Their
// rectangles hold no scroll yet; a following SetZones applies it.
void TutoFocusComponent::SetTooltips(const TutoTooltipMap& tooltips)
{
    mTooltips = tooltips;
    const float s = GetScaleFactor();
    for (auto& [id, list] : mTooltips)
        for (TutoTooltip& t : list)
            t.placedRect = Scaled(t.unscaledRect, s);
}

void TutoFocusComponent::SetFocusedComponents(const std::set<SmartComponent*>& components)
{
    // Has to come before the set is replaced, or the old components would go on reporting to the
    // overlay.
    for (SmartComponent* c : mFocusedComponents)
        c->RemoveListener(this);
    // Watched popups and windows are taken out again because Recompute gives them their holes in a
    // loop of its own. This only finds those that WatchTopLevelComponents has already collected.
    mFocusedComponents = components;
    for (SmartComponent* c : mTopLevelComponents)
        mFocusedComponents.erase(c);
    for (SmartComponent* c : components)
        c->AddListener(this);
    Recompute();
}

void TutoFocusComponent::WatchTopLevelComponents()
{
    if (mShared.mRootComponent == nullptr)
        return;
    // Walks the tree with its own stack instead of recursion. Children are pushed whether or not
    // they match, so a popup nested inside another is found too; the root itself is not tested.
    std::vector<SmartComponent*> pending{mShared.mRootComponent};
    while (!pending.empty()) {
        SmartComponent* c = pending.back();
        pending.pop_back();
        for (std::size_t i = 0; i < c->GetChildCount(); ++i) {
            SmartComponent* child = c->GetChildAt(i);
            if (child == nullptr)
                continue;
            // The insert reports whether the component is new, so calling this again after the
            // tree has grown does not add the listener twice.
            if (dynamic_cast<ATopLevelComponent*>(child) != nullptr && mTopLevelComponents.insert(child).second)
                child->AddListener(this);
            pending.push_back(child);
        }
    }
}

void TutoFocusComponent::HideVisibleTopLevelComponents()
{
    for (SmartComponent* c : mTopLevelComponents)
        if (c->isVisible())
            c->Hide();
}

// ------------------------------------------------------------------ geometry

void TutoFocusComponent::RequestRecompute()
{
    RescaleZones();
    mNeedsRecompute = true;
    repaint();
}

void TutoFocusComponent::RescaleZones()
{
    const float s = GetScaleFactor();
    // Nothing is computed on either value, so an exact comparison is enough. Leaving early also
    // preserves the scroll shift that Recompute has put into the rectangles.
    if (s == mLastScale)
        return;
    // Starts from the unscaled rectangle each time, so rounding errors do not add up over repeated
    // resizing.
    for (TutoZone& z : mZones)
        z.scaledRect = Scaled(z.unscaledRect, s);
    for (auto& [id, list] : mTooltips)
        for (TutoTooltip& t : list)
            t.placedRect = Scaled(t.unscaledRect, s);
    mLastScale = s;
}

// Adds a clickable, unshaded area, pulled in from the overlay's borders so that the 3 pixel
// outline around it still has room. In an overlay 800 wide, x 0 and width 800 give dx 4 and width
// 796, then 792, so the hole runs from 4 to 796. Empty or negative sizes, which clipping can
// produce, are dropped.
void TutoFocusComponent::AddHole(juce::Rectangle<int> rect)
{
    const int x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    if (w <= 0 || h <= 0)
        return;
    const int dx = x <= 4 ? 4 - x : 0;
    const int dy = y <= 4 ? 4 - y : 0;
    int nw = w - dx, nh = h - dy;
    if (x + nw >= getWidth() - 4)
        nw -= 4;
    if (y + nh >= getHeight() - 4)
        nh -= 4;
    // RectangleList keeps its entries free of overlaps, so holes that cover each other are stored
    // in pieces; the outline is later built from all of them together.
    mHoles.add(juce::Rectangle<int>(x + dx, y + dy, nw, nh));
}

// Moves and clips each screenRect to fit the component it refers to, then lets the zone's tooltips
// follow. addContentOffset is true for tutorial zones, whose rectangles do not yet include the
// content's position, and false for focused components, which were measured in overlay coordinates
// already.
void TutoFocusComponent::AdjustZonesToReference(std::vector<TutoZone>& entries, bool addContentOffset)
{
    const float s = GetScaleFactor();
    for (TutoZone& entry : entries) {
        if (entry.parentName.empty() || entry.reference == nullptr)
            continue;
        juce::Component* r = entry.reference;
        juce::Rectangle<int>& rect = entry.screenRect;
        int bottom = 0;
        if (auto* zoomable = dynamic_cast<ZoomableComponent*>(r)) {
            SmartComponent* content = zoomable->GetAttached();
            const int cy = content != nullptr ? content->getBoundsInParent().getY() : 0;
            if (addContentOffset)
                rect.setY(rect.getY() + cy);
            if (content != nullptr) {
                const juce::Point<int> p = content->getLocalPoint(getParentComponent(), rect.getPosition());
                // The rectangle starts above the visible part of the scrolled content. Its top is
                // moved to the reference's top and the hidden part comes off the height: with cy
                // -100, p.y 70 and height 80, 30 pixels are hidden and 50 remain.
                if (p.y + cy < 0) {
                    rect.setY(getLocalPoint(r->getParentComponent(), r->getPosition()).y);
                    rect.setHeight(rect.getHeight() + p.y - std::abs(cy));
                }
            }
            bottom = getLocalPoint(r->getParentComponent(), juce::Point<int>(r->getX(), r->getHeight())).y;
        } else {
            // Here the rectangle's earlier Y is discarded; offsetY is in unscaled units and has to
            // be scaled first.
            rect.setY(getLocalPoint(r, r->getPosition()).y +
                      static_cast<int>(std::lround(static_cast<float>(entry.offsetY) * s)));
            bottom = getLocalPoint(r, juce::Point<int>(r->getX(), r->getHeight())).y;
        }
        // The height may turn negative when the rectangle starts below this limit: Y 400 with
        // bottom 350 gives -50. AddHole then drops it, and no point lies inside it.
        if (bottom < rect.getBottom())
            rect.setHeight(bottom - rect.getY());
        const auto tips = mTooltips.find(entry.id);
        if (tips == mTooltips.end())
            continue;
        for (TutoTooltip& t : tips->second) {
            // Marks the tooltip as placed here. Recompute shifts only tooltips with an empty
            // parentName, so without this the scroll would be applied to it a second time.
            t.parentName = entry.parentName;
            if (!t.noCoordinates) {
                // The distance from the tooltip's top up to the zone's, positive when the tooltip
                // starts higher. Such a tooltip follows the zone's top edge, any other the bottom
                // edge, so clipping the top does not drag it along. At scale 1, zone Y 100 and
                // tooltip Y 160 give d -60; with a bottom of 200 and a scaled height of 50 it
                // lands at 200 - 50 + 60 = 210.
                const int d = static_cast<int>(
                    std::lround(s * static_cast<float>(entry.unscaledRect.getY() - t.unscaledRect.getY())));
                t.placedRect.setY(d >= 0 ? rect.getY() - d : rect.getBottom() - entry.scaledRect.getHeight() - d);
            } else {
                // Negative: -20 for a badge of 40. The tooltip goes half a badge above the zone,
                // or half a badge below it when that would leave the overlay's top. LayoutTooltip
                // follows the same rule.
                const int half = static_cast<int>(std::trunc(-0.5f * mBadgeSize));
                int y = rect.getY() + half - t.placedRect.getHeight();
                if (y < 0)
                    y = rect.getBottom() - half;
                t.placedRect.setY(y);
            }
        }
    }
}

// Rebuilds all derived geometry from the component tree and must run on the message thread. While
// the overlay is hidden it returns with the request flag untouched.
void TutoFocusComponent::Recompute()
{
    if (!isVisible())
        return;
    const float s = GetScaleFactor();
    // Lowered before the work starts, so a request that arrives meanwhile is kept for the next
    // frame.
    mNeedsRecompute = false;
    mBadgeSize = 40.0f * s;
    mTooltipFontSize = 0.85f * mBadgeSize;
    mHoles.clear();

    std::vector<TutoZone> entries;
    for (SmartComponent* f : mFocusedComponents) {
        if (!f->isVisible())
            continue;
        juce::Component* reference = nullptr;
        const std::string name = f->getName().toStdString();
        // Remembers by component name which focused components lie inside the viewport, sparing
        // the walk up the parents. Components outside it are not cached and get no reference, so
        // their bounds are used unclipped.
        if (const auto it = mReferenceCache.find(name); it != mReferenceCache.end()) {
            reference = it->second;
        } else if (mViewport != nullptr) {
            for (juce::Component* p = f->getParentComponent(); p != nullptr; p = p->getParentComponent())
                if (p == mViewport) {
                    reference = mViewport;
                    mReferenceCache[name] = mViewport;
                    break;
                }
        }
        TutoZone entry;
        entry.screenRect = getLocalArea(f, f->getLocalBounds());
        entry.scaledRect = entry.screenRect;
        entry.unscaledRect = entry.screenRect;
        entry.parentName = reference != nullptr ? reference->getName().toStdString() : std::string();
        entry.reference = reference;
        entries.push_back(std::move(entry));
    }
    AdjustZonesToReference(entries, false);
    for (const TutoZone& e : entries)
        AddHole(e.screenRect);

    mHoverFrozen = false;
    std::vector<juce::Rectangle<int>> popups;
    for (SmartComponent* w : mTopLevelComponents) {
        if (!w->isVisible())
            continue;
        popups.push_back(getLocalArea(w, w->getLocalBounds()));
        // An open popup keeps the current tooltip up: hitTest clears mHovering when the pointer
        // leaves the zone, and the Recompute it then calls sets it again here.
        mHovering = true;
        mHoverFrozen = true;
    }
    for (const auto& r : popups)
        AddHole(r);

    // Starting afresh from scaledRect keeps the moves and cuts made by AdjustZonesToReference from
    // piling up over several calls.
    for (TutoZone& z : mZones)
        z.screenRect = z.scaledRect;
    AdjustZonesToReference(mZones, true);
    int d = 0;
    if (mViewport != nullptr && mViewport->GetAttached() != nullptr)
        d = mViewport->GetViewport().getViewPositionY();
    // Takes back the scroll applied last time and applies the present one. A zone at 200 stands at
    // 170 after scrolling to 30; scrolling on to 50 gives 170 + 30 - 50 = 150.
    for (TutoZone& z : mZones)
        if (z.parentName.empty())
            z.scaledRect.setY(z.scaledRect.getY() + mLastScrollY - d);
    for (auto& [id, list] : mTooltips)
        for (TutoTooltip& t : list)
            if (t.parentName.empty())
                t.placedRect.setY(t.placedRect.getY() + mLastScrollY - d);
    // Zones without a parent carry their scroll in scaledRect, while the others were placed
    // through screenRect.
    for (const TutoZone& z : mZones)
        AddHole(z.parentName.empty() ? z.scaledRect : z.screenRect);

    std::vector<juce::Rectangle<int>> holes(mHoles.begin(), mHoles.end());
    mOutlineFallbacks = 0;
    const juce::Path outline = TutoOutline::OutlineOfRectangles(holes, &mOutlineFallbacks);
    mOutline.clear();
    OpenGLGraphicalUtility::PathToPolylines(outline.createPathWithRoundedCorners(5.0f), mOutline);

    // Added after the outline was built, so the tabs stay bright and clickable but are not framed.
    if (mSidePanelTabs != nullptr)
        mHoles.add(getLocalArea(mSidePanelTabs, mSidePanelTabs->getLocalBounds()));
    mShade.clear();
    if (getWidth() > 0 && getHeight() > 0) {
        mShade.add(getLocalBounds());
        for (const auto& hole : mHoles) {
            if (mShade.isEmpty())
                break;
            mShade.subtract(hole);
        }
    }
    // The tooltips are cut out of the shade but not added to mHoles: they are not darkened, yet
    // they open no way for clicks to the widgets beneath.
    if (mHovering)
        if (const auto it = mTooltips.find(mHoveredZoneId); it != mTooltips.end())
            for (const TutoTooltip& t : it->second)
                mShade.subtract(t.placedRect);
    // Must follow both shifting loops, which still need the previous value.
    mLastScrollY = d;
    repaint();
}

// ------------------------------------------------------------------ pointer

void TutoFocusComponent::LayoutTooltip(TutoTooltip& t, const TutoZone& zone)
{
    const juce::Font font = mFont.withPointHeight(mTooltipFontSize);
    if (t.noCoordinates) {
        const int h = static_cast<int>(GlyphHeight(t.text, font, static_cast<float>(zone.scaledRect.getWidth())));
        int y = zone.screenRect.getY() - static_cast<int>(std::trunc(0.5f * mBadgeSize)) - h;
        if (y < 0)
            y = zone.screenRect.getBottom() - static_cast<int>(std::trunc(-0.5f * mBadgeSize));
        t.placedRect = {zone.scaledRect.getX(), y, zone.scaledRect.getWidth(), h};
    } else {
        t.placedRect.setHeight(
            static_cast<int>(GlyphHeight(t.text, font, static_cast<float>(t.placedRect.getWidth()))));
    }
}

// Besides deciding who gets the pointer, this is where hovering is noticed: over a hole the mouse
// events go to the widget below, so the overlay would not receive them. Zones without tooltips do
// not count, and where zones overlap the last one wins.
bool TutoFocusComponent::hitTest(int x, int y)
{
    std::string candidate = mHoveredZoneId;
    bool hit = false;
    for (const TutoZone& z : mZones) {
        const auto tips = mTooltips.find(z.id);
        if (tips == mTooltips.end() || !z.screenRect.contains(x, y))
            continue;
        hit = true;
        // While a popup is open, the pointer on another zone counts as a hit but does not switch
        // the tooltip.
        if (mHoverFrozen && z.id != mHoveredZoneId)
            continue;
        candidate = z.id;
        for (TutoTooltip& t : tips->second)
            LayoutTooltip(t, z);
    }
    if (hit) {
        // JUCE calls hitTest very often, so the geometry is rebuilt only when the hovered zone
        // changes. The id has to be set first, since Recompute cuts that zone's tooltips out of
        // the shade.
        if (!(mHovering && candidate == mHoveredZoneId)) {
            mHovering = true;
            mHoveredZoneId = candidate;
            Recompute();
            repaint();
        }
    } else if (mHovering) {
        mHovering = false;
        Recompute();
        repaint();
    }
    // Returning false hands the point to the component below. The scroll bar is let through as
    // well, so the user can still scroll during a screen.
    if (mHoles.containsPoint(x, y))
        return false;
    if (mViewport != nullptr) {
        juce::ScrollBar& bar = mViewport->GetViewport().getVerticalScrollBar();
        if (bar.isVisible() && getLocalArea(&bar, bar.getLocalBounds()).contains(x, y))
            return false;
    }
    return true;
}

void TutoFocusComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::Component* target = nullptr;
    if (mViewport != nullptr && mViewport->GetAttached() != nullptr)
        target = mViewport->GetAttached();
    else
        target = getParentComponent();
    // Without this the shade would swallow the wheel. The event is converted because its position
    // is relative to the overlay.
    if (target != nullptr)
        target->mouseWheelMove(e.getEventRelativeTo(target), wheel);
}

// ------------------------------------------------------------------ base

void TutoFocusComponent::visibilityChanged()
{
    OpenGLRenderedSmartComponent::visibilityChanged();
    mLastScrollY = 0;
    if (mKeyboard != nullptr) {
        // The colour put back on hiding is the one read in UpdateAfterChildrenLoading, so it must
        // be read before the first swap.
        mKeyboard->GetCurrentDrawable().SetBackgroundColour(isVisible() ? mDimColour : mKeyboardColour);
        mKeyboard->repaint();
    }
    if (isVisible())
        RequestRecompute();
}

void TutoFocusComponent::UpdateAfterChildrenLoading()
{
    OpenGLRenderedSmartComponent::UpdateAfterChildrenLoading();
    // Both components are looked up by fixed name and are optional; a missing one leaves its
    // pointer null, which the other methods check for.
    const auto find = [this](const char* name) -> SmartComponent* {
        const auto it = mShared.mComponents.find(name);
        return it == mShared.mComponents.end() ? nullptr : it->second;
    };
    mSidePanelTabs = find("SidePanel Tabs Container");
    if (mSidePanelTabs != nullptr)
        mSidePanelTabs->AddListener(this);
    mKeyboard = find("Keyboard");
    if (mKeyboard != nullptr)
        mKeyboardColour = mKeyboard->GetCurrentDrawable().GetBackground().GetColour();
    try {
        mFont = AFont::GetInstance().GetFont(mFontName);
    } catch (const std::exception& e) {
        // A font that cannot be loaded is only logged, and drawing goes on with the
        // default-constructed mFont.
        CLog::Log("gui", kLogWarning, GetComponentName(), ": ", e.what());
    }
    SetFocusColour(mFocusColour);
}

void TutoFocusComponent::UpdateChildrenBounds()
{
    OpenGLRenderedSmartComponent::UpdateChildrenBounds();
    mLastScrollY = 0;
    RequestRecompute();
}

void TutoFocusComponent::PaintShadeAndOutline(juce::Graphics& g) const
{
    g.setColour(mDimColour);
    // The rectangles of the list do not overlap, so the translucent colour is laid on once
    // everywhere.
    for (const auto& r : mShade)
        g.fillRect(r);
    // Each outline is a band reaching 3 pixels outwards from the holes'
    // edges, so that it lies on the shade and leaves the highlighted widgets
    // uncovered; it is filled quad by quad, which overlapping quads at the
    // rounded corners cannot cancel.
    g.setColour(mFocusColour);
    for (const Polyline& line : mOutline) {
        const Polyline outer = OpenGLGraphicalUtility::PolylineBandOuterEdge(line);
        // The outer edge is paired with the line point by point, so it must not have more points
        // than the line. Writing i + 1 on the left avoids the wrap-around that size() - 1 would
        // give for an empty edge.
        for (std::size_t i = 0; i + 1 < outer.size(); ++i) {
            juce::Path quad;
            quad.startNewSubPath(line[i]);
            quad.lineTo(line[i + 1]);
            quad.lineTo(outer[i + 1]);
            quad.lineTo(outer[i]);
            quad.closeSubPath();
            g.fillPath(quad);
        }
    }
}

void TutoFocusComponent::PaintContent(juce::Graphics& g)
{
    // The shade and the outline are painted with the badges: the painted
    // layer is cached in the component's texture and drawn in the editor's
    // component order, over the widgets below it; it is painted again only
    // when the geometry changes.
    RecomputeIfDue();
    PaintShadeAndOutline(g);
    const int badge = static_cast<int>(std::trunc(mBadgeSize));
    for (const TutoZone& z : mZones) {
        // While a popup is open, only the hovered zone keeps its badge.
        if (z.id.empty() || (mHoverFrozen && z.id != mHoveredZoneId))
            continue;
        // A zone must be taller than its badge: with a badge of 40, a height of 40 shows none and
        // 41 does.
        if (!(z.screenRect.getHeight() > badge))
            continue;
        // Three pixels outwards, so the badge's corner covers the outline band.
        const float left = static_cast<float>(z.screenRect.getX() - 3);
        const float top = static_cast<float>(z.screenRect.getY() - 3);
        g.setColour(mFocusColour);
        g.fillRoundedRectangle(left, top, mBadgeSize, mBadgeSize, 4.0f);
        g.setColour(mTextColour);
        g.setFont(mFont.withPointHeight(mBadgeSize));
        g.drawFittedText(juce::String::fromUTF8(z.id.c_str()),
                         juce::Rectangle<int>(z.screenRect.getX() - 3, z.screenRect.getY() - 3, badge, badge),
                         juce::Justification(kCentred), 1, 0.0f);
    }
    if (!mHovering)
        return;
    const auto it = mTooltips.find(mHoveredZoneId);
    if (it == mTooltips.end())
        return;
    for (const TutoTooltip& t : it->second) {
        g.setColour(mFocusColour);
        g.fillRoundedRectangle(t.placedRect.toFloat(), 4.0f);
        g.setColour(mTextColour);
        g.setFont(mFont.withPointHeight(mTooltipFontSize));
        // At most five lines are drawn, however tall LayoutTooltip made the box.
        g.drawFittedText(juce::String::fromUTF8(t.text.c_str()), t.placedRect, juce::Justification(kCentred), 5, 0.0f);
    }
}

// Painting can happen on a rendering thread. In that case the current frame shows the old
// geometry, and the posted Recompute ends with a repaint that brings the new one.
void TutoFocusComponent::RecomputeIfDue()
{
    if (!mNeedsRecompute)
        return;
    // The geometry reads the component tree: on the message thread only.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread()) {
        Recompute();
        return;
    }
    // exchange returns the previous value, so only one callback is waiting however many frames
    // pass meanwhile.
    if (mRecomputePosted.exchange(true))
        return;
    // The overlay may be deleted before the callback runs; the SafePointer is then null.
    juce::Component::SafePointer<TutoFocusComponent> safe(this);
    juce::MessageManager::callAsync([safe] {
        if (safe == nullptr)
            return;
        // Cleared first, so that a request made from here on can be posted again. The flag is
        // tested once more because another call may already have recomputed.
        safe->mRecomputePosted = false;
        if (safe->mNeedsRecompute)
            safe->Recompute();
    });
}

void TutoFocusComponent::BeforeRender()
{
    RecomputeIfDue();
}

// ------------------------------------------------------------------ listened components

void TutoFocusComponent::onSmartComponentResized(SmartComponent* component)
{
    if (component == mSidePanelTabs)
        mLastScrollY = 0;
    RequestRecompute();
}

void TutoFocusComponent::onSmartComponentMoved(SmartComponent*)
{
    RequestRecompute();
}

void TutoFocusComponent::onSmartComponentLayoutChanged(SmartComponent*)
{
    RequestRecompute();
}

bool TutoFocusComponent::onSmartComponentVisibilityRequested(SmartComponent*, bool)
{
    // Only raises the flag, so the component's visibility is read at a later frame and not in the
    // middle of this call.
    RequestRecompute();
    return true;
}

// Drops the pointers to the dying component, so that neither Recompute nor the destructor reaches
// for it afterwards.
void TutoFocusComponent::onSmartComponentDeleted(SmartComponent* component)
{
    mFocusedComponents.erase(component);
    mTopLevelComponents.erase(component);
    if (component == mSidePanelTabs)
        mSidePanelTabs = nullptr;
    if (component == mKeyboard)
        mKeyboard = nullptr;
}

}  // namespace Korvane::JuceKorvaneLib
