/*
 * Plays an image strip and an alpha fade on one component, one step per timer tick. Create turns
 * an XML node and its style into an AnimationDescription, and the constructor ties the object to
 * the component and registers its slots. A visibility request goes through Trigger, which resets
 * the step and may call Start, while a button toggle goes straight to timerCallback. timerCallback
 * draws a step, re-arms the timer and, after the last step, does the closing work, including a
 * hide that was held back. mStep, mStartNs and mTargetVisible carry the state between these calls.
 */
#include "jucekorvanelib/actions/ImageStripAnimation.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/actions/Easing.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kImageStripAnimationSource = "jucekorvanelib/src/actions/Animation";
constexpr const char* kAnimationCreate = "Korvane::JuceKorvaneLib::Animation::Create";

// Reads a number that must be present on the node or its style; a missing one throws, so the
// caller never sees an absent value.
double RequiredNumber(const XmlNode* node, const XmlNode* style, const char* name, SShared& shared)
{
    auto value = Actions::StyledNumber(node, style, name, shared);
    if (!value)
        ThrowRequiredNotDefined(name, "animation");
    return *value;
}

}  // namespace

std::optional<double> Actions::StyledNumber(const XmlNode* node, const XmlNode* style, const char* name,
                                            SShared& shared)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (a == nullptr)
        return std::nullopt;
    // String constants are replaced first, so a constant may supply part of the expression that is
    // then evaluated with the numeric constants.
    const std::string text = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    return ArithmeticExpression::Evaluate(text, shared.mNumericConstants);
}

ISmartComponentListener* Animation::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const auto name = Actions::OwnText(node, "component", shared);
    if (!name)
        throw CException("Attribute (component) required not defined", "jucekorvanelib/src/DeclarativeUI/UIBuilder",
                         __LINE__);
    SmartComponent* component = Actions::FindComponent(shared, *name);
    if (component == nullptr)
        throw CException("Widget (" + *name + ") not found on node animation",
                         "jucekorvanelib/src/DeclarativeUI/UIBuilder", __LINE__);
    return Create(node, title, component, shared);
}

ISmartComponentListener* Animation::Create(const XmlNode* node, const std::string& title, SmartComponent* component,
                                           SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto flag = [&](const char* n, bool def) {
        return GetBoolAttribute(n, node, style, def, shared.mNumericConstants);
    };
    AnimationDescription d;
    // The casts cut off the fraction: an expression that gives 12.9 for nb-step plays 12 steps.
    d.timeMs = static_cast<int32_t>(RequiredNumber(node, style, "time-ms", shared));
    d.nbStep = static_cast<int32_t>(RequiredNumber(node, style, "nb-step", shared));
    d.type = shared.GetRequiredAttribute("type", node, style, "animation");
    if (const XmlAttribute* a = FindAttribute("img-path", node, style))
        d.imgPath = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    // The extension is read only together with a path; without one the default ".png" stays.
    if (!d.imgPath.empty())
        if (const XmlAttribute* a = FindAttribute("img-ext", node, style)) {
            d.imgExt = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
            // The empty test comes first because front() on an empty string is undefined. "jpg"
            // becomes ".jpg", and ".jpg" is kept as it is.
            if (d.imgExt.empty() || d.imgExt.front() != '.')
                d.imgExt = "." + d.imgExt;
        }
    d.reversed = flag("reverse", false);
    d.resetStepAtEnd = flag("reset-step-at-end", true);
    const bool fading = flag("alpha-fading", false);
    d.preloadImages = flag("preload-images", true);
    d.drawAsImage = flag("draw-as-image", false);
    const bool show = d.type == "show";
    // With alpha-fading, "show" defaults to 0 up to 1 and the other types to 1 down to 0. Without
    // it both ends default to -1, and timerCallback leaves the alpha alone unless both are 0 or
    // more, so alpha-begin given alone makes no fade.
    const float beginDefault = fading ? (show ? 0.0f : 1.0f) : -1.0f;
    const float endDefault = fading ? (show ? 1.0f : 0.0f) : -1.0f;
    d.alphaBegin = static_cast<float>(Actions::StyledNumber(node, style, "alpha-begin", shared).value_or(beginDefault));
    d.alphaEnd = static_cast<float>(Actions::StyledNumber(node, style, "alpha-end", shared).value_or(endDefault));
    if (auto easing = Actions::OwnText(node, "easing", shared))
        d.easing = GetEasingTypeFromString(*easing);
    d.trigOnSignal = flag("trig-on-signal", false);
    d.trigEvenOnFirstTime = flag("trig-even-on-first-time", false);
    d.loop = flag("loop", false);
    d.realTime = flag("real-time", false);

    // The "on" and "off" types start from a button's toggle state, which
    // onSmartComponentStateChanged reads through the same cast, so another component could not
    // start them that way.
    if ((d.type == "on" || d.type == "off") && dynamic_cast<ButtonBase*>(component) == nullptr)
        throw CException(title + " should be a button to have access to type on or off", kAnimationCreate, __LINE__);
    if (d.type != "show" && d.type != "hide" && d.type != "on" && d.type != "off")
        throw CException("Type not known for animation " + title + ". Enabled are show or hide", kAnimationCreate, __LINE__);
    return new Animation(title, component, d);
}

