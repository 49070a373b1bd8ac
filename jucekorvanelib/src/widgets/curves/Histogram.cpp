/*
 * Turns mouse gestures, slots and parameter changes into bar levels between 0 and 1, and paints
 * them. Pointer events go through BarAt and ApplyTool to WriteBar, which updates both the shown
 * level and the parameter, while the shape slots go through WriteAll. Changes from the model come
 * back through UpdateViewFromModel. With a shift, the shown level and the parameter value differ
 * by that rotation, so both directions have to convert. While the timer runs, mValues holds the
 * growing bars and mTargets the levels they are heading for.
 */
#include "jucekorvanelib/widgets/curves/Histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/StandardNumbers.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/actions/Easing.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The line the bar count error reports, kept fixed whatever this file's layout.
constexpr int kBarCountLine = 37;

}  // namespace

Histogram::Histogram(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<int>& ids, int barCount, bool isSigned, float shift, bool feedbackMode)
    : SmartComponent(name),
      IViewControlled(generator, ids, this),
      mIds(ids),
      mBarCount(barCount),
      mSigned(isSigned),
      mShift(shift),
      mDefaultValue(isSigned ? 0.5f : 0.0f),
      mFeedbackMode(feedbackMode)
{
    // A bar index is used directly on the ids, values, targets and locks, so the four lists must
    // have the same length.
    if (static_cast<std::size_t>(barCount) != ids.size())
        throw CException("Histogram: The number of bars is different from the number of parameters",
                         "Histogram.cpp", kBarCountLine);
    mValues.assign(ids.size(), mDefaultValue);
    mTargets.assign(ids.size(), mDefaultValue);
    mLocked.assign(ids.size(), false);
    // Needs mLocked at its full size, since it fills the existing entries and adds none.
    SetRestriction(0);
    RegisterSignal<void()>("AnimationTriggered", &mAnimationTriggered);
    RegisterSlot<void(int)>("SwitchTool", [this](int t) { SetTool(t); });
    RegisterSlot<void(int)>("SwitchRestriction", [this](int r) { SetRestriction(r); });
    RegisterSlot<void()>("Reset", [this] { Reset(); });
    RegisterSlot<void()>("Animate", [this] { Animate(); });
    // The slot name is also the shape key that FillHarmonics compares, so a new shape needs the
    // same spelling in both places.
    for (const char* shape : {"SineHarmonics", "SawtoothHarmonics", "TriangleHarmonics", "SquareHarmonics",
                              "TrianglePhases"})
        RegisterSlot<void()>(shape, [this, s = std::string(shape)] { FillHarmonics(s); });
}

Histogram::~Histogram()
{
    // Stops the callbacks while the vectors that timerCallback uses still exist.
    stopTimer();
}

Histogram* Histogram::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto text = [node](const char* attribute) -> std::optional<std::string> {
        if (const XmlAttribute* a = DeclarativeUI::OwnAttribute(node, attribute))
            return DeclarativeUI::AttributeText(a);
        return std::nullopt;
    };
    auto flag = [&](const char* attribute) {
        const auto t = text(attribute);
        // Only text that atoi reads as 1 sets a flag; a missing attribute or the word "true"
        // leaves it off.
        return t && std::atoi(t->c_str()) == 1;
    };
    const bool isSigned = flag("signed");
    const bool feedback = flag("feedback-mode");
    float shift = 0.0f;
    if (const auto t = text("shift"))
        shift = StandardStof(*t);
    // Without "bars-count" the element must list 16 parameters, or the constructor throws.
    int bars = 16;
    if (const auto t = text("bars-count"))
        bars = std::atoi(t->c_str());
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    auto* h = new Histogram(name, shared.mControllerGenerator, params.List(), bars, isSigned, shift, feedback);
    if (const auto t = text("tooltip-text"))
        h->SetTooltipLabel(*t);
    return h;
}

// Pattern 1 leaves the odd harmonics free, 2 the even ones, 3 the powers of two (1, 2, 4, 8) and 4
// three times a power of two (3, 6, 12). Other numbers lock nothing.
bool Histogram::IsLockedBy(int restriction, int h)
{
    // v & (v - 1) clears the lowest set bit, so the result is zero just for powers of two: 8 & 7
    // is 0, but 6 & 5 is 4.
    auto powerOfTwo = [](int v) { return v > 0 && (v & (v - 1)) == 0; };
    switch (restriction) {
    case 1:
        return h % 2 == 0;
    case 2:
        return h % 2 == 1;
    case 3:
        return !powerOfTwo(h);
    case 4:
        return !(h % 3 == 0 && powerOfTwo(h / 3));
    default:
        return false;
    }
}

