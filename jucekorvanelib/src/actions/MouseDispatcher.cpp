/*
 * Passes mouse presses, drags and releases received by one mask component on to a configured list
 * of targets, chosen by mouse button. The dispatcher listens to the mask for the events and to the
 * targets for their deletion. Each handler therefore drops notifications that don't come from the
 * mask, then calls the matching targets directly through Dispatch.
 */
#include "jucekorvanelib/actions/MouseDispatcher.h"

#include <algorithm>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kMouseDispatcherSource = "jucekorvanelib/src/actions/MouseDispatcher";
}  // namespace

ISmartComponentListener* MouseDispatcher::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::string maskName = shared.GetRequiredAttribute("mask-name", node, nullptr, "");
    SmartComponent* mask = Actions::FindComponent(shared, maskName);
    if (mask == nullptr)
        throw CException("Maskcomponent " + maskName + " not found for MouseDispatcher " + title, kMouseDispatcherSource, __LINE__);
    // Owned here while the targets are read, because GetDispatcherTargets throws on an unknown
    // node or a target that is not found.
    auto dispatcher = std::make_unique<MouseDispatcher>(title, mask);
    dispatcher->GetDispatcherTargets(node, shared);
    return dispatcher.release();
}

MouseDispatcher::MouseDispatcher(const std::string& title, SmartComponent* mask)
    : ISmartComponentListener(title), mMask(mask)
{
    if (mMask != nullptr)
        mMask->AddListener(this);
}

void MouseDispatcher::GetDispatcherTargets(const XmlNode* node, SShared& shared)
{
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        const std::string name = DeclarativeUI::NodeNameOf(child);
        if (name != "smartcomponent")
            throw CException("[MOUSE DISPATCHER] Unknown node " + name, kMouseDispatcherSource, __LINE__);
        const std::string title = shared.GetRequiredAttribute("title", child, nullptr, "");
        SmartComponent* component = Actions::FindComponent(shared, title);
        if (component == nullptr)
            throw CException("The MouseDispatcher target component " + title + " has not been found.", kMouseDispatcherSource,
                             __LINE__);
        auto type = Actions::OwnValue(child, "event_type");
        if (!type)
            ThrowRequiredNotDefined("event_type", "");
        // Only the exact text "right_click" selects the right button (0); every other value means
        // the left button (1).
        mTargets.push_back({component, *type == "right_click" ? 0 : 1});
        // Followed so that a destroyed target is never called again.
        component->AddListener(this);
    }
}

template <class F>
void MouseDispatcher::Dispatch(const juce::MouseEvent& event, F&& call)
{
    // The two tests are independent: with both buttons down, right-button targets are called
    // first, then left-button ones. Targets of one button are called in the order they were
    // declared.
    if (event.mods.isRightButtonDown())
        for (const Target& t : mTargets)
            if (t.button == 0)
                call(t.component);
    if (event.mods.isLeftButtonDown())
        for (const Target& t : mTargets)
            if (t.button == 1)
                call(t.component);
}

void MouseDispatcher::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // Targets report their clicks here too, including those caused by the forwarded mouseDown, and
    // must not be dispatched again. The null test covers a dispatcher whose mask is gone.
    if (component != mMask || mMask == nullptr)
        return;
    Dispatch(event, [&](SmartComponent* target) { target->mouseDown(event); });
}

void MouseDispatcher::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component != mMask || mMask == nullptr)
        return;
    // JUCE keeps the released button in the modifiers of a mouse-up event, so Dispatch can pick
    // targets by button here as well.
    Dispatch(event, [&](SmartComponent* target) { target->mouseUp(event); });
}

void MouseDispatcher::onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event)
{
    if (component != mMask || mMask == nullptr)
        return;
    Dispatch(event, [&](SmartComponent* target) {
        // The target comes forward for the drag, then the mask is raised above it again so that it
        // stays on top. The event is forwarded unchanged, its position not converted to the
        // target's coordinates.
        target->toFront(true);
        target->mouseDrag(event);
        if (mMask != nullptr)
            mMask->toFront(true);
    });
}

void MouseDispatcher::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mMask) {
        // With no mask there is no event source left, so the dispatcher stays alive but idle.
        mMask = nullptr;
        mTargets.clear();
        return;
    }
    // Removes each entry of the component, as it may be listed for both buttons.
    mTargets.erase(std::remove_if(mTargets.begin(), mTargets.end(),
                                  [component](const Target& t) { return t.component == component; }),
                   mTargets.end());
}

}  // namespace Korvane::JuceKorvaneLib