Animation::Animation(const std::string& title, SmartComponent* component, const AnimationDescription& description)
    : ISmartComponentListener(title), mComponent(component), mDescription(description)
{
    RegisterSignal<void()>("AnimationStarted", &mStarted);
    RegisterSignal<void()>("AnimationEnded", &mEnded);
    RegisterSignal<void()>("AnimationLastStep", &mLastStep);
    // Plays toward the visibility that the last held-back request left in mPendingVisible. Without
    // trig-on-signal the slot does nothing.
    RegisterSlot<void()>("TrigAnimation", [this] {
        if (mDescription.trigOnSignal)
            Trigger(mPendingVisible);
    });
    RegisterSlot<void(const std::string&)>("SetImgPath", [this](const std::string& p) { SetImgPath(p); });
    // Cancelling does not stop a play in progress: the flag waits until the next Trigger uses it
    // up.
    RegisterSlot<void()>("CancelAnimation", [this] { mCancelled = true; });
    RegisterSlot<void()>("ResetAnimationCancelled", [this] { mCancelled = false; });
    RegisterSlot<void(double)>("SetRelativeSpeed", [this](double s) { SetRelativeSpeed(s); });
    RegisterSlot<void(int)>("SetReversed", [this](int v) { SetReversed(v); });
    RegisterSlot<void(int)>("SetEnabled", [this](int v) { mDescription.enabled = v != 0; });
    if (mComponent == nullptr)
        return;
    mComponent->AddListener(this);
    if (!mDescription.imgPath.empty() &&
        !mComponent->ReloadImage(kImageKey, mDescription.imgPath + mDescription.imgExt))
        throw CException("Can't find image strip " + mDescription.imgPath + " for slider " +
                             mComponent->GetComponentName(),
                         kImageStripAnimationSource, __LINE__);
}

Animation::~Animation()
{
    // The timer stops while the derived object still exists, so no tick can reach timerCallback
    // during destruction.
    stopTimer();
}

// N frames have N - 1 gaps, so 1000 ms, 11 steps and speed 2 give 1000 / (10 * 2) = 50 ms. A speed
// of zero or below counts as 1 here, which keeps the divisor above zero.
int Animation::IntervalMs() const
{
    // A single frame has no interval between frames: the next tick ends it.
    const double frames = std::max(1, mDescription.nbStep - 1);
    const double speed = mSpeed > 0.0f ? mSpeed : 1.0;
    return static_cast<int>(mDescription.timeMs / (frames * speed));
}