void Histogram::SetRestriction(int restriction)
{
    mRestriction = restriction;
    // Bars are indexed from 0 and harmonics from 1, hence the + 1. Locking a bar leaves its
    // present level alone.
    for (std::size_t i = 0; i < mLocked.size(); ++i)
        mLocked[i] = IsLockedBy(restriction, static_cast<int>(i) + 1);
    repaint();
}

// Positions outside the widget are clamped, so a drag that leaves it keeps editing the nearest
// edge. At 160 pixels wide with 16 bars, x = 35 gives 560 / 160, bar 3; at 100 pixels high, y = 25
// gives level 0.75.
std::pair<int, float> Histogram::BarAt(float x, float y) const
{
    const float w = static_cast<float>(std::max(getWidth(), 1));
    const float h = static_cast<float>(std::max(getHeight(), 1));
    // At x = w the division yields mBarCount itself, one past the end, so the result is capped at
    // the last bar.
    const int bar = std::min(mBarCount - 1, static_cast<int>(std::clamp(x, 0.0f, w)) * mBarCount / static_cast<int>(w));
    const float level = std::min(1.0f, (h - std::clamp(y, 0.0f, h)) / h);
    return {std::max(bar, 0), level};
}

void Histogram::WriteBar(int bar, float level)
{
    if (bar < 0 || bar >= mBarCount || mLocked[static_cast<std::size_t>(bar)])
        return;
    const int id = mIds[static_cast<std::size_t>(bar)];
    DeclarativeUI::IParameterController* c = GetParameterController(id);
    float& shown = mValues[static_cast<std::size_t>(bar)];
    const float previous = shown;
    float p = level;
    if (c != nullptr && c->IsDiscrete()) {
        const int n = c->GetNbValues();
        // A discrete parameter takes a step, not a free level. With 4 values, level 0.75 gives g =
        // 3, which is rotated by half the range to step 1 and sent as 1/3.
        const int g = std::clamp(static_cast<int>(static_cast<float>(n) * level), 0, std::max(n - 1, 0));
        int step = (g + n / 2) % std::max(n, 1) + (n % 2 == 1 ? 1 : 0);
        step = std::min(step, std::max(n - 1, 0));
        p = n > 1 ? static_cast<float>(step) / static_cast<float>(n - 1) : 0.0f;
        SetParamValue(id, p, true);
    } else {
        // With shift 0.5, level 0.75 is sent as 0.25. Adding the shift again for the shown level
        // brings back 0.75, so the bar stays under the pointer.
        if (mShift != 0.0f)
            p = std::fmod(mShift + level, 1.0f);
        SetParamValue(id, p, false);
    }
    shown = mShift != 0.0f ? std::fmod(mShift + p, 1.0f) : p;
    if (shown == 0.0f && previous > mDefaultValue)
        shown = 1.0f;
}

// A tool set by the slot wins over the modifiers. In kByModifiers the right button is tested
// first, then Shift, then Alt.
int Histogram::ResolveTool(const juce::MouseEvent& e) const
{
    if (mTool != kByModifiers)
        return mTool;
    if (e.mods.isRightButtonDown())
        return kReset;
    if (e.mods.isShiftDown())
        return kLine;
    if (e.mods.isAltDown())
        return kScale;
    return kDraw;
}

void Histogram::ApplyTool(const juce::MouseEvent& e)
{
    const auto [bar, level] = BarAt(e.position.x, e.position.y);
    mCurrentBar = bar;
    mCurrentLevel = level;
    const int from = std::min(mPressBar, bar);
    const int to = std::max(mPressBar, bar);
    switch (ResolveTool(e)) {
    case kDraw:
        WriteBar(bar, level);
        break;
    case kLine:
        for (int i = from; i <= to; ++i) {
            // t is 0 at the press bar and 1 under the pointer, in either direction, because both
            // differences change sign together. Pressing bar 2 at 0.2 and dragging to bar 6 at 1.0
            // gives bar 4 the level 0.6.
            const float t = to > from ? static_cast<float>(i - mPressBar) / static_cast<float>(bar - mPressBar) : 0.0f;
            WriteBar(i, mPressLevel + (level - mPressLevel) * t);
        }
        break;
    case kReset:
        for (int i = from; i <= to; ++i)
            WriteBar(i, mDefaultValue);
        break;
    case kScale:
        // The press only records the anchor, as there is no movement to scale by yet. The anchor
        // then moves with each event, so the factors multiply up: at 200 pixels high, 20 pixels up
        // is 1.1 and takes 0.5 to 0.55.
        if (mDragged) {
            const float h = static_cast<float>(std::max(getHeight(), 1));
            const float factor = (mScaleAnchor - e.position.y) / h + 1.0f;
            for (int i = 0; i < mBarCount; ++i) {
                const float v = mValues[static_cast<std::size_t>(i)];
                // Bars resting at the default do not take part in the scaling.
                if (v != mDefaultValue)
                    WriteBar(i, std::clamp(v * factor, 0.0f, 1.0f));
            }
        }
        mScaleAnchor = e.position.y;
        break;
    default:
        break;
    }
    repaint();
}

