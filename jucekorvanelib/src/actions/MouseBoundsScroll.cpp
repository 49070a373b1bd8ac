/*
 * Turns drags on one watched component into scroll steps of a time ruler, and separately gathers
 * last-point positions from several editors. A drag runs one scroll pass at once and starts a
 * timer that repeats it until mouse up, so scrolling goes on while the pointer rests near an edge.
 * A pass first replays the stored drag to account for the previous step, then computes and applies
 * the next one, which is why the step is kept between passes. Both actions listen to the
 * components they point at and clear those pointers when told of a deletion.
 */
#include "jucekorvanelib/actions/MouseBoundsScroll.h"

#include <algorithm>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kMouseBoundsScrollCreate = "Korvane::JuceKorvaneLib::MouseBoundsScroll::Create";
constexpr const char* kConstructor = "Korvane::JuceKorvaneLib::MouseBoundsScroll::MouseBoundsScroll";

}  // namespace

// ------------------------------------------------------------------ mouse bounds scroll

ISmartComponentListener* MouseBoundsScroll::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::string dragged = shared.GetRequiredAttribute("dragged-comp", node, nullptr, "");
    SmartComponent* draggedComp = Actions::FindComponent(shared, dragged);
    if (draggedComp == nullptr)
        throw CException("Dragged Comp " + dragged + " not found for MouseBoundsScroll " + title, kMouseBoundsScrollCreate, __LINE__);
    // Checked before the ruler is looked up, so a component of the wrong kind is reported by its
    // configured name.
    if (dynamic_cast<IMouseBoundsScrollComp*>(draggedComp) == nullptr)
        throw CException("Dragged Comp " + dragged + " is not a IMouseDragAutoComp ", kMouseBoundsScrollCreate, __LINE__);
    const std::string ruler = shared.GetRequiredAttribute("time-ruler", node, nullptr, "");
    SmartComponent* rulerComp = Actions::FindComponent(shared, ruler);
    if (rulerComp == nullptr)
        throw CException("TimeRuler " + ruler + " not found for MouseBoundsScroll " + title, kMouseBoundsScrollCreate, __LINE__);
    auto* timeRuler = dynamic_cast<TimeRuler*>(rulerComp);
    if (timeRuler == nullptr)
        throw CException("TimerRuler " + Actions::OwnValue(node, "time-ruler").value_or("") + " is not a TimeRuler ",
                         kMouseBoundsScrollCreate, __LINE__);
    return new MouseBoundsScroll(title, timeRuler, draggedComp);
}

MouseBoundsScroll::MouseBoundsScroll(const std::string& title, TimeRuler* timeRuler, SmartComponent* draggedComp)
    : ISmartComponentListener(title), mTimeRuler(timeRuler), mDraggedComp(draggedComp)
{
    // Create has made these checks already; they are repeated because the constructor is public
    // and the code below relies on both pointers.
    if (draggedComp == nullptr)
        throw CException("Dragged Comp  is NULL ", kConstructor, __LINE__);
    if (timeRuler == nullptr)
        throw CException("TimeRuler is NULL " + title, kConstructor, __LINE__);
    // The same object as mDraggedComp seen through another interface, so the two pointers must be
    // cleared together.
    mScrollComp = dynamic_cast<IMouseBoundsScrollComp*>(draggedComp);
    if (mScrollComp == nullptr)
        throw CException("Dragged Comp " + draggedComp->GetName() + " is not a IMouseDragAutoComp ", kConstructor,
                         __LINE__);
    SmartComponent::AddListener(draggedComp, this);
    // Told when the ruler goes away, so that no tick touches it afterwards.
    SmartComponent::AddListener(timeRuler, this);
}

MouseBoundsScroll::~MouseBoundsScroll()
{
    stopTimer();
    // A deleted component has been nulled by onSmartComponentDeleted, so the listener is removed
    // only from components that still exist and are still watched.
    if (mDraggedComp != nullptr && IsWatching(mDraggedComp))
        SmartComponent::RemoveListener(mDraggedComp, this);
    if (mTimeRuler != nullptr && IsWatching(mTimeRuler))
        SmartComponent::RemoveListener(mTimeRuler, this);
}

