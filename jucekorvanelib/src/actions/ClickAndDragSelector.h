#pragma once
// One press-and-drag gesture over a group of sibling widgets: the press on a
// child fixes a drag value (a button's new state, a slider's value); buttons
// passed by the pointer take that state, and a slider drag is handed from
// slider to slider so that each slider under the pointer follows it. On
// release every slider that took part gets its mouse-up.
#include <string>
#include <vector>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class ISlider;
class Slider;

class ClickAndDragSelector : public ISmartComponentListener
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ClickAndDragSelector(const std::string& title, SmartComponent* parent);

    void AddChild(const XmlNode* node, SShared& shared);

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* source, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    bool onSmartComponentVisibilityRequested(SmartComponent*, bool) override { return true; }

    float GetDragValue() const { return mDragValue; }
    bool IsHandedOver() const { return mHandedOver; }
    const std::vector<SmartComponent*>& GetChildren() const { return mChildren; }
    const std::vector<ISlider*>& GetTouchedSliders() const { return mTouchedISliders; }
    const std::vector<Slider*>& GetTouchedWidgetSliders() const { return mTouchedSliders; }

private:
    void DragSliders(Slider* source, juce::Component* target, const juce::MouseEvent& event);
    void DragISliders(ISlider* source, juce::Component* target, const juce::MouseEvent& event);

    SmartComponent* mParent = nullptr;
    std::vector<SmartComponent*> mChildren;
    bool mHandedOver = false;
    float mDragValue = -1.0f;
    bool mReleasing = false;
    Slider* mCurrentSlider = nullptr;
    std::vector<Slider*> mTouchedSliders;
    ISlider* mCurrentISlider = nullptr;
    std::vector<ISlider*> mTouchedISliders;
};

}  // namespace Korvane::JuceKorvaneLib
