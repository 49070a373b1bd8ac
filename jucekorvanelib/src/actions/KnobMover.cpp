#include "jucekorvanelib/actions/KnobMover.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/CException.h"
#include "jucekorvanelib/widgets/knobs/Slider.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kKnobMoverSource = "jucekorvanelib/src/actions/KnobMover";

// Hands back the value as OwnValue gives it, without replacing string constants, and throws when
// the attribute is absent.
std::string Required(const XmlNode* node, const char* name, const char* source)
{
    auto value = Actions::OwnValue(node, name);
    if (!value)
        throw CException(std::string("Attribute (") + name + ") required not defined", source, __LINE__);
    return *value;
}

// The value the slider shows for its first parameter: snapped to its steps
// and mirrored when reversed.
float DisplayedValue(Slider* slider)
{
    // The middle, 0.5, is also the resting end of the movement, so a slider without a readable
    // value gets equal start and end values and its copy stands still.
    if (slider == nullptr || !slider->HasController())
        return 0.5f;
    try {
        return slider->QuantizeValue(slider->GetParameterControllerAt(0)->GetValue());
    } catch (const std::exception&) {
        return 0.5f;
    }
}

}  // namespace

// ------------------------------------------------------------------ copies

FakeSlider::FakeSlider(Slider* slider)
    : SmartComponent("Fake " + (slider != nullptr ? slider->GetComponentName() : std::string())), mSlider(slider)
{
}

FakeSlider::~FakeSlider()
{
    mSlider = nullptr;
}

void FakeSlider::PaintContent(juce::Graphics& g)
{
    if (mSlider == nullptr)
        return;
    // The painted position comes from the copy's own value, so the real slider's parameter is not
    // touched by the animation.
    const float v = currentValue;
    const int W = getWidth();
    const int H = getHeight();
    // The view kind is the slider's style: 0 a strip knob, 1 a vertical and
    // 4 a horizontal fader.
    const int32_t viewKind = mSlider->GetStyle();
    const int32_t n = mSlider->GetImageCount();
    if (viewKind == 0 || ((viewKind == 1 || viewKind == 4) && n > 0)) {
        // The clamp is needed at full value: with 64 frames, 0.5 gives index 32, while 1.0 gives
        // 64 and is held at 63. Strip frames count from 1, hence index + 1 below.
        const int index = n > 0 ? std::clamp(static_cast<int>(static_cast<float>(n) * v), 0, n - 1) : 0;
        const juce::Image frame = mSlider->GetImageFromStrip("image", index + 1);
        if (frame.isValid())
            g.drawImage(frame, 0, 0, W, H, 0, 0, frame.getWidth(), frame.getHeight(), false);
        return;
    }
    const juce::Image image = mSlider->GetImage("image");
    // The sizes are checked because the scaling below divides by the image's width or height.
    if (!image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return;
    if (viewKind == 1) {
        // The cap is scaled to the full width with its proportions kept, and value 1 is at the
        // top. A 40 x 20 image in a 20 x 110 copy is 10 high and has 100 of travel, so 0.25 puts
        // it at y = 75.
        const int h = static_cast<int>(static_cast<double>(image.getHeight()) * W / image.getWidth());
        const int y = static_cast<int>((1.0f - v) * static_cast<float>(H - h));
        g.drawImage(image, 0, y, W, h, 0, 0, image.getWidth(), image.getHeight(), false);
    } else if (viewKind == 4) {
        // Here the cap fills the height and value 0 is at the left: with 100 of travel, 0.25 gives
        // x = 25.
        const int w = static_cast<int>(static_cast<double>(image.getWidth()) * H / image.getHeight());
        const int x = static_cast<int>(static_cast<float>(W - w) * v);
        g.drawImage(image, x, 0, w, H, 0, 0, image.getWidth(), image.getHeight(), false);
    }
}

FakeComponent::FakeComponent(SmartComponent* component)
    : SmartComponent("Fake " + (component != nullptr ? component->GetComponentName() : std::string())),
      mComponent(component)
{
}

FakeComponent::~FakeComponent()
{
    mComponent = nullptr;
}

void FakeComponent::PaintContent(juce::Graphics& g)
{
    // The real component draws its content straight into the copy's graphics, so it need not be
    // visible itself.
    if (mComponent != nullptr)
        mComponent->PaintContent(g);
}

// ------------------------------------------------------------------ knob mover

ISmartComponentListener* KnobMover::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const auto name = Actions::OwnValue(node, "component");
    if (!name)
        throw CException("Attribute (component) required not defined", "jucekorvanelib/src/DeclarativeUI/UIBuilder",
                         __LINE__);
    const std::string resolved = shared.ResolveText(*name, shared.mStringConstants);
    SmartComponent* target = Actions::FindComponent(shared, resolved);
    if (target == nullptr)
        throw CException("Widget (" + resolved + ") not found on node knob-mover",
                         "jucekorvanelib/src/DeclarativeUI/UIBuilder", __LINE__);
    KnobMoverAttribute a;
    a.time = Actions::PlainInt(Required(node, "time-ms", kKnobMoverSource));
    a.nbStep = Actions::PlainInt(Required(node, "nb-step", kKnobMoverSource));
    a.type = Required(node, "type", kKnobMoverSource);
    // The tick interval is time / nb-step: at least one step is needed.
    if (a.nbStep < 1)
        throw CException("Invalid nb-step for knob mover: it must be 1 or more, not " + std::to_string(a.nbStep) + ".",
                         kKnobMoverSource, __LINE__);
    if (a.type != "show" && a.type != "hide")
        throw CException("Invalid type for knob mover: valid types are 'show' and 'hide'.", kKnobMoverSource, __LINE__);
    // The unique_ptr frees the mover if GetComponents throws on a bad child; only a complete mover
    // is released to the caller.
    auto mover = std::make_unique<KnobMover>(title, target, a);
    mover->GetComponents(node, shared);
    return mover.release();
}

