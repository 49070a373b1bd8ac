/*
 * Plays step sequences on components by scaling and shifting them with a transform, driven by a
 * timer. Create reads steps and parameter roles; Run then starts or reverses the components and
 * calls timerCallback, which advances the entries of mRunning until none is active. mSteps holds
 * the definitions, mRunning the moving state, and mPlacedStep the last step reached, from which a
 * resize of the root places the components again. Parameter changes for the position act only
 * after onAllGUILoaded.
 */
#include "jucekorvanelib/actions/MultipleStepComponentAnimator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/Easing.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kMultipleStepComponentAnimatorSource = "jucekorvanelib/src/actions/MultipleStepComponentAnimator";

// A missing attribute counts as 0, so an omitted fraction is 0 and an omitted "no-start" is off.
double Number(const XmlNode* node, const char* name, SShared& shared)
{
    return Actions::OwnNumber(node, name, shared).value_or(0.0);
}

}  // namespace

ISmartComponentListener* MultipleStepComponentAnimator::Create(const XmlNode* node, const std::string& title,
                                                              SShared& shared)
{
    SmartComponent* root = shared.mRootComponent;
    if (auto name = Actions::OwnValue(node, "component")) {
        root = Actions::FindComponent(shared, *name);
        if (root == nullptr)
            throw CException("The Animator root component " + *name + " has not been found.", kMultipleStepComponentAnimatorSource, __LINE__);
    }
    // A list of parameters ("multi-param", "multiple_params") binds them
    // all: names holding "Disable" and "Position" take those roles. Without
    // a list, the one "param" disables the animations.
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    const bool isList = !params.ids.empty();
    std::vector<int> ids;
    if (isList)
        ids.assign(params.ids.begin(), params.ids.end());
    else if (params.mainId != -1)
        ids.push_back(params.mainId);
    const bool oneWay = GetBoolAttribute("is-one-way", node, shared.GetStyle(node), false, shared.mNumericConstants);
    auto animator =
        std::make_unique<MultipleStepComponentAnimator>(title, root, shared.mControllerGenerator, ids, oneWay);
    // With a list, a role is given by name alone and stays -1 if no name matches. "Disable" is
    // tested first, so a name holding both words takes that role, and a later match replaces an
    // earlier one.
    int32_t disableId = isList ? -1 : params.mainId;
    int32_t positionId = -1;
    for (const int id : isList ? ids : std::vector<int>{}) {
        std::string name;
        try {
            name = animator->GetParamName(id);
        } catch (const std::exception&) {
            // A parameter whose name cannot be read stays bound but gets no role.
            continue;
        }
        if (name.find("Disable") != std::string::npos)
            disableId = id;
        else if (name.find("Position") != std::string::npos)
            positionId = id;
    }
    animator->SetParamRoles(disableId, positionId);

    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        if (DeclarativeUI::NodeNameOf(child) != "smartcomponent")
            continue;
        const std::string componentName = shared.GetRequiredAttribute("title", child, nullptr, "");
        SmartComponent* component = Actions::FindComponent(shared, componentName);
        if (component == nullptr)
            throw CException("[MultipleStepComponentAnimator] Unknown component " + componentName,
                             "Korvane::JuceKorvaneLib::MultipleStepComponentAnimator::Create", __LINE__);
        std::vector<AnimationStep> steps;
        for (const XmlNode* s : DeclarativeUI::ElementChildren(child)) {
            if (DeclarativeUI::NodeNameOf(s) != "step")
                continue;
            auto time = Actions::OwnValue(s, "time-ms");
            // A step without a time is dropped and takes no index, so "init-step" counts only the
            // steps that are kept.
            if (!time)
                continue;
            AnimationStep step;
            // Text that is not a number gives 0, and a step of 0 ms goes straight to its end
            // rectangle.
            step.timeMs = std::strtod(time->c_str(), nullptr);
            if (auto easing = Actions::OwnText(s, "easing", shared))
                step.easing = GetEasingTypeFromString(*easing);
            step.noStart = Number(s, "no-start", shared) != 0.0;
            step.initialX = Number(s, "initial-pos-x", shared);
            step.initialY = Number(s, "initial-pos-y", shared);
            step.initialWidth = Number(s, "initial-width", shared);
            step.initialHeight = Number(s, "initial-height", shared);
            step.finalX = Number(s, "final-pos-x", shared);
            step.finalY = Number(s, "final-pos-y", shared);
            step.finalWidth = Number(s, "final-width", shared);
            step.finalHeight = Number(s, "final-height", shared);
            step.toFront = Actions::OwnLiteralBool(s, "to-front", false);
            step.drawAsImage = Actions::OwnLiteralBool(s, "draw-as-image", true);
            steps.push_back(step);
        }
        const XmlAttribute* init = FindAttribute("init-step", child, shared.GetStyle(child));
        // "init-step" may be an expression over the numeric constants. When absent, -1 tells
        // SetSteps to store no initial step; the upper bound is checked later, in onAllGUILoaded.
        const int32_t initStep =
            init != nullptr ? static_cast<int32_t>(ArithmeticExpression::Evaluate(
                                  shared.ResolveText(std::string(init->value(), init->value_size()),
                                                     shared.mStringConstants),
                                  shared.mNumericConstants))
                            : -1;
        animator->SetSteps(component, std::move(steps), initStep);
    }
    return animator.release();
}

MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& title, SmartComponent* root,
                                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                                             const std::vector<int>& paramIds, bool oneWay)
    : ISmartComponentListener(title), IViewControlled(generator, paramIds, nullptr), mRoot(root), mOneWay(oneWay)
{
    RegisterSignal<void(int)>("mscompanim_isrunning", &mIsRunningSignal);
    RegisterSignal<void()>("mscompanim_ended", &mEndedSignal);
    RegisterSignal<void(int)>("mscompanim_direction", &mDirectionSignal);
    // Values above 1 are cut to 1, since StartNextStep moves forward only when its argument equals
    // 1.
    RegisterSlot<void(int)>("animate", [this](int n) { Run(std::min(n, 1)); });
    RegisterSlot<void()>("animateVoid", [this] { Run(1); });
    RegisterSlot<void()>("interuptVoid", [this] { Interrupt(); });
    if (mRoot != nullptr)
        mRoot->AddListener(this);
}

void MultipleStepComponentAnimator::SetSteps(SmartComponent* component, std::vector<AnimationStep> steps,
                                             int32_t initStep)
{
    // The map is keyed by component, so a second list for the same component replaces the first.
    mSteps[component] = std::move(steps);
    if (initStep != -1)
        mInitStep[component] = initStep;
    // Followed so that a destroyed component is never moved again.
    if (component != mRoot)
        component->AddListener(this);
}

void MultipleStepComponentAnimator::SetParamRoles(int32_t disableParamId, int32_t positionParamId)
{
    mDisableParamId = disableParamId;
    mPositionParamId = positionParamId;
}

// A parameter without a controller reads as 0, which means not disabled and position at the start.
float MultipleStepComponentAnimator::ParamValue(int32_t id)
{
    DeclarativeUI::IParameterController* c = GetParameterController(id);
    return c != nullptr ? std::clamp(c->GetValue(), 0.0f, 1.0f) : 0.0f;
}

void MultipleStepComponentAnimator::UpdateViewFromModel(int paramId)
{
    // Roles that are not assigned are also -1, so without this test an id of -1 would match them.
    if (paramId == -1)
        return;
    if (paramId == mDisableParamId) {
        mDisabled = ParamValue(paramId) > 0.0f;
    } else if (paramId == mPositionParamId) {
        const bool p = ParamValue(paramId) >= 0.5f;
        // Before the GUI is loaded the position is dropped without touching mDirection, so the
        // call in onAllGUILoaded still sees the change. Afterwards only a crossing of 0.5 starts a
        // run: 0.6 to 0.9 does nothing, 0.6 to 0.4 runs backward.
        if (p != mDirection && mGuiLoaded) {
            mDirection = p;
            Run(p ? 1 : 0);
        }
    }
}

