#include "actions/ClickAndDragSelector.h"

#include <algorithm>
#include <cmath>

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/PresetLoaderWidgets.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSource = "jucekorvanelib/src/actions/ClickAndDragSelector";

}  // namespace

ISmartComponentListener* ClickAndDragSelector::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const auto raw = Actions::OwnValue(node, "parent-name");
    if (!raw)
        throw CException("Attribute (parent-name) required not defined", kSource, __LINE__);
    SmartComponent* parent = Actions::FindComponent(shared, shared.ResolveText(*raw, shared.mStringConstants));
    if (parent == nullptr)
        throw CException("Parentcomponent " + *raw + " not found for ClickAndDragSelector " + title,
                         "Korvane::JuceKorvaneLib::ClickAndDragSelector::Create", __LINE__);
    auto selector = std::make_unique<ClickAndDragSelector>(title, parent);
    DeclarativeUI::ParseMacroNode(
        node, shared, "children", [&](const XmlNode* child) { selector->AddChild(child, shared); }, 0);
    return selector.release();
}

ClickAndDragSelector::ClickAndDragSelector(const std::string& title, SmartComponent* parent)
    : ISmartComponentListener(title), mParent(parent)
{
}

void ClickAndDragSelector::AddChild(const XmlNode* node, SShared& shared)
{
    const auto name = Actions::OwnText(node, "component", shared);
    if (!name)
        throw CException("Attribute (component) required not defined", kSource, __LINE__);
    SmartComponent* widget = mParent != nullptr ? mParent->GetChild(*name, true) : nullptr;
    if (widget == nullptr)
        throw CException("Child component " + *name + " not found for ClickAndDragSelector " + GetListenerName(),
                         kSource, __LINE__);
    // The real pointer must move over the other children.
    if (auto* slider = dynamic_cast<ISlider*>(widget))
        slider->mUnboundedDrag = false;
    mChildren.push_back(widget);
    widget->AddListener(this);
}

void ClickAndDragSelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (auto* button = dynamic_cast<ButtonBase*>(component)) {
        mDragValue = button->GetToggleState() ? 1.0f : 0.0f;
        CLog::Log("gui", kLogDebug, "ClickAndDragSelector.cpp:", __LINE__, " [onSmartComponentClicked] Click on button ",
                  component->GetComponentName(), " on the ClickAndDragSelector : ", mDragValue);
    } else if (auto* slider = dynamic_cast<ISlider*>(component)) {
        slider->mDisableDrag = false;
        mDragValue = slider->HasController() ? slider->GetSliderValue(slider->GetParamIdFromIdx(0)) : 0.0f;
        CLog::Log("gui", kLogDebug, "ClickAndDragSelector.cpp:", __LINE__, " [onSmartComponentClicked] Click on slider ",
                  component->GetComponentName(), " on the ClickAndDragSelector : ", mDragValue);
    }
}

void ClickAndDragSelector::onSmartComponentMouseDrag(SmartComponent* source, const juce::MouseEvent& event)
{
    if (mParent == nullptr || source == nullptr)
        return;
    const juce::Point<int> p = mParent->getLocalPoint(source, juce::Point<int>()) + event.getPosition();
    juce::Component* target = mParent->getComponentAt(p);

    if (auto* button = dynamic_cast<ButtonBase*>(target)) {
        const bool on = mDragValue > 0.0f;
        if (button->GetToggleState() != on) {
            CLog::Log("gui", kLogInfo, "Drag on button ", source->GetComponentName(), "->",
                      button->GetComponentName(), " on the ClickAndDragSelector : ", mDragValue);
            button->SetToggleState(on);
        }
    }

    auto* sourceSlider = dynamic_cast<ISlider*>(source);
    if (sourceSlider == nullptr)
        return;
    ISlider* t = dynamic_cast<ISlider*>(target);
    if (event.mods.isShiftDown()) {
        if (mCurrentISlider != nullptr)
            t = mCurrentISlider;
    } else if (t == nullptr) {
        // Follow a row of vertical sliders at the press height, or a column of
        // horizontal ones at the press x.
        const juce::MouseEvent relative = event.getEventRelativeTo(mParent);
        const juce::Point<int> down = relative.getMouseDownPosition();
        const juce::Point<int> now = relative.getPosition();
        const juce::Point<int> probe = sourceSlider->mHorizontal != 0 ? juce::Point<int>(down.x, now.y)
                                                                       : juce::Point<int>(now.x, down.y);
        t = dynamic_cast<ISlider*>(mParent->getComponentAt(probe));
        if (t == nullptr)
            t = mCurrentISlider;
    }
    if (t == nullptr)
        return;
    if (t != sourceSlider) {
        mHandedOver = true;
        sourceSlider->mDisableDrag = true;
        sourceSlider->mTooltipShown = false;
        sourceSlider->mouseExit(event);
        t->mTooltipShown = false;
    }
    if (mHandedOver) {
        sourceSlider->mDisableDrag = true;
        t->mDisableDrag = true;
        t->mouseDown(event.getEventRelativeTo(t));
        t->mTooltipShown = false;
    }
    if (t != sourceSlider && t != mCurrentISlider &&
        std::find(mTouchedISliders.begin(), mTouchedISliders.end(), t) == mTouchedISliders.end())
        mTouchedISliders.push_back(t);
    mCurrentISlider = t;
}

void ClickAndDragSelector::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    if (mReleasing)
        return;
    mReleasing = true;
    const std::vector<ISlider*> touched = std::move(mTouchedISliders);
    mTouchedISliders.clear();
    for (ISlider* slider : touched) {
        slider->mouseUp(event.getEventRelativeTo(slider));
        slider->mTooltipShown = true;
    }
    mCurrentISlider = nullptr;
    mReleasing = false;
    mDragValue = -1.0f;
    mHandedOver = false;
    if (auto* bound = dynamic_cast<DeclarativeUI::IViewControlled*>(component))
        bound->mTooltipShown = true;
}

void ClickAndDragSelector::onSmartComponentDeleted(SmartComponent*)
{
    // The group is broken: every further event of it is ignored.
    mChildren.clear();
    mTouchedISliders.clear();
    mCurrentISlider = nullptr;
    mParent = nullptr;
}

}  // namespace Korvane::JuceKorvaneLib