// The step that keeps the dragged point within the margin of the visible
// area: f is the drag position within the visible area, M half the point's
// drawn radius; the step never scrolls beyond either end of the ruler.
int MouseBoundsScroll::ComputeScrollStep() const
{
    if (mScrollComp == nullptr || mTimeRuler == nullptr)
        return 0;
    const int x = mTimeRuler->getX();
    const int w = mTimeRuler->getWidth();
    const int visible = mTimeRuler->mVisibleWidth;
    const DraggablePoint* point = mScrollComp->GetPoint(mScrollComp->mDragIndex);
    // The cast truncates: a radius of 7 gives a margin of 3. A missing point gives 0, so scrolling
    // then starts only beyond the visible edge.
    const int margin = point != nullptr ? static_cast<int>(point->mRadius / 2.0f) : 0;
    // x is negative once the ruler is scrolled. With mDragX = 102, x = -100 and a margin of 5, f
    // is 2 and wanted is 3: a positive step moves the ruler right and reveals earlier content, a
    // negative one moves it left.
    const int f = mScrollComp->mDragX + x;
    int wanted = 0;
    if (f < margin)
        wanted = margin - f;
    else if (f > visible - margin)
        wanted = (visible - margin) - f;
    const int scrolled = -x;
    // Limits the step at the right end. With x = -598, w = 1000, visible = 400 and wanted = -5,
    // the view would reach 1003, past the width, so the step becomes 598 + 400 - 1000 = -2 and the
    // ruler stops at -600.
    if (scrolled - wanted >= 0)
        return w < scrolled + visible - wanted ? scrolled + visible - w : wanted;
    // The wanted step would pull the ruler's left edge past 0, so only the remaining distance is
    // returned: with x = -2 and wanted = 5 the step is 2.
    return scrolled;
}

void MouseBoundsScroll::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent&)
{
    if (mScrollComp == nullptr || component != mDraggedComp)
        return;
    // Runs a pass without waiting for the next tick. The flag stops recursion, since the drag
    // replayed inside timerCallback can come back here as a new notification.
    if (!mInTimerCallback)
        timerCallback();
    // A running timer keeps its period; restarting it on each drag would postpone the tick for as
    // long as the mouse keeps moving.
    if (isTimerRunning())
        return;
    mScrollStep = ComputeScrollStep();
    startTimer(kTimerPeriodMs);
}

void MouseBoundsScroll::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == mDraggedComp)
        stopTimer();
}

void MouseBoundsScroll::onSmartComponentDeleted(SmartComponent* component)
{
    // Without either component there is nothing to scroll, so both cases stop the timer.
    // mScrollComp goes with mDraggedComp because it points into the same object.
    if (component == mDraggedComp) {
        mScrollComp = nullptr;
        mDraggedComp = nullptr;
        stopTimer();
    }
    if (component == mTimeRuler) {
        mTimeRuler = nullptr;
        stopTimer();
    }
}