void MultipleStepComponentAnimator::onAllGUILoaded()
{
    // Initial steps put the component on the start rectangle of the step, and an index outside the
    // list is ignored.
    for (const auto& [component, index] : mInitStep) {
        const auto it = mSteps.find(component);
        if (it != mSteps.end() && index >= 0 && static_cast<std::size_t>(index) < it->second.size())
            PlaceAtStep(component, index, false);
    }
    // This must be set before the call below, which would otherwise ignore the position.
    mGuiLoaded = true;
    if (mPositionParamId != -1) {
        const bool saved = mDisabled;
        // Disabling for the length of this call makes Run place the components at once, so a
        // restored position of 1 shows the end state without an animation. A position below 0.5
        // equals the initial mDirection and leaves the initial steps alone.
        mDisabled = true;
        UpdateViewFromModel(mPositionParamId);
        mDisabled = saved;
    }
}

void MultipleStepComponentAnimator::onSmartComponentResized(SmartComponent* component)
{
    if (component != mRoot)
        return;
    // PlaceAtStep writes to mPlacedStep during this loop, but only under a key that is already
    // there, so nothing is inserted while iterating. The rectangles are fractions of the root and
    // must be worked out again for its new size.
    for (const auto& [c, index] : mPlacedStep)
        PlaceAtStep(c, index, mDirection);
}

// Without the root there is no size to scale by, so its deletion drops all state and stops the
// timer without a signal. Deleting another component removes just its entries; if it was the last
// one moving, the next timerCallback ends the run.
void MultipleStepComponentAnimator::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mRoot) {
        mRoot = nullptr;
        mRunning.clear();
        mSteps.clear();
        mPlacedStep.clear();
        mInitStep.clear();
        stopTimer();
        return;
    }
    mRunning.erase(component);
    mSteps.erase(component);
    mPlacedStep.erase(component);
    mInitStep.erase(component);
}

// Starts a run forward (1) or backward (0). The direction signal goes out before the first tick.
// Calling timerCallback directly draws the first frame without waiting for an interval, and it
// also starts the timer, or ends the run at once when animations are disabled.
void MultipleStepComponentAnimator::Run(int a)
{
    mDirection = a > 0;
    stopTimer();
    for (auto& [component, steps] : mSteps)
        if (!steps.empty())
            StartComponent(component, a);
    mDirectionSignal(a);
    timerCallback();
}

// Components stay where the last tick left them. A stopped run reports that it is no longer
// running but does not send the ended signal.
void MultipleStepComponentAnimator::Interrupt()
{
    mRunning.clear();
    if (isTimerRunning()) {
        stopTimer();
        mIsRunningSignal(0);
    }
}

void MultipleStepComponentAnimator::StartComponent(SmartComponent* component, int a)
{
    if (mOneWay && a == 0)
        return;
    const std::vector<AnimationStep>& steps = mSteps[component];
    // Without animation, the component takes the outer rectangle of the whole sequence: the end of
    // the last step going forward, the start of step 0 going backward.
    if (mDisabled || mJumpToTarget) {
        if (a != 0)
            PlaceAtStep(component, static_cast<int>(steps.size()) - 1, true);
        else
            PlaceAtStep(component, 0, false);
        return;
    }
    const auto it = mRunning.find(component);
    if (it == mRunning.end()) {
        // The first step decides for the whole sequence whether a snapshot is drawn; StartNextStep
        // reads the same flag to switch it off.
        if (steps.front().drawAsImage)
            component->SetUseSnapshot(true, true);
        // The start index lies just outside the list, so that StartNextStep lands on the first
        // step to play: with 3 steps, -1 leads to 0 forward and 3 leads to 2 backward.
        StartNextStep(component, a, a != 0 ? -1 : static_cast<int>(steps.size()));
        return;
    }
    StepAnimation& entry = it->second;
    if (!entry.active)
        return;
    // A component already moving turns round within its step. Swapping the ends and mirroring the
    // time keeps its place under a linear easing: 50 ms into 200 ms becomes 150 ms, leaving 50 ms
    // to go back.
    entry.direction = 1 - entry.direction;
    std::swap(entry.fromX, entry.toX);
    std::swap(entry.fromY, entry.toY);
    std::swap(entry.fromWidth, entry.toWidth);
    std::swap(entry.fromHeight, entry.toHeight);
    entry.elapsedMs = entry.durationMs - entry.elapsedMs;
}

