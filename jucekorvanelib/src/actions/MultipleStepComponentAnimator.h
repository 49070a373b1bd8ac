#pragma once
// The multiple-step component animator: moves and scales components through
// a sequence of steps (start and end rectangles as fractions of a root
// component's size, a duration and an easing each), forward or backward, by
// an affine transform that leaves their layout untouched.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class MultipleStepComponentAnimator : public ISmartComponentListener,
                                      public Slots,
                                      public Signals,
                                      public DeclarativeUI::IViewControlled,
                                      public juce::Timer
{
public:
    static constexpr int kIntervalMs = 40;

    struct AnimationStep
    {
        double initialX = 0, initialY = 0, initialWidth = 0, initialHeight = 0;
        double finalX = 0, finalY = 0, finalWidth = 0, finalHeight = 0;
        double timeMs = 0;
        int32_t easing = 0;
        bool drawAsImage = true;
        bool toFront = false;
        bool noStart = false;
    };
    struct StepAnimation
    {
        int32_t stepIndex = 0;
        int32_t direction = 1;
        double fromX = 0, fromY = 0, fromWidth = 0, fromHeight = 0;
        double toX = 0, toY = 0, toWidth = 0, toHeight = 0;
        double durationMs = 0;
        int32_t easing = 0;
        int64_t lastTickNs = 0;
        double elapsedMs = 0;
        bool active = true;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    MultipleStepComponentAnimator(const std::string& title, SmartComponent* root,
                                  DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<int>& paramIds, bool oneWay);
    ~MultipleStepComponentAnimator() override { stopTimer(); }

    void SetSteps(SmartComponent* component, std::vector<AnimationStep> steps, int32_t initStep);
    void SetParamRoles(int32_t disableParamId, int32_t positionParamId);
    int32_t GetDisableParamId() const { return mDisableParamId; }
    int32_t GetPositionParamId() const { return mPositionParamId; }

    void Run(int a);
    void Interrupt();
    void UpdateViewFromModel(int paramId) override;
    void onAllGUILoaded() override;
    void onSmartComponentResized(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void timerCallback() override;

    bool IsDisabled() const { return mDisabled; }
    // While set (a tutorial runs), runs place the components at their target
    // at once; a run under way jumps there too. The disable parameter's own
    // state is kept apart and holds again once this is cleared.
    void SetJumpToTarget(bool jump);
    bool JumpsToTarget() const { return mJumpToTarget; }
    const std::map<SmartComponent*, StepAnimation>& GetRunning() const { return mRunning; }

private:
    void StartComponent(SmartComponent* component, int a);
    void StartNextStep(SmartComponent* component, int a, int from);
    void AdvanceComponent(SmartComponent* component, StepAnimation& entry, int64_t now);
    void PlaceAtStep(SmartComponent* component, int index, bool endRectangle);
    void ApplyRectangle(SmartComponent* component, double x, double y, double w, double h);
    double Interpolate(const StepAnimation& entry, double a, double b) const;
    float ParamValue(int32_t id);

    SmartComponent* mRoot = nullptr;
    int32_t mDisableParamId = -1;
    int32_t mPositionParamId = -1;
    bool mDisabled = false;
    bool mJumpToTarget = false;
    bool mOneWay = false;
    bool mGuiLoaded = false;
    bool mDirection = false;
    std::map<SmartComponent*, StepAnimation> mRunning;
    std::map<SmartComponent*, std::vector<AnimationStep>> mSteps;
    std::map<SmartComponent*, int32_t> mInitStep;
    std::map<SmartComponent*, int32_t> mPlacedStep;
    boost::signals2::signal<void(int)> mIsRunningSignal;
    boost::signals2::signal<void()> mEndedSignal;
    boost::signals2::signal<void(int)> mDirectionSignal;
};

}  // namespace Korvane::JuceKorvaneLib
