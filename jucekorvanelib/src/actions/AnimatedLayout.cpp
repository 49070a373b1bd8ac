/*
 * Stacks layout items along one axis and turns changes of position into timed glides. StackItems
 * works out the places and hands each one to SetItemBounds or, for an animated pass, to
 * AnimateItem; a glide becomes an ItemAnimation in mAnimations and restarts the timer.
 * timerCallback moves the records on through Advance until all are finished, then clears the list
 * and applies the items' visibility. Duration and step count are shared by the whole layout, while
 * each record keeps its own start, target and elapsed time.
 */
#include "jucekorvanelib/actions/AnimatedLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The position reached along one axis, never past the target.
int32_t StepTowards(int32_t from, int32_t to, double fraction)
{
    // The cast drops the fraction of a pixel: from 0 to 101 at 0.5 gives 50. A late tick can push
    // the fraction past 1, so the clamp follows the direction of travel: from 100 to 0 at 1.2
    // gives -20, which max brings back to 0.
    const auto value = static_cast<int32_t>(std::trunc(from + (to - from) * fraction));
    if (to >= from)
        return std::min(value, to);
    return std::max(value, to);
}

void MarkFinished(AnimatedLayout::ItemAnimation& movement)
{
    // The reset record has tickCount -1 and equal start and target, so it can stay in the list
    // while other movements run: Advance finishes it again without touching a component.
    movement = AnimatedLayout::ItemAnimation{};
}

}  // namespace

// ------------------------------------------------------------------ AnimatedLayout

ISmartComponentListener* AnimatedLayout::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    // The unique_ptr frees the layout if ReadItemTimings throws on an unknown child; on success
    // release hands ownership to the caller.
    auto layout = std::make_unique<AnimatedLayout>(title, GetLayoutAttribute(node, shared));
    layout->ReadItemTimings(node, "[LAYOUT]", "Korvane::JuceKorvaneLib::AnimatedLayout::Create");
    return layout.release();
}

AnimatedLayout::AnimatedLayout(const std::string& title, LayoutAttribute attributes)
    : Layout(title, std::move(attributes))
{
}

// The values land in two members shared by all items, so the last child that names an existing
// item wins: with 200 ms on one item and 800 ms on a later one, both glide for 800 ms.
void AnimatedLayout::ReadItemTimings(const XmlNode* node, const char* prefix, const char* location)
{
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        const std::string name = DeclarativeUI::NodeNameOf(child);
        if (name != "smartcomponent")
            throw CException(std::string(prefix) + " Unknown node " + name, location, __LINE__);
        auto title = Actions::OwnValue(child, "title");
        auto timeMs = Actions::OwnValue(child, "time-ms");
        auto nbStep = Actions::OwnValue(child, "nb-step");
        // A child lacking one of the three attributes is skipped without an error, and the current
        // values stay, 500 ms and 10 steps unless an earlier child set them.
        if (!title || !timeMs || !nbStep)
            continue;
        for (const LayoutItem& item : mItems)
            if (item.component->GetComponentName() == *title) {
                mTimeMs = Actions::PlainInt(*timeMs);
                mNbStep = Actions::PlainInt(*nbStep);
            }
    }
}

bool AnimatedLayout::onSmartComponentVisibilityRequested(SmartComponent* component, bool visible)
{
    // Noted before the early returns, so the request is remembered even when the layout does not
    // listen or when the hiding is put off.
    mRequested.Note(component, visible);
    if (!mListenComps)
        return true;
    // Outside a tabbed group the items are restacked at once and the change goes through.
    // ResizeLayout is virtual: ComponentAnimator gives it an empty body, so there a visibility
    // request moves nothing.
    if (mTabbedGroup == nullptr) {
        ResizeLayout(component);
        return true;
    }
    // Kept on screen until the running movements end and the requested
    // visibilities are applied.
    return !(visible == false && component->isVisible());
}

void AnimatedLayout::ResizeLayout(SmartComponent*)
{
    StackItems(false, "ResizeLayout");
}

