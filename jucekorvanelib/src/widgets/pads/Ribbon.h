#pragma once
// A touch strip that works relative to where it is touched ("ribbon"):
// dragging from the touch point moves the parameter away from its centre 0.5
// by half the dragged distance over the strip's width, releasing springs it
// back to 0.5; its picture marks the finger, follows the parameter and hides
// one second after the value rests at the centre.
#include <cstdint>
#include <string>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

class Ribbon : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kRestMs = 1000;

    static Ribbon* Create(const XmlNode* node, const std::string& name, DeclarativeUI::IMidiAssignmentManager* midi,
                          DeclarativeUI::SShared& shared);

    Ribbon(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~Ribbon() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateViewFromModel(int paramId) override;
    // The rest check, due by the action clock one second after it started.
    void timerCallback() override;

    bool IsShown() const { return mShown; }
    int GetTouchX() const { return mTouchX; }
    // Where the picture is drawn now (its left edge).
    int GetPictureX() const;

private:
    void StartRest();
    float Value();

    int mParamId = -1;
    bool mShown = false;
    int mTouchX = -1;
    int mDragImageX = -1;
    bool mDragging = false;
    bool mPressed = false;
    bool mReleased = false;
    int64_t mRestDueNs = 0;
};

}  // namespace Korvane::JuceKorvaneLib
