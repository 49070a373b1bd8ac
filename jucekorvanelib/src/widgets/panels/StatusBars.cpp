/*
 * Shows progress values and status texts as bars, either through a child juce::ProgressBar or by
 * drawing them directly. Start records what to show and Stop ends it, hiding the component if that
 * was asked for. StatusBar leaves reading the value to the toolkit bar, while the
 * IPollingStatusBar kinds compare the watched double with the last shown one on a timer and
 * repaint on a change. StatusBarControlled copies parameter values into mProgress and mStatusText,
 * then picks between Start and a delayed Stop. CreateStatusBarElement builds the bar for an
 * element and binds it when parameters are given.
 */
#include "jucekorvanelib/widgets/panels/StatusBars.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"

namespace Korvane::JuceKorvaneLib {

// ---------------------------------------------------------------- IStatusBar

IStatusBar::~IStatusBar()
{
    stopTimer(kStopTimer);
    stopTimer(kPollTimer);
}

void IStatusBar::SetProgress(double value, bool showPercentage)
{
    // The value is copied into mProgress because Start keeps the address, which must outlive the
    // call. Writing mProgress later changes what a running bar reads.
    mProgress = value;
    Start(&mProgress, showPercentage, {});
}

void IStatusBar::Refresh(double value, bool showPercentage, const std::string& text)
{
    mProgress = value;
    Start(&mProgress, showPercentage, text);
}

void IStatusBar::Remember(const double* progress, bool showPercentage, const std::string& text)
{
    mStatusText = text;
    mShowPercentage = showPercentage;
    mShownValue = progress != nullptr ? *progress : 0.0;
}

void IStatusBar::CloseIfAsked()
{
    if (mCloseOnHide)
        Hide();
}

void IStatusBar::timerCallback(int timerId)
{
    if (timerId == kStopTimer)
        Stop();
    else if (timerId == kPollTimer)
        Poll();
}

bool IStatusBar::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetProgress")
    {
        RegisterSlot<void(double)>("SetProgress",
                                   std::function<void(double)>([this](double v) { SetProgress(v, true); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// ---------------------------------------------------------------- StatusBar

// Tells the bar when it, or a component it lies in, is shown, hidden or
// moved to another parent or window.
class StatusBar::VisibilityWatcher : public juce::ComponentMovementWatcher
{
public:
    explicit VisibilityWatcher(StatusBar& owner) : juce::ComponentMovementWatcher(&owner), mOwner(owner) {}
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override { mOwner.UpdateBarVisibility(); }
    void componentVisibilityChanged() override {}
    // Every change of a visibility flag counts, also while nothing is in a
    // window (the base only reports changes of being on screen).
    void componentVisibilityChanged(juce::Component& component) override
    {
        juce::ComponentMovementWatcher::componentVisibilityChanged(component);
        mOwner.UpdateBarVisibility();
    }
    void componentParentHierarchyChanged(juce::Component& component) override
    {
        // The base registers with the new chain of parents here; without that call, later changes
        // in those parents would go unnoticed.
        juce::ComponentMovementWatcher::componentParentHierarchyChanged(component);
        mOwner.UpdateBarVisibility();
    }
    using juce::ComponentMovementWatcher::componentMovedOrResized;

private:
    StatusBar& mOwner;
};

StatusBar::StatusBar(const std::string& name) : IStatusBar(name), mWatcher(std::make_unique<VisibilityWatcher>(*this)) {}

StatusBar::~StatusBar()
{
    mWatcher.reset();
    if (mBar != nullptr)
        removeChildComponent(mBar.get());
}

bool StatusBar::CouldBeSeen() const
{
    // Only the visibility flags count, up to the topmost parent, not whether there is a window: a
    // visible bar in a hidden panel gives false, a visible bar with visible parents outside any
    // window gives true.
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}

void StatusBar::UpdateBarVisibility()
{
    if (mBar != nullptr)
        mBar->setVisible(CouldBeSeen());
}

// progress must stay valid until Stop, since the toolkit bar keeps a reference to it. With
// percentages the toolkit writes the number itself and text is only remembered.
void StatusBar::Start(const double* progress, bool showPercentage, const std::string& text)
{
    if (mBar != nullptr)
        Stop();
    Remember(progress, showPercentage, text);
    // The toolkit bar reads the value through a reference it never writes.
    mBar = std::make_unique<juce::ProgressBar>(*const_cast<double*>(progress));
    if (const uint32_t colour = TextColour(); colour != kNoColour)
        mBar->setColour(juce::ProgressBar::foregroundColourId, juce::Colour(colour));
    if (!showPercentage)
    {
        mBar->setPercentageDisplay(false);
        mBar->setTextToDisplay(juce::String::fromUTF8(text.c_str()));
    }
    mBar->setBounds(0, 1, getWidth() - 1, getHeight() - 2);
    addChildComponent(mBar.get());
    UpdateBarVisibility();
}

void StatusBar::Stop()
{
    stopTimer(kStopTimer);
    if (mBar != nullptr)
    {
        removeChildComponent(mBar.get());
        mBar.reset();
    }
    CloseIfAsked();
}

// ---------------------------------------------------------------- IPollingStatusBar

std::string IPollingStatusBar::TextFor(double value, bool showPercentage, const std::string& text) const
{
    if (!showPercentage)
        return text;
    // With 0.426 and the text "Loading" this gives "Loading: 43%" when mConcatenate is set and
    // "43%" otherwise. A value out of range leaves just the prefix, which may be empty.
    const std::string prefix = mConcatenate && !text.empty() ? text + ": " : std::string();
    if (!InRange(value))
        return prefix;
    return prefix + std::to_string(std::lround(value * 100.0)) + "%";
}

void IPollingStatusBar::Watch(const std::shared_ptr<const double>& progress, bool showPercentage,
                              const std::string& text)
{
    // Start clears the shared-owner fields, so they are set after it; the other way round the weak
    // reference would be lost and the raw pointer read without a check.
    Start(progress.get(), showPercentage, text);
    mWatchedOwner = progress;
    mWatchesShared = progress != nullptr;
}

IPollingStatusBar::HeldValue IPollingStatusBar::HoldWatched() const
{
    // The returned owner keeps the watched double alive while the caller reads value. An expired
    // owner gives a null value; a plain pointer passed to Start has no such hold and must be kept
    // valid by whoever passed it.
    HeldValue held;
    if (mWatchesShared)
    {
        held.owner = mWatchedOwner.lock();
        if (held.owner == nullptr)
            return held;
    }
    held.value = mWatched;
    return held;
}

void IPollingStatusBar::Start(const double* progress, bool showPercentage, const std::string& text)
{
    mWatchedOwner.reset();
    mWatchesShared = false;
    stopTimer(kStopTimer);
    stopTimer(kPollTimer);
    Remember(progress, showPercentage, text);
    mWatched = progress;
    mRunning = true;
    mLastShown = progress != nullptr ? *progress : 0.0;
    SetText(TextFor(mLastShown, showPercentage, text));
    if (isVisible())
    {
        // SetProgress and Refresh call Start again after writing mProgress, so that value needs no
        // polling while in range. Out of range the poll timer still has to run, as it drives the
        // moving sweep. A bar started while hidden gets its timer in visibilityChanged.
        if (!(mWatched == &mProgress && InRange(mLastShown)))
            startTimer(kPollTimer, mPollInterval);
        repaint();
    }
}

void IPollingStatusBar::Stop()
{
    stopTimer(kStopTimer);
    mRunning = false;
    mProgress = 0.0;
    stopTimer(kPollTimer);
    CloseIfAsked();
}

void IPollingStatusBar::Poll()
{
    const HeldValue held = HoldWatched();
    if (held.value == nullptr)
    {
        // The owner of the watched progress is gone: nothing left to show.
        if (mWatchesShared)
        {
            mWatched = nullptr;
            Stop();
            repaint();
        }
        return;
    }
    // An exact comparison suffices, as mLastShown is a copy of the value. A change to a value out
    // of range repaints but leaves the last text in place.
    if (*held.value != mLastShown)
    {
        mLastShown = *held.value;
        if (mShowPercentage && InRange(mLastShown))
            SetText(TextFor(mLastShown, true, mStatusText));
        repaint();
    }
    else if (!InRange(mLastShown))
    {
        repaint();  // the indeterminate sweep moves
    }
}

void IPollingStatusBar::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (isVisible() && mRunning)
        startTimer(kPollTimer, mPollInterval);
    else
        stopTimer(kPollTimer);
}

// ---------------------------------------------------------------- ProgressBar

std::pair<float, float> ProgressBar::Span(double value, float width, int64_t nowNs)
{
    if (InRange(value))
        return {0.0f, std::min(static_cast<float>(value) * width, width)};
    // A sweep that repeats every 2 s: the time in 100 ns ticks.
    const int64_t ticks = nowNs / 100;
    // The remainder counts milliseconds from 0 to 1999, so a runs from 0 to about 1.4 and a span
    // 0.4 wide enters at the left and leaves at the right. One second into the sweep a is 0.7,
    // which in a width of 200 fills 60 to 140.
    const float a = static_cast<float>((ticks % 20000000) / 10000) * 0.0007f;
    return {std::max((a - 0.4f) * width, 0.0f), std::min(a * width, width)};
}

void ProgressBar::PaintContent(juce::Graphics& g)
{
    if (mFullHide && !mRunning)
        return;
    FillBackground(g);
    const HeldValue held = HoldWatched();
    if (held.value != nullptr && mRunning)
    {
        const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
        const auto [x0, x1] = Span(*held.value, w, DeclarativeUI::ActionClock::NowNs());
        juce::Graphics::ScopedSaveState state(g);
        if (const int sides = GetRoundedCorners(); sides != 0)
        {
            // Bits 1, 2, 4 and 8 name the top, bottom, left and right sides, and a corner is
            // rounded when either side it touches is named: 1 rounds the two top corners, 5 all
            // but the bottom right.
            const bool top = (sides & 1) != 0, bottom = (sides & 2) != 0;
            const bool left = (sides & 4) != 0, right = (sides & 8) != 0;
            const float c = GetScaledCornerSize();
            juce::Path clip;
            clip.addRoundedRectangle(0.0f, 0.0f, w, h, c, c, top || left, top || right, bottom || left,
                                     bottom || right);
            g.reduceClipRegion(clip);
        }
        g.setColour(GetTextDrawable().GetTextColour());
        g.fillRect(x0, 0.0f, x1 - x0, h);
    }
    DrawText(g);
    // The fill has the text's colour: where the text lies over the filled
    // span it is drawn again in the background's colour, so the value stays
    // readable at every progress.
    if (mWatched != nullptr && mRunning && GetTextDisplay() && !GetTextDrawable().IsInvisible())
    {
        const float w = static_cast<float>(getWidth());
        const auto [x0, x1] = Span(*mWatched, w, DeclarativeUI::ActionClock::NowNs());
        if (x1 > x0)
        {
            juce::Graphics::ScopedSaveState state(g);
            g.reduceClipRegion(juce::Rectangle<float>(x0, 0.0f, x1 - x0, static_cast<float>(getHeight()))
                                   .getSmallestIntegerContainer());
            TextDrawable inverse(GetTextDrawable());
            // The copy drops its repaint handler before it is recoloured, so that recolouring
            // cannot request another repaint during painting.
            inverse.SetRepaintHandler(nullptr);
            inverse.SetTextColour(GetBackground().GetColour());
            const auto origin = GetLocalBounds().getTopLeft();
            g.addTransform(juce::AffineTransform::translation(origin.x, origin.y));
            inverse.Draw(g);
        }
    }
}

// ---------------------------------------------------------------- CircularStatusBar

CircularStatusBar::CircularStatusBar(const std::string& name, float radius, float thickness)
    : IPollingStatusBar(name), mRadius(radius), mThickness(thickness)
{
}

void CircularStatusBar::PaintContent(juce::Graphics& g)
{
    FillBackground(g);
    const HeldValue held = HoldWatched();
    if (!mRunning || held.value == nullptr)
        return;
    const double v = *held.value;
    // The arc and the text exclude each other: a value out of range has no arc to show, so the
    // text stands in for it.
    if (!InRange(v))
    {
        DrawText(g);
        return;
    }
    const float s = GetScaleFactor();
    juce::Path arc;
    // Angles run clockwise from the top, so 0.25 draws a quarter circle that ends at the right.
    arc.addCentredArc(static_cast<float>(getWidth()) / 2.0f, static_cast<float>(getHeight()) / 2.0f, s * mRadius,
                      s * mRadius, 0.0f, 0.0f, static_cast<float>(v * juce::MathConstants<double>::twoPi), true);
    juce::Path stroke;
    juce::PathStrokeType(s * mThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath(stroke, arc);
    g.setColour(GetTextDrawable().GetTextColour());
    g.fillPath(stroke);
}

// ---------------------------------------------------------------- controlled

template <class T>
template <class... Args>
StatusBarControlled<T>::StatusBarControlled(DeclarativeUI::IParameterControllerGenerator* generator,
                                            const std::vector<int>& ids, Args&&... args)
    : T(std::forward<Args>(args)...), IViewControlled(generator, ids, this)
{
    if (!ids.empty())
    {
        // The first parameter may lack a controller but must not be a data one, while the second
        // must have a controller and it must be data. A failed check throws, so no bar is created.
        if (auto* c = GetParameterControllerAt(0); c != nullptr && c->IsData())
            throw std::runtime_error("StatusBar first param should be a float (Progress)");
        mProgressId = ids[0];
    }
    if (ids.size() > 1)
    {
        if (auto* c = GetParameterControllerAt(1); c == nullptr || !c->IsData())
            throw std::runtime_error("StatusBar first param should be data (Status)");
        mStatusId = ids[1];
    }
}

template <class T>
void StatusBarControlled<T>::UpdateViewFromModel(int paramId)
{
    if (paramId == mProgressId)
    {
        if (auto* c = GetParameterController(mProgressId))
            this->mProgress = c->GetValue();
    }
    else if (paramId == mStatusId)
    {
        if (auto* c = GetParameterController(mStatusId))
        {
            const auto data = c->GetData();
            this->mStatusText.clear();
            if (data.data != nullptr && data.size > 0)
                this->mStatusText.assign(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
            // The data can hold bytes past a terminator, so the text ends at the first zero byte:
            // "Done" followed by a zero and leftovers gives "Done".
            if (const auto end = this->mStatusText.find('\0'); end != std::string::npos)
                this->mStatusText.resize(end);
        }
    }
    // A hidden bar only stores the new values; this method starts and times nothing until an
    // update arrives while it is visible.
    if (!this->isVisible())
        return;
    // Start assigns its text argument to mStatusText, so it is given a string apart from that
    // member.
    const double p = this->mProgress;
    const std::string text = this->mStatusText;
    // Between 0 and 1 the percentage shows, so 0.5 runs the bar. At 0 or 1 without a text nothing
    // is restarted and the bar is stopped after mTimeToHide. With a text, both show it, but only 1
    // sets the delay that ends it.
    if (text.empty() || (p > 0.0 && p < 1.0))
    {
        if (p > 0.0 && p < 1.0)
            this->Start(&this->mProgress, true, text);
        else if (!this->isTimerRunning(IStatusBar::kStopTimer))
            this->startTimer(IStatusBar::kStopTimer, mTimeToHide);
    }
    else
    {
        this->Start(&this->mProgress, false, text);
        if (p >= 1.0 && !this->isTimerRunning(IStatusBar::kStopTimer))
            this->startTimer(IStatusBar::kStopTimer, mTimeToHide);
    }
    this->repaint();
}

// The member functions are defined only here, so the three bar kinds are instantiated for other
// users of the header. The constructor is itself a template and is not covered; Make instantiates
// it.
template class StatusBarControlled<StatusBar>;
template class StatusBarControlled<ProgressBar>;
template class StatusBarControlled<CircularStatusBar>;

// ---------------------------------------------------------------- elements

namespace {

// A bar bound to parameters takes their names (tooltip name, colour,
// macro parameter) and joins the parameter tooltips like every parameter
// widget.
template <class T, class... Args>
DeclarativeUI::SmartComponent* Make(const DeclarativeUI::ParametersAttributes& params, const XmlNode* node,
                                    DeclarativeUI::SShared& shared, const std::string& name,
                                    Args&&... args)
{
    const std::vector<int32_t> ids = params.List();
    if (ids.empty() || ids.front() < 0)
        return new T(name, std::forward<Args>(args)...);
    // The unique_ptr frees the bar if a later step throws; release then hands it to the caller,
    // who owns the raw pointer.
    auto bar = std::make_unique<StatusBarControlled<T>>(shared.mControllerGenerator,
                                                        std::vector<int>(ids.begin(), ids.end()), name,
                                                        std::forward<Args>(args)...);
    DeclarativeUI::ApplyParameterNames(node, name, shared, params, *bar, false);
    // Read on the element only: a style gives only the circular bar's sizes.
    bar->SetTimeToHide(GetAttributeValue<int32_t>("time-to-hide", node, nullptr, 1000, shared.mNumericConstants,
                                                  std::numeric_limits<int32_t>::max()));
    bar->SetCloseOnHide(GetBoolAttribute("close-on-hide", node, nullptr, false, shared.mNumericConstants));
    DeclarativeUI::RegisterParamTooltip(bar.get(), *bar, shared.mParamTooltipManager, params);
    return bar.release();
}

}  // namespace

DeclarativeUI::SmartComponent* CreateStatusBarElement(const std::string& element, const XmlNode* node,
                                                      const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    if (element == "progressbar")
    {
        // Make returns either a ProgressBar or a StatusBarControlled built on it, so the cast
        // holds in both cases.
        auto* bar = static_cast<ProgressBar*>(Make<ProgressBar>(params, node, shared, name));
        bar->SetFullHide(GetBoolAttribute("full-hide", node, nullptr, false, shared.mNumericConstants));
        bar->SetConcatenatePercentAndStatus(
            GetBoolAttribute("concatenate-percent-and-status", node, nullptr, false, shared.mNumericConstants));
        return bar;
    }
    if (element == "circularstatusbar")
    {
        const XmlNode* style = shared.GetStyle(node);
        const float radius = GetRequiredFloatAttributeWithMax("radius", node, style, shared.mNumericConstants, name,
                                                              std::numeric_limits<float>::max());
        const float thickness = GetRequiredFloatAttributeWithMax("thickness", node, style, shared.mNumericConstants, name,
                                                                 std::numeric_limits<float>::max());
        return Make<CircularStatusBar>(params, node, shared, name, radius, thickness);
    }
    // Any other name gives the plain StatusBar, not only "statusbar".
    return Make<StatusBar>(params, node, shared, name);
}

}  // namespace Korvane::JuceKorvaneLib