void MouseBoundsScroll::timerCallback()
{
    if (mScrollComp == nullptr || mTimeRuler == nullptr)
        return;
    mInTimerCallback = true;
    // mScrollStep still holds the step by which the previous pass moved the ruler. It is consumed
    // here, before being recomputed below, so this block must stay first.
    if (mScrollStep != 0 && mScrollComp->mDragIndex != -1 && mScrollComp->mLastDragEvent) {
        if (DraggablePoint* point = mScrollComp->GetPoint(mScrollComp->mDragIndex)) {
            // The drag origin shifts against the ruler's movement, so replaying an event with an
            // unchanged mouse position still yields a new point position. That lets scrolling
            // continue under a motionless mouse.
            point->mDragOriginX -= mScrollStep;
            // A copy: replaying the drag makes the editor store a new event.
            const juce::MouseEvent event(*mScrollComp->mLastDragEvent);
            point->mouseDrag(event);
        }
    }
    // Tested again because the replay runs editor code, and a deletion notified during it clears
    // these pointers.
    if (mScrollComp != nullptr && mTimeRuler != nullptr) {
        mScrollStep = ComputeScrollStep();
        if (mScrollStep != 0) {
            const int x = mTimeRuler->getX();
            const int w = mTimeRuler->getWidth();
            // Keeps x between visible width minus w, where the right end shows, and 0, where the
            // left end shows. Width, y and height stay as they are.
            mTimeRuler->setBounds(std::max(mTimeRuler->mVisibleWidth - w, std::min(x + mScrollStep, 0)),
                                  mTimeRuler->getY(), w, mTimeRuler->getHeight());
            mTimeRuler->mAnchorX += mScrollStep;
        }
    }
    mInTimerCallback = false;
}

// ------------------------------------------------------------------ multi-envelope auto zoom

ISmartComponentListener* MultiEnvAutoZoom::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    // Held by a unique_ptr so that a throw on a bad child frees the half-built action; release
    // hands it to the caller at the end.
    auto action = std::make_unique<MultiEnvAutoZoom>(title);
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        const std::string childName = DeclarativeUI::NodeNameOf(child);
        const auto name = Actions::OwnValue(child, "name");
        if (childName != "comp" || !name)
            throw CException("[MultiEnvAutoZoom] Unknown node " + childName + ", or missing name attribute",
                             "jucekorvanelib/src/actions/MultiEnvAutoZoom", __LINE__);
        SmartComponent* component = Actions::FindComponent(shared, *name);
        if (component == nullptr)
            throw CException("The component " + *name + " has not been found.",
                             "jucekorvanelib/src/actions/MultiEnvAutoZoom", __LINE__);
        auto* owner = dynamic_cast<DraggablePoint::Owner*>(component);
        if (owner == nullptr)
            throw CException("[MultiEnvAutoZoom] Node " + childName + " is not a DraggablePoint::Owner",
                             "jucekorvanelib/src/actions/MultiEnvAutoZoom", __LINE__);
        action->AddOwner(component, owner);
    }
    return action.release();
}

MultiEnvAutoZoom::MultiEnvAutoZoom(const std::string& title) : ISmartComponentListener(title)
{
    RegisterSignal("SendLastPtPosition", &mSendLastPtPosition);
    RegisterSlot<void()>("LastPtPositionAsked", [this] { LastPtPositionAsked(); });
}

MultiEnvAutoZoom::~MultiEnvAutoZoom()
{
    for (const auto& [component, owner] : mOwners)
        if (component != nullptr && IsWatching(component))
            SmartComponent::RemoveListener(component, this);
}

void MultiEnvAutoZoom::AddOwner(SmartComponent* component, DraggablePoint::Owner* owner)
{
    // A component named twice gets two entries but one listener registration; the duplicate cannot
    // change the maximum.
    mOwners.emplace_back(component, owner);
    if (!IsWatching(component))
        SmartComponent::AddListener(component, this);
}

void MultiEnvAutoZoom::onSmartComponentDeleted(SmartComponent* component)
{
    // Entries are blanked rather than erased, so GetOwnerCount still counts them. The loop runs to
    // the end to clear duplicates too.
    for (auto& entry : mOwners)
        if (entry.first == component)
            entry = {nullptr, nullptr};
}

void MultiEnvAutoZoom::LastPtPositionAsked()
{
    // Starting at 0 means the result is never negative: positions of 120 and 300 send 300, while
    // no remaining owner sends 0.
    float largest = 0.0f;
    for (const auto& [component, owner] : mOwners)
        if (component != nullptr && owner != nullptr)
            largest = std::max(largest, owner->GetLastPointPosition());
    mSendLastPtPosition(static_cast<double>(largest));
}

}  // namespace Korvane::JuceKorvaneLib