KnobMover::KnobMover(const std::string& title, SmartComponent* target, const KnobMoverAttribute& attributes)
    : ISmartComponentListener(title), mTarget(target), mAttributes(attributes)
{
    // Repeats the lower limit for movers built without Create, because StartAnimation divides by
    // nbStep.
    mAttributes.nbStep = std::max(1, mAttributes.nbStep);
    RegisterSlot<void()>("StartAnimation", [this] { StartAnimation(); });
    RegisterSlot<void()>("StopAnimation", [this] { StopAnimation(); });
    RegisterSignal<void()>("AnimationEnded", &mEnded);
    RegisterSignal<void()>("AnimationLastStep", &mLastStep);
    if (mTarget != nullptr)
        mTarget->AddListener(this);
}

KnobMover::~KnobMover()
{
    stopTimer();
    ClearCopies();
}

void KnobMover::ClearCopies()
{
    // The copies are children of the target: they leave it before they go.
    for (auto& s : mSliders)
        if (auto* parent = s->getParentComponent())
            parent->removeChildComponent(s.get());
    for (auto& c : mComponents)
        if (auto* parent = c->getParentComponent())
            parent->removeChildComponent(c.get());
    mSliders.clear();
    mComponents.clear();
}

void KnobMover::GetComponents(const XmlNode* node, SShared& shared)
{
    // Existing copies go first, so a second call replaces the set instead of adding to it.
    ClearCopies();
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        const std::string element = DeclarativeUI::NodeNameOf(child);
        if (element != "knob" && element != "smartcomponent")
            throw CException("[Fake Animator] Unknown node " + element,
                             "Korvane::JuceKorvaneLib::KnobMover::GetComponents", __LINE__);
        const auto name = Actions::OwnText(child, "title", shared);
        if (!name)
            throw CException("Attribute (title) required not defined", kKnobMoverSource, __LINE__);
        SmartComponent* component = Actions::FindComponent(shared, *name);
        if (component == nullptr)
            throw CException("The child component " + *name + " has not been found.", kKnobMoverSource, __LINE__);
        if (element == "knob") {
            // A "knob" copy needs a real slider, since it reads the style, the images and the
            // parameter value from it.
            auto* slider = dynamic_cast<Slider*>(component);
            if (slider == nullptr)
                throw CException("The child component " + *name + " is not a slider.", kKnobMoverSource, __LINE__);
            mSliders.push_back(std::make_unique<FakeSlider>(slider));
        } else {
            mComponents.push_back(std::make_unique<FakeComponent>(component));
        }
    }
    if (mTarget == nullptr)
        return;
    // Each copy is brought to the front as it is placed, so later copies lie over earlier ones and
    // component copies over slider copies. toFront(false) leaves the keyboard focus where it is.
    const auto place = [this](SmartComponent* copy, const juce::Component* real) {
        SyncBounds(copy, real);
        mTarget->addChildComponent(copy);
        copy->toFront(false);
        copy->juce::Component::setVisible(false);
    };
    for (auto& s : mSliders)
        place(s.get(), s->GetSlider());
    for (auto& c : mComponents)
        place(c.get(), c->GetComponent());
    mTarget->juce::Component::setVisible(false);
}