// Returning true lets the requested change go ahead at once, false holds it back.
bool Animation::onSmartComponentVisibilityRequested(SmartComponent*, bool visible)
{
    if (!mDescription.enabled)
        return true;
    // The first request normally only records the starting visibility, so that a component does
    // not animate when it gets its initial state.
    if (!mFirstRequestSeen) {
        mFirstRequestSeen = true;
        if (!mDescription.trigEvenOnFirstTime) {
            mTargetVisible = visible;
            return true;
        }
    }
    // A request for the visibility already aimed at is refused, so repeating it does not restart a
    // running play.
    if (visible == mTargetVisible)
        return false;
    if (!mDescription.trigOnSignal)
        return Trigger(visible);
    mPendingVisible = visible;
    // The direction that this type does not animate needs no signal and passes at once. Other
    // requests wait in mPendingVisible for "TrigAnimation".
    if ((mDescription.type == "hide" && visible) || (mDescription.type == "show" && !visible)) {
        mTargetVisible = visible;
        return true;
    }
    return false;
}

bool Animation::Trigger(bool visible)
{
    if (!mDescription.enabled)
        return false;
    // One cancel swallows one trigger: the flag is cleared, and the target, step and timer stay
    // untouched.
    if (mCancelled) {
        mCancelled = false;
        return false;
    }
    mTargetVisible = visible;
    CLog::Log("gui", kLogNotice, "I'm visible ", visible ? 1 : 0, " :",
              mComponent != nullptr ? mComponent->GetComponentName() : std::string(), " for animation ",
              GetListenerName());
    mStep = 0;
    mStartNs = DeclarativeUI::ActionClock::NowNs();
    stopTimer();
    if (mComponent == nullptr)
        return false;
    if (visible) {
        // The qualified call runs JUCE's own setVisible and bypasses any override, so it is not
        // handled as a new request. The component must be visible before the first frame of a
        // "show".
        mComponent->juce::Component::setVisible(true);
        if (mDescription.type == "show") {
            Start();
            return false;
        }
        return mDescription.type == "hide";
    }
    if (mDescription.type != "hide")
        return true;
    // The component stays visible while the hide plays; false holds the change back, and
    // timerCallback hides it at the end.
    Start();
    return false;
}

void Animation::Start()
{
    PreloadImages();
    if (mDescription.drawAsImage)
        mComponent->SetUseSnapshot(true, true);
    mStarted();
    // The first step is drawn at once instead of one interval later. At speed zero it waits until
    // SetRelativeSpeed resumes.
    if (mSpeed != 0.0f)
        timerCallback();
}

void Animation::PreloadImages()
{
    if (!mDescription.preloadImages || mDescription.imgPath.empty() || mComponent == nullptr)
        return;
    // Strip frames count from 1. The images are dropped here; the calls only bring any loading
    // forward, ahead of the first tick.
    for (int32_t i = 1; i <= mDescription.nbStep; ++i)
        (void)mComponent->GetImageFromStrip(kImageKey, i);
}

void Animation::onSmartComponentStateChanged(SmartComponent* component)
{
    auto* button = dynamic_cast<ButtonBase*>(component);
    if (button == nullptr)
        return;
    const bool on = button->GetToggleState();
    if ((on && mDescription.type == "on") || (!on && mDescription.type == "off")) {
        mStep = 0;
        stopTimer();
        timerCallback();
    }
}

void Animation::ShowFrame(int32_t step)
{
    // Steps count from 0 and frames from 1. With 10 steps, step 0 shows frame 1, or frame 10 when
    // reversed.
    const int32_t frame = mDescription.reversed ? mDescription.nbStep - step - 1 : step;
    mShownFrame = frame + 1;
    mComponent->SetPrerenderedImage(mComponent->GetImageFromStrip(kImageKey, mShownFrame));
}