void Histogram::mouseDown(const juce::MouseEvent& e)
{
    mPressed = true;
    const auto [bar, level] = BarAt(e.position.x, e.position.y);
    mPressBar = bar;
    mPressLevel = level;
    ApplyTool(e);
}

void Histogram::mouseDrag(const juce::MouseEvent& e)
{
    // Set before ApplyTool, because the scale tool checks it.
    mDragged = true;
    if (mPressed)
        ApplyTool(e);
}

void Histogram::mouseUp(const juce::MouseEvent&)
{
    mPressed = mDragged = false;
    mPressBar = -1;
    mPressLevel = -1.0f;
}

void Histogram::mouseDoubleClick(const juce::MouseEvent& e)
{
    const int bar = BarAt(e.position.x, e.position.y).first;
    const int id = mIds[static_cast<std::size_t>(bar)];
    // Uses the parameter's own default rather than mDefaultValue, and goes to the parameter
    // directly instead of through WriteBar.
    SetParamValue(id, GetParameterController(id)->GetDefaultValue(), true);
}

void Histogram::mouseMove(const juce::MouseEvent& e)
{
    const int bar = BarAt(e.position.x, e.position.y).first;
    DeclarativeUI::IParameterController* c = GetParameterController(mIds[static_cast<std::size_t>(bar)]);
    std::string value;
    if (c != nullptr && c->IsDiscrete()) {
        value = c->GetValueText();
    } else {
        char text[32];
        // Shows the bar's displayed level, with the shift included, whereas a discrete parameter
        // supplies its own text.
        std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(mValues[static_cast<std::size_t>(bar)]));
        value = text;
    }
    SetTooltipText("Harmonic " + std::to_string(bar + 1) + " " + (mTooltipLabel.empty() ? "Level" : mTooltipLabel) +
                   ": " + value);
}

