#pragma once
// Animates the showing or hiding of a group of controls: copies of sliders
// (FakeSlider) and of other components (FakeComponent) are placed in a target
// component over the real ones; on "StartAnimation" the copied sliders turn
// from the middle to their real value ("show") or back ("hide") and the
// copied components fade in or out, one step per timer tick; at the end the
// copies hide again and "AnimationEnded" lets the editor swap in the real
// controls.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class Slider;

// A painted copy of a slider showing `current value`.
class FakeSlider : public SmartComponent
{
public:
    explicit FakeSlider(Slider* slider);
    ~FakeSlider() override;
    void PaintContent(juce::Graphics& g) override;

    Slider* GetSlider() const { return mSlider; }
    float endValue = 0.0f;
    float startValue = 1.0f;
    float currentValue = 1.0f;

private:
    Slider* mSlider = nullptr;
};

// A painted copy of any component; its own alpha gives the fade.
class FakeComponent : public SmartComponent
{
public:
    explicit FakeComponent(SmartComponent* component);
    ~FakeComponent() override;
    void PaintContent(juce::Graphics& g) override;

    SmartComponent* GetComponent() const { return mComponent; }

private:
    SmartComponent* mComponent = nullptr;
};

struct KnobMoverAttribute
{
    int32_t time = 0;
    int32_t nbStep = 1;
    std::string type;
};

class KnobMover : public ISmartComponentListener, public Slots, public Signals, public juce::Timer
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    KnobMover(const std::string& title, SmartComponent* target, const KnobMoverAttribute& attributes);
    ~KnobMover() override;

    void GetComponents(const XmlNode* node, SShared& shared);
    void StartAnimation();
    void StopAnimation();
    void timerCallback() override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    const std::vector<std::unique_ptr<FakeSlider>>& GetSliderCopies() const { return mSliders; }
    const std::vector<std::unique_ptr<FakeComponent>>& GetComponentCopies() const { return mComponents; }
    int32_t GetStepCounter() const { return mCounter; }
    SmartComponent* GetTarget() const { return mTarget; }

private:
    void ClearCopies();
    static void SyncBounds(SmartComponent* copy, const juce::Component* real);

    SmartComponent* mTarget = nullptr;
    KnobMoverAttribute mAttributes;
    std::vector<std::unique_ptr<FakeSlider>> mSliders;
    std::vector<std::unique_ptr<FakeComponent>> mComponents;
    int32_t mCounter = 0;
    boost::signals2::signal<void()> mEnded;
    boost::signals2::signal<void()> mLastStep;
};

}  // namespace Korvane::JuceKorvaneLib