void MultipleStepComponentAnimator::StartNextStep(SmartComponent* component, int a, int from)
{
    const std::vector<AnimationStep>& steps = mSteps[component];
    const int next = a == 1 ? from + 1 : from - 1;
    if (next < 0 || next >= static_cast<int>(steps.size())) {
        // Past either end, the entry stays in the map but inactive, so the other components can
        // finish. timerCallback clears the map once no entry is active.
        StepAnimation& entry = mRunning[component];
        entry.fromX = entry.fromY = entry.fromWidth = entry.fromHeight = -1;
        entry.toX = entry.toY = entry.toWidth = entry.toHeight = -1;
        entry.durationMs = 0;
        entry.elapsedMs = 0;
        entry.lastTickNs = 0;
        entry.active = false;
        if (!steps.empty() && steps.front().drawAsImage) {
            component->SetUseSnapshot(false, true);
            component->repaint();
        }
        return;
    }
    mPlacedStep[component] = next;
    const double W = mRoot != nullptr ? mRoot->getWidth() : 0.0;
    const double H = mRoot != nullptr ? mRoot->getHeight() : 0.0;
    const AnimationStep& step = steps[static_cast<std::size_t>(next)];
    StepAnimation entry;
    entry.stepIndex = next;
    entry.direction = a;
    const bool forward = a != 0;
    // Going backward plays the same step with its final and initial rectangles exchanged.
    entry.fromX = W * (forward ? step.initialX : step.finalX);
    entry.fromY = H * (forward ? step.initialY : step.finalY);
    entry.fromWidth = W * (forward ? step.initialWidth : step.finalWidth);
    entry.fromHeight = H * (forward ? step.initialHeight : step.finalHeight);
    entry.toX = W * (forward ? step.finalX : step.initialX);
    entry.toY = H * (forward ? step.finalY : step.initialY);
    entry.toWidth = W * (forward ? step.finalWidth : step.initialWidth);
    entry.toHeight = H * (forward ? step.finalHeight : step.initialHeight);
    // The step then starts from where the component is drawn now, transform included, instead of
    // from the rectangle in its definition.
    if (step.noStart) {
        const juce::Rectangle<float> drawn =
            component->getBounds().toFloat().transformedBy(component->getTransform());
        entry.fromX = drawn.getX();
        entry.fromY = drawn.getY();
        entry.fromWidth = drawn.getWidth();
        entry.fromHeight = drawn.getHeight();
    }
    entry.durationMs = step.timeMs;
    entry.easing = step.easing;
    entry.active = true;
    // The new entry has lastTickNs 0, which makes the next tick its time zero.
    mRunning[component] = entry;
    if (step.toFront)
        component->toFront(false);
}

double MultipleStepComponentAnimator::Interpolate(const StepAnimation& entry, double a, double b) const
{
    // A duration of 0 counts as finished, which also avoids the division by zero.
    const double t = entry.durationMs == 0.0 ? 1.0 : std::min(entry.elapsedMs / entry.durationMs, 1.0);
    double value = static_cast<double>(ComputeEasing(static_cast<float>(t), entry.easing)) * (b - a) + a;
    // An easing that overshoots is cut at the target: from 0 to 100, an eased 1.1 gives 110 and
    // returns 100. Values on the far side of the start are not cut.
    if ((b >= a && value > b) || (b < a && value < b))
        value = b;
    return value;
}

// Works from the untransformed bounds, so repeated calls do not add up. The translation makes up
// for scaling about the origin: x 100 and width 50 sent to x 200 and width 100 give a scale of 2
// and a shift of 200 - 100 - 100 = 0, and the edges land on 200 and 300.
void MultipleStepComponentAnimator::ApplyRectangle(SmartComponent* component, double x, double y, double w, double h)
{
    const double cx = component->getX();
    const double cy = component->getY();
    const double cw = component->getWidth();
    const double ch = component->getHeight();
    // An empty component has no scale that could reach the target size, so its transform is left
    // as it is.
    if (cw == 0.0 || ch == 0.0)
        return;
    const double sx = w / cw;
    const double sy = h / ch;
    component->setTransform(juce::AffineTransform::scale(static_cast<float>(sx), static_cast<float>(sy))
                                .translated(static_cast<float>(x - cx - (sx - 1.0) * cx),
                                            static_cast<float>(y - cy - (sy - 1.0) * cy)));
}

