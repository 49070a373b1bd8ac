/*
 * Reports entry and exit for a whole group of components as single events, for the mouse and for
 * dragged items. Mouse events from anywhere in the group only record a wanted state; an
 * asynchronous update compares it with the reported one and calls the group handlers, which fire
 * the signals. The drag group has no such delay and filters repeats with its own flag. Signals
 * exist only once registered by name, hence the null tests before each use.
 */
#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"

namespace Korvane::JuceKorvaneLib {

// ------------------------------------------------------------ MouseEnterGroup

MouseEnterGroup::MouseEnterGroup(juce::Component& component) : mComponent(component)
{
    // The second argument extends listening to all nested children.
    mComponent.addMouseListener(&mListener, true);
}

MouseEnterGroup::~MouseEnterGroup()
{
    mComponent.removeMouseListener(&mListener);
    // An update still queued would otherwise call into a destroyed group.
    mListener.cancelPendingUpdate();
}

void MouseEnterGroup::Want(bool inside, const juce::MouseEvent& e)
{
    mWanted = inside;
    // The event may come from a child, so its position is converted to the group's component. A
    // copy is kept because the update runs after the mouse callback has ended.
    mEvent = std::make_unique<juce::MouseEvent>(e.getEventRelativeTo(&mComponent));
    mListener.triggerAsyncUpdate();
}

void MouseEnterGroup::Update()
{
    // Crossing from one child to another gives an exit and then an enter; if both arrive before
    // the update, mWanted is back at true and nothing is reported.
    if (mWanted == mInside || mEvent == nullptr)
        return;
    // Set before the handlers run, so IsInside() already gives the new state there.
    mInside = mWanted;
    if (mInside)
        OnGroupEnter(*mEvent);
    else
        OnGroupExit(*mEvent);
}

}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

template <class Sig>
bool MakeGroupSignal(SmartComponent& c, const std::string& name, std::unique_ptr<boost::signals2::signal<Sig>>& signal)
{
    // The member owns the signal and the registration gets a plain pointer. Registering the same
    // name again replaces the earlier signal object.
    signal = std::make_unique<boost::signals2::signal<Sig>>();
    c.RegisterSignal<Sig>(name, signal.get());
    return true;
}

}  // namespace

// ------------------------------------------------------------ SmartComponentMouseGroup

SmartComponentMouseGroup::SmartComponentMouseGroup(const std::string& name)
    : SmartComponent(name), MouseEnterGroup(static_cast<juce::Component&>(*this))
{
}

// Bases are destroyed in reverse order, so MouseEnterGroup removes its listener while the
// SmartComponent it listens to still exists.
SmartComponentMouseGroup::~SmartComponentMouseGroup() = default;

bool SmartComponentMouseGroup::RegisterSignalImpl(const std::string& name)
{
    if (name == "MouseEnterVoid")
        return MakeGroupSignal(*this, name, mEnter);
    if (name == "MouseExitVoid")
        return MakeGroupSignal(*this, name, mExit);
    if (name == "MouseIsOverGroup")
        return MakeGroupSignal(*this, name, mOver);
    return SmartComponent::RegisterSignalImpl(name);
}

bool SmartComponentMouseGroup::RegisterSlotImpl(const std::string& name)
{
    if (name == "DisableMouseEvents")
    {
        // The value is inverted: 0 enables the signals, any other value disables them.
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int v) { mEventsEnabled = v == 0; }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void SmartComponentMouseGroup::InitAfterAllGUILoaded()
{
    // Gives receivers a defined "not over" value before the first mouse event.
    if (mOver)
        (*mOver)(0);
}

void SmartComponentMouseGroup::OnGroupEnter(const juce::MouseEvent&)
{
    // Only the signals are held back; the inside state has already changed in Update().
    if (!mEventsEnabled)
        return;
    if (mEnter)
        (*mEnter)();
    if (mOver)
        (*mOver)(1);
}

void SmartComponentMouseGroup::OnGroupExit(const juce::MouseEvent&)
{
    if (!mEventsEnabled)
        return;
    if (mExit)
        (*mExit)();
    if (mOver)
        (*mOver)(0);
}

// ------------------------------------------------------------ DropComponentMouseGroup

DropComponentMouseGroup::~DropComponentMouseGroup() = default;

bool DropComponentMouseGroup::RegisterSignalImpl(const std::string& name)
{
    if (name == "ItemDragEnterVoid")
        return MakeGroupSignal(*this, name, mEnter);
    if (name == "ItemDragExitVoid")
        return MakeGroupSignal(*this, name, mExit);
    if (name == "ItemDragIsOverGroup")
        return MakeGroupSignal(*this, name, mOver);
    return SmartComponent::RegisterSignalImpl(name);
}

void DropComponentMouseGroup::InitAfterAllGUILoaded()
{
    if (mOver)
        (*mOver)(0);
}

void DropComponentMouseGroup::itemDragEnter(const SourceDetails&)
{
    // A further enter during the same visit is dropped, so the signals fire once.
    if (mItemOver)
        return;
    mItemOver = true;
    if (mEnter)
        (*mEnter)();
    if (mOver)
        (*mOver)(1);
}

void DropComponentMouseGroup::itemDragExit(const SourceDetails& details)
{
    // Exits towards another drop target inside the group carry the drag
    // position; the drag leaving every target or ending carries (0, 0).
    if (!mItemOver || details.localPosition != juce::Point<int>())
        return;
    // An exit at (12, 5) has already returned above, leaving the flag set; one at (0, 0) gets here
    // and ends the visit.
    mItemOver = false;
    if (mExit)
        (*mExit)();
    if (mOver)
        (*mOver)(0);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