void AnimatedLayout::StackItems(bool animate, const char* method)
{
    SmartComponent* lc = mLayoutComponent;
    if (lc == nullptr)
        return;
    // Null for a plain pass, and also when this layout is not a ComponentAnimator; every placement
    // then goes to the virtual SetItemBounds.
    auto* animator = animate ? dynamic_cast<ComponentAnimator*>(this) : nullptr;
    const auto place = [&](SmartComponent* c, int x, int y, int w, int h) {
        if (animator != nullptr)
            animator->AnimateItem(c, x, y, w, h);
        else
            SetItemBounds(c, x, y, w, h);
    };
    if (mHorizontal) {
        const int width = GetLayoutWidth();
        lc->ADrawable::SetBounds({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(lc->getHeight())});
        int sum = 0;
        // In this first pass only a visible "toolbarfile" moves the offset. With a visible
        // toolbarfile 40 wide followed by two visible items 100 wide, PlaceChild gets 0, 40 and
        // 40, while the second pass places them at 0, 40 and 140.
        for (const LayoutItem& item : mItems) {
            SmartComponent* c = item.component;
            lc->PlaceChild(c, sum, c->getY(), c->getWidth(), c->getHeight());
            if (IsItemVisible(item) && c->GetComponentName() == "toolbarfile")
                sum += c->getWidth();
        }
        // Sized before the second pass, so that a growing component already has its new size when
        // its items are placed; a shrink may be put off by SetLayoutComponentSize.
        SetLayoutComponentSize(width, lc->getHeight());
        int x = 0;
        for (const LayoutItem& item : mItems) {
            SmartComponent* c = item.component;
            place(c, x, c->getY(), c->getWidth(), c->getHeight());
            // A hidden item is still given a place but takes no room: the next item gets the same
            // x.
            if (IsItemVisible(item)) {
                x += c->getWidth();
                CLog::LogWithLocation(__FILE__, __LINE__, method, "gui", kLogError, "update width of layout ", x,
                                      " by adding component ", c->GetComponentName());
            }
        }
    } else {
        // The vertical case mirrors the horizontal one: y accumulates the heights, and each item
        // keeps its x.
        const int height = GetLayoutHeight();
        lc->ADrawable::SetBounds({0.0f, 0.0f, static_cast<float>(lc->getWidth()), static_cast<float>(height)});
        int sum = 0;
        for (const LayoutItem& item : mItems) {
            SmartComponent* c = item.component;
            lc->PlaceChild(c, c->getX(), sum, c->getWidth(), c->getHeight());
            if (IsItemVisible(item) && c->GetComponentName() == "toolbarfile")
                sum += c->getHeight();
        }
        SetLayoutComponentSize(lc->getWidth(), height);
        int y = 0;
        for (const LayoutItem& item : mItems) {
            SmartComponent* c = item.component;
            place(c, c->getX(), y, c->getWidth(), c->getHeight());
            if (IsItemVisible(item)) {
                y += c->getHeight();
                CLog::LogWithLocation(__FILE__, __LINE__, method, "gui", kLogError, "update height of layout ", y,
                                      " by adding component ", c->GetComponentName());
            }
        }
    }
}

void AnimatedLayout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    if (component->getBounds() == juce::Rectangle<int>(x, y, width, height))
        return;
    const int index = IndexOfName(component);
    // The item at index 0, an index below it, a hidden component and the initial layout are placed
    // directly; anything else glides.
    if (index <= 0 || !component->isVisible() || mInitialising) {
        component->setBounds(x, y, std::max(width, 0), std::max(height, 0));
        return;
    }
    // The new size applies at once and only the position glides, because Advance keeps whatever
    // size the component has on each tick.
    component->setBounds(component->getX(), component->getY(), std::max(width, 0), std::max(height, 0));
    ItemAnimation movement;
    movement.fromX = component->getX();
    movement.fromY = component->getY();
    movement.toX = x;
    movement.toY = y;
    movement.tickCount = 0;
    movement.itemIndex = index;
    StartMovement(movement);
}

void AnimatedLayout::StartMovement(const ItemAnimation& movement)
{
    // Restarting the timer makes the interval follow the current duration and step count. The
    // records already in the list keep their elapsed time, so their glides are not reset.
    stopTimer();
    mAnimations.push_back(movement);
    startTimer(TickIntervalMs());
}

// With 500 ms and 10 steps the timer fires every 50 ms. A duration below the step count would
// divide to 0, so at least 1 ms is used; a step count of 0 or less also gives 1 ms.
int AnimatedLayout::TickIntervalMs() const
{
    // Positions follow elapsed time; the step count only sets how often the
    // positions are refreshed.
    return mNbStep > 0 ? std::max(1, mTimeMs / mNbStep) : 1;
}