void MultipleStepComponentAnimator::AdvanceComponent(SmartComponent* component, StepAnimation& entry, int64_t now)
{
    entry.elapsedMs += static_cast<double>((now - entry.lastTickNs) / 1000000);
    entry.lastTickNs = now;
    if (entry.fromX != entry.toX || entry.fromY != entry.toY)
        ApplyRectangle(component, Interpolate(entry, entry.fromX, entry.toX), Interpolate(entry, entry.fromY, entry.toY),
                       Interpolate(entry, entry.fromWidth, entry.toWidth),
                       Interpolate(entry, entry.fromHeight, entry.toHeight));
    // The comparison is strict: a 100 ms step ticking at 0, 40, 80 and 120 ms ends on the fourth
    // tick, already drawn at its target. Index and direction are passed by value because
    // StartNextStep overwrites this entry.
    if (entry.elapsedMs > entry.durationMs || entry.durationMs == 0.0)
        StartNextStep(component, entry.direction, entry.stepIndex);
}

// Puts a component on one end of a step without a run, and records the step so that a resize can
// repeat it. An unknown component or an index out of range changes nothing.
void MultipleStepComponentAnimator::PlaceAtStep(SmartComponent* component, int index, bool endRectangle)
{
    const auto it = mSteps.find(component);
    if (it == mSteps.end() || index < 0 || static_cast<std::size_t>(index) >= it->second.size())
        return;
    const AnimationStep& step = it->second[static_cast<std::size_t>(index)];
    const double W = mRoot != nullptr ? mRoot->getWidth() : 0.0;
    const double H = mRoot != nullptr ? mRoot->getHeight() : 0.0;
    if (step.toFront)
        component->toFront(false);
    if (endRectangle)
        ApplyRectangle(component, W * step.finalX, H * step.finalY, W * step.finalWidth, H * step.finalHeight);
    else
        ApplyRectangle(component, W * step.initialX, H * step.initialY, W * step.initialWidth,
                       H * step.initialHeight);
    mPlacedStep[component] = index;
}

void MultipleStepComponentAnimator::SetJumpToTarget(bool jump)
{
    mJumpToTarget = jump;
    if (jump && isTimerRunning()) {
        // Finish the run under way at once, in its direction.
        for (auto& [component, entry] : mRunning)
            component->SetUseSnapshot(false, true);
        mRunning.clear();
        Run(mDirection ? 1 : 0);
    }
}

void MultipleStepComponentAnimator::timerCallback()
{
    // Also reached straight from Run, so a run without animation still reports its end to
    // receivers.
    if (mDisabled || mJumpToTarget) {
        stopTimer();
        mIsRunningSignal(0);
        mEndedSignal();
        return;
    }
    if (mRunning.empty()) {
        // Every component of the run was deleted while it went: the run
        // ends as if they had reached their end.
        if (isTimerRunning()) {
            stopTimer();
            mIsRunningSignal(0);
            mEndedSignal();
        }
        return;
    }
    const int64_t now = DeclarativeUI::ActionClock::NowNs();
    for (auto& [component, entry] : mRunning) {
        if (!entry.active)
            continue;
        // On the first tick of a step this makes the elapsed time 0, so the start rectangle is
        // drawn first.
        if (entry.lastTickNs == 0)
            entry.lastTickNs = now;
        AdvanceComponent(component, entry, now);
    }
    startTimer(kIntervalMs);
    mIsRunningSignal(1);
    const bool anyActive =
        std::any_of(mRunning.begin(), mRunning.end(), [](const auto& e) { return e.second.active; });
    if (!anyActive) {
        // The state is cleared and the timer stopped before the signals go out, so a receiver may
        // call Run from the ended signal without its new run being cancelled here.
        mRunning.clear();
        stopTimer();
        mIsRunningSignal(0);
        mEndedSignal();
    }
}

}  // namespace Korvane::JuceKorvaneLib
