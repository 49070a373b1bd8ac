#pragma once
// Two widgets that move a pair of parameters (X and Y, 0..1) with one handle:
// the XY pad ("xypad"), which places its child pin from the two values and
// moves it with clicks and drags (a third parameter may open and close the
// pin), and the parameter pin ("xyparameterpin"), a handle dragged inside any
// parent, which can glide to new values and reset from its parent's double
// click.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

class XYPad : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    // The roles of its parameters, in the order of the parameter list. A
    // description that titles its parameters binds them to these roles by
    // title; one that does not binds them in this order.
    static const std::vector<std::string>& RoleNames();
    static XYPad* Create(const XmlNode* node, const std::string& name, DeclarativeUI::IMidiAssignmentManager* midi,
                         DeclarativeUI::SShared& shared);

    XYPad(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
          const DeclarativeUI::ParamList& params);
    ~XYPad() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    bool RegisterSlotImpl(const std::string& name) override;
    void UpdateViewFromModel(int paramId) override;
    // The value popup's anchor: right of the pin, at its middle height.
    juce::Point<int> GetPopupPosition() override;

    // The values (X, Y) that a mouse position gives.
    virtual juce::Point<float> ComputeValuesFromPosition(float x, float y) const;
    void ForceLock(bool on);
    void AutoClose();
    void PlacePin();

    SmartComponent* GetPin() const { return mPin; }
    bool IsJumpToMouse() const { return mJumpToMouse; }
    bool IsForceLocked() const { return mForceLock; }
    bool IsHovered() const override { return mHovered; }
    void SetJumpToMouse(bool on) { mJumpToMouse = on; }

private:
    bool HitsPin(juce::Point<int> p) const;
    void SetHover(bool hovered, const juce::MouseEvent& e);
    void SetFromPosition(juce::Point<int> p);
    float Value(std::size_t index);
    bool HasOpenParam() const;

    bool mJumpToMouse = true;
    SmartComponent* mPin = nullptr;
    SmartComponent* mPinHover = nullptr;
    float mX = 0.0f;
    float mY = 0.0f;
    bool mForceLock = true;
    bool mGrabbed = false;
    bool mHovered = false;
};

class XYParameterPin;

// Moves a gliding pin one step every 20 ms.
class XYParameterPinTimer : public juce::Timer
{
public:
    explicit XYParameterPinTimer(XYParameterPin& pin) : mPin(pin) {}
    ~XYParameterPinTimer() override { stopTimer(); }
    void timerCallback() override;

private:
    XYParameterPin& mPin;
};

class XYParameterPin : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::IViewControlledWithParamList,
                       public DeclarativeUI::ISmartComponentListener
{
public:
    static XYParameterPin* Create(const XmlNode* node, const std::string& name,
                                  DeclarativeUI::IMidiAssignmentManager* midi, DeclarativeUI::SShared& shared);
    // The element's parameters bound in the order it gives them: X first,
    // then Y; titles play no part.
    static DeclarativeUI::ParamList InOrder(const std::vector<int>& ids,
                                            DeclarativeUI::IParameterControllerGenerator* generator);

    XYParameterPin(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const DeclarativeUI::ParamList& params);
    ~XYParameterPin() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void parentSizeChanged() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    bool GetShouldSaveBounds() const override { return false; }
    void UpdateViewFromModel(int paramId) override;
    void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& e) override;
    // The value popup's anchor: right of the pin.
    juce::Point<int> GetPopupPosition() override;
    // One record: the first parameter with the two values as its text.
    void GetControlledParamList(std::vector<TooltipContent>& list) override;

    // Reads the two values and moves there, gliding when asked and set.
    void Place(bool glide);
    // One step of the glide, at the action clock's time.
    void GlideStep();
    void SetGlideMs(int ms);
    void SetResetFromParent(bool on) { mResetFromParent = on; }

    XYParameterPinTimer* GetTimer() const { return mTimer.get(); }
    float GetValueX() const { return mValueX; }
    float GetValueY() const { return mValueY; }
    int GetGlideMs() const { return mGlideMs; }

private:
    SmartComponent* Parent();
    // The controller of the list's parameter `index` (0 = X, 1 = Y); null
    // when the list leaves it unbound.
    DeclarativeUI::IParameterController* ControllerOf(std::size_t index) const;

    std::unique_ptr<XYParameterPinTimer> mTimer;
    SmartComponent* mParent = nullptr;
    float mValueX = 0.0f;
    float mValueY = 0.0f;
    int mGlideMs = 0;
    juce::Point<int> mGlideFrom;
    juce::Point<int> mGlideTo;
    bool mPlaced = false;
    int64_t mGlideStart = 0;
    juce::Point<int> mPressPosition;
    bool mResetFromParent = false;
};

}  // namespace Korvane::JuceKorvaneLib