// Expects at least mBarCount values and does not consult the locks.
void Histogram::WriteAll(const std::vector<float>& values)
{
    for (int i = 0; i < mBarCount; ++i) {
        mValues[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
        SetParamValue(mIds[static_cast<std::size_t>(i)], values[static_cast<std::size_t>(i)], true);
    }
    repaint();
}

void Histogram::Reset()
{
    WriteAll(std::vector<float>(static_cast<std::size_t>(mBarCount), 0.0f));
}

// Harmonic 3, for example, gets 1/3 for the sawtooth and the square and 1/9 for the triangle. The
// phases are 0.5 at harmonics 3, 7, 11 and so on. An unknown shape leaves zeros.
void Histogram::FillHarmonics(const std::string& shape)
{
    std::vector<float> v(static_cast<std::size_t>(mBarCount), 0.0f);
    for (int i = 0; i < mBarCount; ++i) {
        const int h = i + 1;
        const float fh = static_cast<float>(h);
        float& x = v[static_cast<std::size_t>(i)];
        if (shape == "SineHarmonics")
            x = h == 1 ? 1.0f : 0.0f;
        else if (shape == "SawtoothHarmonics")
            x = 1.0f / fh;
        else if (shape == "TriangleHarmonics")
            x = h % 2 == 1 ? 1.0f / (fh * fh) : 0.0f;
        else if (shape == "SquareHarmonics")
            x = h % 2 == 1 ? 1.0f / fh : 0.0f;
        else if (shape == "TrianglePhases")
            x = h % 4 == 3 ? 0.5f : 0.0f;
    }
    WriteAll(v);
}

void Histogram::Animate()
{
    // A second start would copy the half-grown bars into mTargets and lose the real levels.
    if (isTimerRunning())
        return;
    mTargets = mValues;
    std::fill(mValues.begin(), mValues.end(), mDefaultValue);
    mAnimationStep = 0;
    startTimer(kAnimationPeriodMs);
    mAnimationTriggered();
    repaint();
}

void Histogram::timerCallback()
{
    // The bars grow along the quartic ease-in-out curve over ten steps.
    static const int32_t kInOutQuart = GetEasingTypeFromString("InOutQuart");
    const float k = static_cast<float>(mAnimationStep) * 0.1f;
    const float e = ComputeEasing(k, kInOutQuart);
    bool reached = true;
    for (std::size_t i = 0; i < mValues.size(); ++i) {
        const float t = mTargets[i];
        float& v = mValues[i];
        // Bars start at the default and min or max stops them exactly on the target, which is why
        // the == test below can succeed. For a signed bar with target 0.8, 0.8 * e + 0.5 is capped
        // from e = 0.375 on.
        if (!mSigned || t >= 0.5f)
            v = std::min(t * e + mDefaultValue, t);
        else
            v = std::max(mDefaultValue - (1.0f - t) * e, t);
        reached = reached && v == t;
    }
    if (reached) {
        mValues = mTargets;
        stopTimer();
    }
    ++mAnimationStep;
    repaint();
}

void Histogram::UpdateViewFromModel(int paramId)
{
    const auto it = std::find(mIds.begin(), mIds.end(), paramId);
    if (it == mIds.end())
        return;
    const std::size_t bar = static_cast<std::size_t>(it - mIds.begin());
    DeclarativeUI::IParameterController* c = GetParameterController(paramId);
    float b = c->GetValue();
    // During the animation mValues is only an intermediate picture, so the last real level is in
    // mTargets.
    const float previous = isTimerRunning() ? mTargets[bar] : mValues[bar];
    if (mShift != 0.0f && c->IsDiscrete()) {
        const int n = c->GetNbValues();
        const int g = std::clamp(static_cast<int>(static_cast<float>(n) * b), 0, std::max(n - 1, 0));
        // The index is rotated by half the range: with 4 values, 1/3 is index 1, becomes 3 and
        // shows as 1.
        b = n > 1 ? static_cast<float>((g + n / 2) % n) / static_cast<float>(n - 1) : 0.0f;
    } else if (mShift != 0.0f) {
        b = std::fmod(mShift + b, 1.0f);
        // A full bar and an empty one are the same value after wrapping: with shift 0.5, a value
        // of 0.5 wraps to 0. A bar that stood above the default is taken to be full.
        if (b == 0.0f && previous > mDefaultValue)
            b = 1.0f;
    }
    if (!isTimerRunning()) {
        mValues[bar] = b;
    } else {
        // A change during the animation moves the target and restarts the growth from the first
        // step.
        mTargets[bar] = b;
        mAnimationStep = 0;
    }
    repaint();
}

void Histogram::PaintContent(juce::Graphics& g)
{
    const ADrawable& d = GetCurrentDrawable();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    g.setColour(d.GetBackground().GetColour());
    g.fillRect(0.0f, 0.0f, w, h);
    const juce::Colour fg = d.GetForeground().GetColour();
    const float e = w / static_cast<float>(std::max(mBarCount, 1));
    // Two pixels of each slot are kept as a gap. At 165 pixels with 16 bars a slot is 10.3125, the
    // bar 8 wide, and bar 1 starts at x = 11.
    const float barWidth = std::trunc(e - 2.0f);
    for (int i = 0; i < mBarCount; ++i) {
        const float x = std::round(static_cast<float>(i) * e) + 1.0f;
        if (!mFeedbackMode) {
            // The cast selects the 0 to 255 alpha overload, not the one taking a float from 0 to
            // 1.
            g.setColour(fg.withAlpha(static_cast<uint8_t>(26)));
            g.fillRect(x, 0.0f, barWidth, h);
        }
        const float v = mValues[static_cast<std::size_t>(i)];
        g.setColour(mLocked[static_cast<std::size_t>(i)] ? fg.withAlpha(static_cast<uint8_t>(128)) : fg);
        float top = 0.0f;
        float bottom = h;
        bool upward = true;
        if (!mSigned) {
            top = h - v * h;
        } else if (v >= 0.5f) {
            // The extra pixel keeps a centred bar empty: at height 100, v = 0.5 gives top 51 and
            // bottom 50, and the test below then draws nothing.
            top = 1.0f + (1.0f - v) * h;
            bottom = h / 2.0f;
        } else {
            top = h / 2.0f;
            bottom = h / 2.0f + (0.5f - v) * h;
            upward = false;
        }
        // Feedback mode draws just a 4-pixel cap at the bar's end, above it when it points up and
        // below it when it points down.
        if (mFeedbackMode) {
            if (upward)
                g.fillRect(x, top - 4.0f, barWidth, 4.0f);
            else
                g.fillRect(x, bottom, barWidth, 4.0f);
        } else if (bottom > top) {
            g.fillRect(x, top, barWidth, bottom - top);
        }
    }
    if (!mFeedbackMode) {
        g.setColour(fg);
        // The base line is drawn last so that it stays visible over the bars: in the middle when
        // signed, else on the bottom row.
        g.fillRect(0.0f, mDefaultValue == 0.5f ? std::floor(h / 2.0f) : h - 1.0f, w, 1.0f);
    }
}

}  // namespace Korvane::JuceKorvaneLib
