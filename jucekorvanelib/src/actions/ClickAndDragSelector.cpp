#include "jucekorvanelib/actions/ClickAndDragSelector.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/actions/SelectorWidgets.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kClickAndDragSelectorSource = "jucekorvanelib/src/actions/ClickAndDragSelector";

}  // namespace

ISmartComponentListener* ClickAndDragSelector::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const auto raw = Actions::OwnValue(node, "parent-name");
    if (!raw)
        throw CException("Attribute (parent-name) required not defined", kClickAndDragSelectorSource, __LINE__);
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
        throw CException("Attribute (component) required not defined", kClickAndDragSelectorSource, __LINE__);
    SmartComponent* widget = mParent != nullptr ? mParent->GetChild(*name, true) : nullptr;
    if (widget == nullptr)
        throw CException("Child component " + *name + " not found for ClickAndDragSelector " + GetListenerName(),
                         kClickAndDragSelectorSource, __LINE__);
    // The press fixes the drag value: the widget must send its click when
    // the button goes down. Sliders of the shared library always do.
    bool clicksOnPress = true;
    if (auto* button = dynamic_cast<Button*>(widget))
        clicksOnPress = button->IsTrigOnMouseDown();
    else if (auto* imageButton = dynamic_cast<IButton*>(widget))
        clicksOnPress = imageButton->IsTrigOnMouseDown();
    else if (auto* slider = dynamic_cast<Slider*>(widget))
        clicksOnPress = slider->IsTrigOnMouseDown();
    if (!clicksOnPress)
        throw CException("Button " + widget->GetComponentName() +
                             " should be istrigonmousedown=\"1\" to be used on ClickAndDragSelector",
                         "Korvane::JuceKorvaneLib::ClickAndDragSelector::AddChild", __LINE__);
    // The real pointer must move over the other children.
    if (auto* slider = dynamic_cast<Slider*>(widget))
        slider->mUnboundedDrag = false;
    else if (auto* islider = dynamic_cast<ISlider*>(widget))
        islider->mUnboundedDrag = false;
    mChildren.push_back(widget);
    widget->AddListener(this);
}

void ClickAndDragSelector::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (mParent == nullptr)
        return;
    if (auto* button = dynamic_cast<ButtonBase*>(component)) {
        mDragValue = button->GetToggleState() ? 1.0f : 0.0f;
        CLog::Log("gui", kLogDebug, "ClickAndDragSelector.cpp:", __LINE__, " [onSmartComponentClicked] Click on button ",
                  component->GetComponentName(), " on the ClickAndDragSelector : ", mDragValue);
    } else if (auto* slider = dynamic_cast<Slider*>(component)) {
        slider->mDrivenBySelector = false;
        slider->mThumbPressKeepsValue = true;
        mDragValue = slider->QuantizeValue(slider->GetParamValue());
        CLog::Log("gui", kLogDebug, "ClickAndDragSelector.cpp:", __LINE__, " [onSmartComponentClicked] Click on slider ",
                  component->GetComponentName(), " on the ClickAndDragSelector : ", mDragValue);
    } else if (auto* islider = dynamic_cast<ISlider*>(component)) {
        islider->mDisableDrag = false;
        mDragValue = islider->HasController() ? islider->GetSliderValue(islider->GetParamIdFromIdx(0)) : 0.0f;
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
            // A bound button writes its parameter once more from its state.
            if (auto* controlled = dynamic_cast<ButtonControlled*>(button))
                controlled->ApplyToggleStateToParameter();
        }
    }

    if (auto* slider = dynamic_cast<Slider*>(source))
        DragSliders(slider, target, event);
    else if (auto* islider = dynamic_cast<ISlider*>(source))
        DragISliders(islider, target, event);
}

void ClickAndDragSelector::DragSliders(Slider* source, juce::Component* target, const juce::MouseEvent& event)
{
    Slider* t = dynamic_cast<Slider*>(target);
    if (event.mods.isShiftDown()) {
        if (mCurrentSlider != nullptr)
            t = mCurrentSlider;
    } else if (t == nullptr) {
        // Follow a row of vertical sliders at the press height, or a column of
        // horizontal ones at the press x.
        const juce::MouseEvent relative = event.getEventRelativeTo(mParent);
        const juce::Point<float> down = relative.mouseDownPosition;
        const juce::Point<float> now = relative.position;
        juce::Point<int> probe;
        if (source->IsVertical())
            probe = {juce::roundToInt(down.x) + juce::roundToInt(now.x - down.x), juce::roundToInt(down.y)};
        else if (source->IsHorizontal())
            probe = {juce::roundToInt(down.x), juce::roundToInt(down.y) + juce::roundToInt(now.y - down.y)};
        t = dynamic_cast<Slider*>(mParent->getComponentAt(probe));
        if (t == nullptr)
            t = mCurrentSlider;
    }
    if (t == nullptr)
        return;
    if (t != source) {
        mHandedOver = true;
        source->mDrivenBySelector = true;
        source->mTooltipShown = false;
        source->mouseExit(event);
    }
    if (mHandedOver) {
        t->mDrivenBySelector = true;
        t->mThumbPressKeepsValue = false;
        t->mouseDown(event.getEventRelativeTo(t));
    }
    if (t != source && t != mCurrentSlider &&
        std::find(mTouchedSliders.begin(), mTouchedSliders.end(), t) == mTouchedSliders.end())
        mTouchedSliders.push_back(t);
    mCurrentSlider = t;
}

void ClickAndDragSelector::DragISliders(ISlider* source, juce::Component* target, const juce::MouseEvent& event)
{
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
        const juce::Point<int> probe = source->mHorizontal != 0 ? juce::Point<int>(down.x, now.y)
                                                                 : juce::Point<int>(now.x, down.y);
        t = dynamic_cast<ISlider*>(mParent->getComponentAt(probe));
        if (t == nullptr)
            t = mCurrentISlider;
    }
    if (t == nullptr)
        return;
    if (t != source) {
        mHandedOver = true;
        source->mDisableDrag = true;
        source->mTooltipShown = false;
        source->mouseExit(event);
        t->mTooltipShown = false;
    }
    if (mHandedOver) {
        source->mDisableDrag = true;
        t->mDisableDrag = true;
        t->mouseDown(event.getEventRelativeTo(t));
        t->mTooltipShown = false;
    }
    if (t != source && t != mCurrentISlider &&
        std::find(mTouchedISliders.begin(), mTouchedISliders.end(), t) == mTouchedISliders.end())
        mTouchedISliders.push_back(t);
    mCurrentISlider = t;
}

void ClickAndDragSelector::onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event)
{
    if (mReleasing || mParent == nullptr)
        return;
    mReleasing = true;
    const std::vector<Slider*> touched = std::move(mTouchedSliders);
    mTouchedSliders.clear();
    for (Slider* slider : touched)
        slider->mouseUp(event.getEventRelativeTo(slider));
    const std::vector<ISlider*> itouched = std::move(mTouchedISliders);
    mTouchedISliders.clear();
    for (ISlider* slider : itouched) {
        slider->mouseUp(event.getEventRelativeTo(slider));
        slider->mTooltipShown = true;
    }
    mCurrentSlider = nullptr;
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
    mTouchedSliders.clear();
    mTouchedISliders.clear();
    mCurrentSlider = nullptr;
    mCurrentISlider = nullptr;
    mParent = nullptr;
}

}  // namespace Korvane::JuceKorvaneLib