void KnobMover::SyncBounds(SmartComponent* copy, const juce::Component* real)
{
    // The bounds are taken over unconverted, so the copy covers the real component only where both
    // parents share the same origin.
    if (real != nullptr && real->getBounds() != copy->getBounds())
        copy->setBounds(real->getBounds());
}

void KnobMover::StartAnimation()
{
    // The target is gone after its deletion: nothing to animate.
    if (mTarget == nullptr)
        return;
    stopTimer();
    const bool show = mAttributes.type == "show";
    for (auto& s : mSliders) {
        // The value is read at each start, so a parameter changed since the last play is
        // respected. A "show" of a slider at 0.8 runs from 0.5 toward 0.8, a "hide" from 0.8
        // toward 0.5.
        const float shown = DisplayedValue(s->GetSlider());
        s->startValue = show ? 0.5f : shown;
        s->currentValue = s->startValue;
        s->endValue = show ? shown : 0.5f;
        SyncBounds(s.get(), s->GetSlider());
        s->juce::Component::setVisible(true);
    }
    for (auto& c : mComponents) {
        SyncBounds(c.get(), c->GetComponent());
        c->juce::Component::setVisible(true);
        c->setAlpha(show ? 0.0f : 1.0f);
    }
    mTarget->juce::Component::setVisible(true);
    // Whole-number division: 500 ms in 20 steps ticks every 25 ms. The lower bound covers a time
    // shorter than the step count.
    startTimer(std::max(1, mAttributes.time / mAttributes.nbStep));
}

void KnobMover::StopAnimation()
{
    // Only the ticks stop: the copies and the target stay on screen as they are, and no signal is
    // sent.
    stopTimer();
}

void KnobMover::timerCallback()
{
    const int32_t n = mAttributes.nbStep;
    const int32_t k = mCounter;
    // With 10 steps, counters 0 to 8 move the copies and 9 closes the play. With a single step the
    // first tick closes it, and "AnimationLastStep" is not sent.
    if (k >= n - 1) {
        stopTimer();
        for (auto& s : mSliders)
            s->juce::Component::setVisible(false);
        // The listeners run while the target is still visible. Component copies are not hidden one
        // by one but disappear with the target.
        mEnded();
        mCounter = 0;
        if (mTarget != nullptr)
            mTarget->juce::Component::setVisible(false);
        return;
    }
    if (k == n - 2)
        mLastStep();
    for (auto& s : mSliders)
        s->currentValue += (s->endValue - s->startValue) / static_cast<float>(n);
    float x = static_cast<float>(k) / static_cast<float>(n);
    if (mAttributes.type == "hide")
        x = 1.0f - x;
    // The alpha is rounded to one of 256 levels: step 5 of 10 gives 127.5, rounded to 128, and so
    // 128 / 255.
    const int alpha = std::clamp(static_cast<int>(std::lround(x * 255.0f)), 0, 255);
    for (auto& c : mComponents)
        c->setAlpha(static_cast<float>(alpha) / 255.0f);
    if (mTarget != nullptr)
        mTarget->repaint();
    ++mCounter;
}

void KnobMover::onSmartComponentDeleted(SmartComponent* component)
{
    if (component != mTarget)
        return;
    stopTimer();
    // The copies leave the target while it can still be reached through their parent pointers;
    // afterwards StartAnimation sees null and returns.
    ClearCopies();
    mTarget = nullptr;
}

}  // namespace Korvane::JuceKorvaneLib