void AnimatedLayout::SetLayoutComponentSize(int width, int height)
{
    if (mLayoutComponent == nullptr)
        return;
    // If either side shrinks, the pair waits until a movement ends, so that items still gliding
    // are not cut off by a smaller parent. From 300 by 200 to 250 by 400, even the growing height
    // waits. During initialisation the size is applied directly.
    if (!mInitialising && (width < mLayoutComponent->getWidth() || height < mLayoutComponent->getHeight())) {
        mPendingWidth = width;
        mPendingHeight = height;
        return;
    }
    mLayoutComponent->setBounds(mLayoutComponent->getX(), mLayoutComponent->getY(), std::max(width, 0),
                                std::max(height, 0));
}

void AnimatedLayout::Advance(ItemAnimation& movement, int64_t now)
{
    // Also the way out for records already finished, whose start and target are all -1; it comes
    // before the index check and moves nothing.
    if (movement.fromX == movement.toX && movement.fromY == movement.toY) {
        MarkFinished(movement);
        return;
    }
    // A movement whose item was dropped is ignored.
    if (movement.itemIndex < 0 || static_cast<std::size_t>(movement.itemIndex) >= mItems.size()) {
        MarkFinished(movement);
        return;
    }
    // Nanoseconds become milliseconds here. With a duration of 500 ms, a glide from 0 to 200 that
    // has run 250 ms has a fraction of 0.5 and stands at 100. A duration of 0 or less gives the
    // fraction 1, straight to the target.
    movement.elapsedMs += static_cast<double>((now - movement.lastTickNs) / 1000000);
    movement.lastTickNs = now;
    const double f = mTimeMs > 0 ? movement.elapsedMs / mTimeMs : 1.0;
    const int32_t x = StepTowards(movement.fromX, movement.toX, f);
    const int32_t y = StepTowards(movement.fromY, movement.toY, f);
    SmartComponent* c = mItems[static_cast<std::size_t>(movement.itemIndex)].component;
    c->setBounds(x, y, c->getWidth(), c->getHeight());
    c->repaint();
    // At exactly the full duration the item is on its target but the record still counts as
    // running; the next tick that adds time finishes it.
    if (movement.elapsedMs <= mTimeMs) {
        ++movement.tickCount;
        return;
    }
    // -1 in both members means that no shrink is waiting. They are reset after use so that a later
    // movement does not apply an old size again.
    if (mPendingWidth != -1 && mPendingHeight != -1 && mLayoutComponent != nullptr) {
        mLayoutComponent->setBounds(mLayoutComponent->getX(), mLayoutComponent->getY(), mPendingWidth,
                                    mPendingHeight);
        mPendingWidth = -1;
        mPendingHeight = -1;
    }
    MarkFinished(movement);
}

void AnimatedLayout::timerCallback()
{
    if (mAnimations.empty())
        return;
    const int64_t now = DeclarativeUI::ActionClock::NowNs();
    bool running = false;
    for (ItemAnimation& movement : mAnimations) {
        // The clock of a movement starts at its first tick and not when it was queued, so that
        // tick adds 0 ms and leaves the item at its start.
        if (movement.lastTickNs == 0)
            movement.lastTickNs = now;
        Advance(movement, now);
        // Advance sets tickCount to -1 when it finishes a record, so a single unfinished one keeps
        // the whole list and the timer alive.
        running = running || movement.tickCount != -1;
    }
    if (running)
        return;
    mAnimations.clear();
    stopTimer();
    // Here a hiding put off in a tabbed group takes effect, after the glides. The qualified call
    // goes straight to the JUCE method, past any override in SmartComponent.
    for (const LayoutItem& item : mItems)
        item.component->juce::Component::setVisible(IsItemVisible(item));
}

// ------------------------------------------------------------------ ComponentAnimator