void Animation::timerCallback()
{
    if (mComponent == nullptr)
        return;
    const AnimationDescription& d = mDescription;
    if (d.realTime) {
        const int64_t elapsedMs = (DeclarativeUI::ActionClock::NowNs() - mStartNs) / 1000000;
        // In real time the step follows the clock, so late ticks skip frames: 250 ms into 1000 ms
        // with 20 steps is step 5. A duration of zero goes straight to the end.
        mStep = d.timeMs > 0 ? static_cast<int32_t>(static_cast<double>(elapsedMs) / d.timeMs * d.nbStep) : d.nbStep;
    }
    if (mStep < d.nbStep) {
        if (mStep == d.nbStep - 1)
            mLastStep();
        if (d.alphaBegin >= 0.0f && d.alphaEnd >= 0.0f) {
            // A single frame is the whole fade: it shows the final alpha.
            const double x = d.nbStep > 1 ? static_cast<double>(mStep) / (d.nbStep - 1) : 1.0;
            // The easing is applied to the alpha value itself, not to the progress. From 0 to 1 in
            // 5 steps, step 1 passes 0.25 to it.
            const double eased = ComputeEasing(static_cast<float>(x * (d.alphaEnd - d.alphaBegin) + d.alphaBegin), d.easing);
            const int a = std::clamp(static_cast<int>(std::lround(eased * 255.0)), 0, 255);
            mComponent->setAlpha(static_cast<float>(a) / 255.0f);
        }
        if (!d.imgPath.empty() && !d.drawAsImage)
            ShowFrame(mStep);
        mComponent->repaint();
        ++mStep;
        if (mSpeedChanged)
            mStartNs = DeclarativeUI::ActionClock::NowNs();
        startTimer(std::max(1, IntervalMs()));
        return;
    }
    // Listeners hear of the end before the step, snapshot and visibility are changed below.
    mEnded();
    if (d.resetStepAtEnd)
        mStep = 0;
    if (d.drawAsImage)
        mComponent->SetUseSnapshot(false, true);
    stopTimer();
    if (!mTargetVisible)
        mComponent->juce::Component::setVisible(false);
    // Trigger starts the next round from step 0, and a pending cancel or a disabled animation ends
    // the loop here. The return skips the picture reset below.
    if (d.loop) {
        Trigger(mTargetVisible);
        return;
    }
    if (d.resetStepAtEnd) {
        mShownFrame = 0;
        // An empty image gives the component its own content back; without reset-step-at-end the
        // last frame stays.
        mComponent->SetPrerenderedImage(juce::Image());
        mComponent->repaint();
    }
}

void Animation::SetImgPath(const std::string& path)
{
    mDescription.imgPath = path;
    if (mComponent == nullptr)
        return;
    // A strip that fails to load is only logged here, whereas the constructor throws.
    if (!path.empty() && !mComponent->ReloadImage(kImageKey, path + mDescription.imgExt))
        CLog::Log("gui", kLogError, "Can't find image strip ", path, " for slider ", mComponent->GetComponentName());
    if (path.empty() || mDescription.drawAsImage)
        return;
    ShowFrame(mStep);
    mComponent->repaint();
}

void Animation::SetRelativeSpeed(double speed)
{
    mSpeedChanged = true;
    // Speed zero is a pause: the timer stops but mStep is kept, and the next other speed draws
    // that step at once.
    if (speed == 0.0) {
        stopTimer();
        mSpeed = 0.0f;
        return;
    }
    const float old = mSpeed;
    mSpeed = static_cast<float>(speed);
    if (old == 0.0f) {
        timerCallback();
        return;
    }
    const int64_t sinceStartMs = (DeclarativeUI::ActionClock::NowNs() - mStartNs) / 1000000;
    startTimer(std::max(1, IntervalMs() - static_cast<int>(sinceStartMs)));
}

void Animation::SetReversed(int value)
{
    const bool r = value > 0;
    if (r == mDescription.reversed)
        return;
    mDescription.reversed = r;
    // Mirroring the step keeps the picture continuous. With 10 steps, a due step 3 becomes 6,
    // which reversed is again frame index 3, and play runs back from there.
    if (isTimerRunning())
        mStep = mDescription.nbStep - mStep - 1;
    else
        Trigger(true);
}

void Animation::onSmartComponentDeleted(SmartComponent* component)
{
    if (component != mComponent)
        return;
    // The pointer is dropped with the timer already stopped; later slot calls find null and leave
    // the component alone.
    stopTimer();
    mComponent = nullptr;
}

}  // namespace Korvane::JuceKorvaneLib