ISmartComponentListener* ComponentAnimator::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    auto animator = std::make_unique<ComponentAnimator>(title, GetLayoutAttribute(node, shared));
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        const std::string name = DeclarativeUI::NodeNameOf(child);
        if (name != "smartcomponent")
            throw CException("[ComponentAnimator] Unknown node " + name,
                             "Korvane::JuceKorvaneLib::ComponentAnimator::Create", __LINE__);
        // Positions are fractions of the layout component's size, and an absent one counts as 0.
        // They are dropped if the title, the duration or the step count is missing.
        ItemPositions positions;
        positions.initialX = static_cast<float>(Actions::OwnNumber(child, "initial-pos-x", shared).value_or(0.0));
        positions.finalX = static_cast<float>(Actions::OwnNumber(child, "final-pos-x", shared).value_or(0.0));
        positions.initialY = static_cast<float>(Actions::OwnNumber(child, "initial-pos-y", shared).value_or(0.0));
        positions.finalY = static_cast<float>(Actions::OwnNumber(child, "final-pos-y", shared).value_or(0.0));
        auto itemTitle = Actions::OwnValue(child, "title");
        auto timeMs = Actions::OwnValue(child, "time-ms");
        auto nbStep = Actions::OwnValue(child, "nb-step");
        if (itemTitle && timeMs && nbStep)
            animator->SetItemAnimation(*itemTitle, Actions::PlainInt(*timeMs), Actions::PlainInt(*nbStep),
                                       positions);
    }
    return animator.release();
}

ComponentAnimator::ComponentAnimator(const std::string& title, LayoutAttribute attributes)
    : AnimatedLayout(title, std::move(attributes))
{
    for (const LayoutItem& item : mItems)
        item.component->SetScaleMode(1);
    RegisterSlot<void()>("animate", [this] { AnimateLayout(); });
}

void ComponentAnimator::SetItemAnimation(const std::string& title, int32_t timeMs, int32_t nbStep,
                                         const ItemPositions& positions)
{
    // Positions are kept per title, but the duration and step count overwrite those of the whole
    // layout. A title that matches no item changes nothing.
    for (const LayoutItem& item : mItems) {
        if (item.component->GetComponentName() != title)
            continue;
        mTimeMs = timeMs;
        mNbStep = nbStep;
        mPositions[title] = positions;
    }
}

void ComponentAnimator::AnimateLayout()
{
    StackItems(true, "AnimateLayout");
}

void ComponentAnimator::AnimateItem(SmartComponent* component, int x, int y, int width, int height)
{
    const int index = IndexOfName(component);
    component->setBounds(component->getX(), component->getY(), std::max(width, 0), std::max(height, 0));
    for (ItemAnimation& movement : mAnimations) {
        if (movement.itemIndex != index || movement.tickCount == -1)
            continue;
        std::swap(movement.fromX, movement.toX);
        std::swap(movement.fromY, movement.toY);
        // Reversing a running glide keeps the item where it is. At 200 of 500 ms from 0 to 100 it
        // stands at 40; after the swap it goes from 100 to 0 with 300 ms elapsed, which is again
        // 40.
        movement.elapsedMs = mTimeMs - movement.elapsedMs;
        stopTimer();
        startTimer(TickIntervalMs());
        return;
    }
    ItemAnimation movement;
    movement.tickCount = 0;
    movement.itemIndex = index;
    const auto it = mPositions.find(component->GetComponentName());
    // Without recorded positions the item glides from where it is to the place computed by
    // StackItems; otherwise that place is ignored.
    if (it == mPositions.end() || mLayoutComponent == nullptr) {
        movement.fromX = component->getX();
        movement.fromY = component->getY();
        movement.toX = x;
        movement.toY = y;
    } else {
        const float W = static_cast<float>(mLayoutComponent->getWidth());
        const float H = static_cast<float>(mLayoutComponent->getHeight());
        const float ix = W * it->second.initialX;
        const float iy = H * it->second.initialY;
        const float fx = W * it->second.finalX;
        const float fy = H * it->second.finalY;
        const float cx = static_cast<float>(component->getX());
        const float cy = static_cast<float>(component->getY());
        // Both axes must lie within 10 pixels of the initial position; anywhere else counts as the
        // final one. In a width of 400 with fractions 0 and 0.5, an item at x 6 goes from 0 to
        // 200, and one at x 150 goes from 200 to 0, if y matches too.
        const bool atInitial = cx >= ix - 10.0f && cx <= ix + 10.0f && cy >= iy - 10.0f && cy <= iy + 10.0f;
        movement.fromX = static_cast<int32_t>(atInitial ? ix : fx);
        movement.fromY = static_cast<int32_t>(atInitial ? iy : fy);
        movement.toX = static_cast<int32_t>(atInitial ? fx : ix);
        movement.toY = static_cast<int32_t>(atInitial ? fy : iy);
    }
    // An item already at its target needs no record, so the timer is not started for it.
    if (movement.toX == component->getX() && movement.toY == component->getY())
        return;
    StartMovement(movement);
}

}  // namespace Korvane::JuceKorvaneLib
