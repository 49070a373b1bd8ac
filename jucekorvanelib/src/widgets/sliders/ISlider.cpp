/*
 * Turns mouse, wheel and reset-timer input into values of the bound parameters, and turns
 * parameter values back into what the slider shows. A press runs mouseDown, BeginDrag, then
 * mouseDrag and DragTo, which writes through ApplyValue to ApplyNormalizedValue; there the value
 * is snapped, stored and signalled. Two scales from 0 to 1 are in use, the slider's and the
 * parameter's, and they differ when mReverse is set, so values pass through Mirror when they
 * cross. BeginDrag opens a gesture on the controller, and mouseUp or AbandonPress closes it. In
 * the other direction UpdateViewFromModel compares a parameter's value with the last one displayed
 * and repaints on a change.
 */
#include "jucekorvanelib/widgets/sliders/ISlider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/widgets/ValuePrecision.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// Callers keep references to this mapping, so it has to be a static that outlives the call; a
// local object would leave them dangling.
const MappingTools::MappingHolder& DefaultMapping()
{
    static const MappingTools::MappingHolder mapping(0.0f, 1.0f, 0, 1.0f);
    return mapping;
}

// Gives six decimals, so 0.5 becomes "0.500000". snprintf cuts a longer text at the buffer size
// instead of overrunning it.
std::string FormatF(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", v);
    return buffer;
}

// Converts between the slider's scale and the parameter's. It is its own inverse, so the same call
// serves both directions: 0.3 becomes 0.7 and 0.7 becomes 0.3 again when reversed.
float Mirror(float v, bool reverse)
{
    return reverse ? 1.0f - v : v;
}

// The count test matters to the callers: they divide by or clamp to the count minus one, and an
// upper limit of -1 would make std::clamp undefined. A discrete parameter without values is
// therefore treated as continuous.
bool IsDiscrete(const IParameterController& c)
{
    return c.IsDiscrete() && c.GetNbValues() > 0;
}

}  // namespace

// ------------------------------------------------------------------ attributes

ISliderAttribute::ISliderAttribute() : mMapping(0.0f, 1.0f, 0, 1.0f) {}

// ------------------------------------------------------------------ timers

void ISliderTimerReset::Start(float target)
{
    stopTimer();
    // One step per 10 ms, rounded up: 95 ms gives 9.5 and so 10 steps. Any positive duration
    // yields at least one step.
    mSteps = mStepsLeft = static_cast<int>(std::ceil(static_cast<double>(mDurationMs) * 0.1));
    mTarget = target;
    // A duration of zero or less leaves the timer stopped, so no reset takes place.
    if (mDurationMs > 0)
        startTimer(std::min(10, mDurationMs));
}

// Each tick moves the slider from the released value towards the default by linear interpolation.
// With 10 steps the first tick keeps 9/10 of the distance and the last keeps 0/10, which lands on
// the default.
void ISliderTimerReset::timerCallback()
{
    if (mOwner == nullptr)
        return;
    // The timer is used as a single shot and armed again below, because the interval is worked out
    // anew for each step.
    stopTimer();
    // mSteps is the divisor of the interpolation, so a count of zero has to leave here.
    if (mSteps <= 0)
        return;
    const int first = mOwner->GetParamIdFromIdx(0);
    // The default is stored on the parameter's scale, while mTarget and SetNormalizedValue use the
    // slider's, hence the mirroring.
    const float d = Mirror(mOwner->GetParamDefaultValue(first), mOwner->mReverse);
    const float value = d + (mTarget - d) * static_cast<float>(mStepsLeft - 1) / static_cast<float>(mSteps);
    mOwner->SetNormalizedValue(value);
    if (mStepsLeft > 1) {
        startTimer(std::max(1, std::min(10, mDurationMs - 10 * mStepsLeft)));
        --mStepsLeft;
    }
}

// A fade that is still running is replaced, not queued. It continues from the present mHoverLevel,
// so a quick enter and exit does not make the highlight jump.
void ISliderTimerHover::Restart(bool entering)
{
    stopTimer();
    mEntering = entering;
    startTimer(20);
}

void ISliderTimerHover::timerCallback()
{
    if (mOwner == nullptr)
        return;
    // Seven ticks of 20 ms cover the full fade: after six the level is 0.96, and the seventh
    // reaches 1.12, which stops the timer and is clamped to 1.
    const float level = mOwner->mHoverLevel + (mEntering ? 0.16f : -0.16f);
    if (level < 0.0f || level > 1.0f)
        stopTimer();
    mOwner->mHoverLevel = std::clamp(level, 0.0f, 1.0f);
    mOwner->repaint();
}

// ------------------------------------------------------------------ lifecycle

ISlider::ISlider(const std::string& name, const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                 const std::vector<int>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), ISliderAttribute(attributes)
{
    mTooltipPopup = true;
    SetClickOnMouseDown(true);
    Init();
}

// Stops both timers before the slider goes away and clears their owner pointers, which both
// callbacks test before they touch the slider.
ISlider::~ISlider()
{
    mHoverTimer.stopTimer();
    mResetTimer.stopTimer();
    mHoverTimer.mOwner = nullptr;
    mResetTimer.mOwner = nullptr;
}

// Copies the whole mapping into mMapping, decimals included, so a precision set there earlier is
// overwritten. A null controller or one without a mapping gives the default.
void ISlider::CopyParamMapping(IParameterController* controller)
{
    const MappingTools::MappingHolder* m = controller != nullptr ? controller->GetMapping() : nullptr;
    mMapping = m != nullptr ? *m : DefaultMapping();
}

void ISlider::Init()
{
    // Without a main parameter (id -1) the first entry has no controller.
    IParameterController* first = GetEntries().empty() ? nullptr : GetEntries().front().controller.get();
    // With a mapping of its own the slider keeps it; otherwise it takes over that of the first
    // parameter. This has to come before the precision settings below, which modify the copy.
    if (!mHasOwnMapping)
        CopyParamMapping(first);
    const float value = first != nullptr ? first->GetValue() : 0.0f;
    mGuiOldValueNormalized = Mirror(value, mReverse);
    mRoundingDelta = ValuePrecision::GetRoundingDelta(mMapping, mMapping.ToPlain(value));

    RegisterSignal<void(double, double)>("ValueScaledChanged", &mValueScaledChanged);
    RegisterSignal<void(int)>("MouseWheelMove", &mMouseWheelMove);
    RegisterSlot<void(int)>("SetParamIdxToPaint", std::function<void(int)>([this](int i) { SetParamIdxToPaint(i); }));
    // The argument is a disable flag: zero or less turns the wheel on. Clearing the offset and the
    // dragged parameter makes the next wheel movement start from a fresh anchor.
    RegisterSlot<void(int)>("DisableWheel", std::function<void(int)>([this](int v) {
                                mUseWheel = v <= 0;
                                mWheelOffset = 0.0f;
                                if (mUseWheel)
                                    mDraggedParamId = -1;
                            }));
    RegisterSlot<void(const std::string&)>(
        "SetSliderTooltip", std::function<void(const std::string&)>([this](const std::string& t) { mTooltipText = t; }));
    RegisterSlot<void(int)>("Reverse", std::function<void(int)>([this](int v) { mReverse = v > 0; }));

    // -1 means that no precision was given, and the mapping's decimals stay. Without a separate
    // fine-tune precision, the coarse one serves for both.
    if (mMappingPrecision != -1) {
        mMapping.minDecimals = mMappingPrecision;
        mMapping.maxDecimals = mMappingPrecisionFinetune != -1 ? mMappingPrecisionFinetune : mMappingPrecision;
    }
    if (mAutomaticResetMs != -1)
        mResetTimer.mDurationMs = mAutomaticResetMs;
}

// ------------------------------------------------------------------ helpers

void ISlider::RegisterColourSlot(const std::string& name, std::function<void(juce::Colour)> apply,
                                 std::function<bool()> repaintAfter)
{
    // The lambda takes name, apply and repaintAfter by value, since it runs long after this call
    // has returned. An unreadable colour ends the slot before apply is called, and an empty
    // repaintAfter means that a repaint is wanted.
    RegisterSlot<void(const std::string&)>(
        name, std::function<void(const std::string&)>([this, name, apply, repaintAfter](const std::string& text) {
            juce::Colour colour;
            if (!ParseSlotColour(text, colour, GetComponentName() + ": " + name))
                return;
            apply(colour);
            if (!repaintAfter || repaintAfter())
                repaint();
        }));
}

// Writes out only on success, so on failure the caller's colour is as it was.
bool ISlider::ParseSlotColour(const std::string& text, juce::Colour& out, const std::string& slot)
{
    // The checks come before std::stoul because it throws on an empty or non-numeric text. Eight
    // hexadecimal digits at most also keep the number within 32 bits.
    const bool hex = !text.empty() && text.size() <= 8 &&
                     text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!hex) {
        CLog::Log("gui", kLogError, slot, ": '", text, "' is not a hexadecimal colour; the colour is kept");
        return false;
    }
    // The number is read as alpha, red, green, blue: "ff0000ff" is opaque blue, while a text of
    // six digits leaves the alpha at zero.
    out = juce::Colour(static_cast<juce::uint32>(std::stoul(text, nullptr, 16)));
    return true;
}

bool ISlider::IsDisabledForMouse() const
{
    return !isEnabled() && !GetReactToMouseWhenDisabled();
}

// The result is on the slider's scale. Use this, not the controller's value, wherever a position
// or a drag base is needed.
float ISlider::GetSliderValue(int paramId)
{
    return Mirror(GetParameterController(paramId)->GetValue(), mReverse);
}

// Prefers the slider's own mapping when allowOwn permits it, then the parameter's, then the
// default. The result is a reference, possibly to mMapping itself, so it follows later changes of
// that member.
const MappingTools::MappingHolder& ISlider::GetParamMapping(int paramId, bool allowOwn)
{
    if (allowOwn && mHasOwnMapping)
        return mMapping;
    const MappingTools::MappingHolder* m = GetParameterController(paramId)->GetMapping();
    return m != nullptr ? *m : DefaultMapping();
}

bool ISlider::IsParamInLearnState(int paramId)
{
    return !GetEntries().empty() && GetMidiAssignable(paramId).IsInLearnState();
}

// Screen coordinates serve the incremental drag, where each movement is measured from the last
// event that counted. AxisLocal serves the absolute drag, which measures from the press.
float ISlider::AxisScreen(const juce::MouseEvent& e) const
{
    const juce::Point<float> p = e.getScreenPosition().toFloat();
    return mHorizontal ? p.x : p.y;
}

float ISlider::AxisLocal(const juce::MouseEvent& e) const
{
    return mHorizontal ? e.position.x : e.position.y;
}

// ------------------------------------------------------------------ hooks

std::string ISlider::GetValueText(float normalized)
{
    // The displayed parameter: the active one when an index is set. A slider
    // bound to nothing has no text to give: the binding's error reaches the
    // caller rather than an empty text passing for the parameter's.
    return GetParameterController(-1)->GetTextForValue(normalized);
}

void ISlider::SetParamIdxToPaint(int index)
{
    // The index is stored first, because UpdateViewFromModel ignores a parameter that is not the
    // painted one.
    mParamIdxToPaint = index;
    UpdateViewFromModel(GetParamIdFromIdx(index));
}

bool ISlider::IsBipolar(int)
{
    return false;
}

// Gives the marker's rectangle, where size is its length along the slider's axis. That length is
// taken off the travel so that the marker stays inside for values from 0 to 1.
juce::Rectangle<float> ISlider::GetValueRect(float value, float size)
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (mHorizontal == 1)
        return {(w - size) * value, 0.0f, size, h};
    // Screen y grows downwards, so the value is inverted to put 1 at the top: with height 108,
    // size 8 and value 0.25 the marker starts at y = 75.
    if (mHorizontal == 0)
        return {0.0f, (h - size) * (1.0f - value), w, size};
    return {};
}

void ISlider::PaintValueRange(juce::Graphics&, float, float, juce::Colour, juce::Colour, bool) {}
void ISlider::PaintHighlightedRegion(juce::Graphics&, float, float, juce::Colour, juce::Colour, const HighlightFlags&) {}
void ISlider::PaintValueMarker(juce::Graphics&, float, juce::Colour, juce::Colour, int) {}

// The base class cannot know which area a value covers and repaints everything; a view that does
// know can narrow this.
void ISlider::RepaintValueChange(float, float)
{
    repaint();
}

void ISlider::RepaintValuesChange(const FeedbackBand&, const FeedbackBand&)
{
    repaint();
}

juce::Rectangle<int> ISlider::GetValueChangeArea(float, float)
{
    return getLocalBounds();
}

// Falls back to drawing the band's value as a plain marker. PaintValueMarker expects a parameter
// id, so the index is translated first.
void ISlider::PaintValueBand(juce::Graphics& g, const FeedbackBand& band, juce::Colour colour, juce::Colour overlay,
                             int paramIndex)
{
    PaintValueMarker(g, band.value, colour, overlay, GetParamIdFromIdx(paramIndex));
}

void ISlider::SetViewAttributes(const XmlNode*, SShared&) {}

// Returning false means the event was not consumed, and the caller goes on with the default
// behaviour. An override may also redirect the event by writing another parameter id to the last
// argument.
bool ISlider::HandleMouseEvent(int, const juce::MouseEvent&, int&)
{
    return false;
}

bool ISlider::HandleMouseWheel(const juce::MouseEvent&, const juce::MouseWheelDetails&, int&)
{
    return false;
}

bool ISlider::IsViewInteractive()
{
    return true;
}

float ISlider::GetDragSensitivity(const juce::MouseEvent&, int)
{
    return kUseDefaultSensitivity;
}

// The second member tells DragTo whether to take the present position as the new anchor. The value
// may lie outside 0 to 1 here, since DragTo wraps or clamps it afterwards.
SliderNewValue ISlider::ComputeNewValue(float base, float delta, int)
{
    return {base + delta, false};
}

bool ISlider::IsSliderHovered() const
{
    return isMouseOver(false);
}

// ------------------------------------------------------------------ values

float ISlider::GetEffectiveSensitivity(const juce::MouseEvent& e, int paramId)
{
    const float s = GetDragSensitivity(e, paramId);
    // The hook's result is used as it is unless its magnitude equals kUseDefaultSensitivity. The
    // negative form of that constant asks for the default with the direction turned round, which
    // the last line applies.
    if (std::fabs(s) != kUseDefaultSensitivity)
        return s;
    float r = mSensitivity;
    IParameterController* c = GetParameterController(paramId);
    const int m = IsDiscrete(*c) ? c->GetNbValues() - 1 : 0;
    const bool discrete = m > 0 && mDiscreteAutoSensitivity;
    if (mFollowMouse) {
        const int size = mHorizontal ? getWidth() : getHeight();
        // One pixel of mouse travel then equals one pixel of slider: at a width of 200 the
        // sensitivity is 0.005. An empty component gives 0 instead of a division by zero.
        r = size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
    } else if (mFineTune && (e.mods.isCtrlDown() || e.mods.isRightButtonDown())) {
        r = mFineSensitivity;
        // Keeps one discrete step within 200 pixels in fine mode, because a step is 1/m and each
        // pixel moves at least 0.005/m.
        if (discrete)
            r = std::max(r, 0.005f / static_cast<float>(m));
    } else if (discrete) {
        // With more than 25 steps a step takes about 15 pixels: for m = 40 it is 0.025, at roughly
        // 0.00167 per pixel. With fewer, a step takes at most 50 pixels, or less if mSensitivity
        // is higher.
        r = m > 25 ? 0.0666667f / static_cast<float>(m) : std::max(0.02f / static_cast<float>(m), mSensitivity);
    }
    return s < 0.0f ? -r : r;
}

// Takes a value on the slider's scale, snaps it, stores it in the parameter and tells the
// listeners. Returns what was really stored, again on the slider's scale, so that a caller such as
// DragTo can tell whether snapping changed or cancelled the movement.
float ISlider::ApplyNormalizedValue(float x, int paramId, const MappingTools::MappingHolder& mapping, bool fine)
{
    float p = Mirror(x, mReverse);
    IParameterController* c = GetParameterController(paramId);
    if (IsDiscrete(*c)) {
        const int n = c->GetNbValues();
        // The range is cut into n equal parts, but the stored values are spread over n - 1 gaps.
        // With n = 5, 0.3 gives index 1 and is stored as 0.25; 1.0 gives index 5, is limited to 4
        // and is stored as 1.0.
        int k = static_cast<int>(static_cast<float>(n) * p);
        k = std::min(k, n - 1);
        if (k < 1)
            k = 0;
        // A parameter with a single value has no gaps to divide by and is stored as 0.
        p = n - 1 != 0 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
        if (mDiscreteSignal)
            (*mDiscreteSignal)(k);
    } else if (mapping.minDecimals != -1) {
        // The snap mode can limit rounding to the painted parameter or to the others; with any
        // further mode both are rounded.
        const bool painted = paramId == GetPaintedParamId();
        bool snap = true;
        if (mSnapToPrecision == kSnapNone)
            snap = false;
        else if (mSnapToPrecision == kSnapMain)
            snap = painted;
        else if (mSnapToPrecision == kSnapFeatures)
            snap = !painted;
        if (snap) {
            const float y = mapping.ToPlain(p);
            float t = 0.0f;
            // A display text that cannot be read back keeps the value unrounded.
            if (ReadDisplayFloat(FormatValueText(y, fine ? mapping.maxDecimals : mapping.minDecimals), t)) {
                // In coarse mode the offset that BeginDrag took from the starting value is added
                // again after rounding.
                if (!fine && mRoundingDelta != 0.0f)
                    t += mRoundingDelta;
                p = mapping.ToNormalized(t);
            }
        }
    }
    // A mapping can produce a value that is not a number, and this keeps it from reaching the
    // parameter and the listeners.
    if (std::isnan(p))
        p = 0.0f;
    // The parameter is written before the signals go out, so a listener that reads it back finds
    // the new value.
    SetParamValue(paramId, p, true);
    mValueScaledChanged(static_cast<double>(paramId), static_cast<double>(mapping.ToPlain(p)));
    if (mValueSignal)
        (*mValueSignal)(static_cast<double>(p));
    if (mValueWithIdSignal)
        (*mValueWithIdSignal)(paramId, p);
    return Mirror(p, mReverse);
}

float ISlider::SetNormalizedValue(float value)
{
    const int id = GetParamIdFromIdx(0);
    return ApplyNormalizedValue(value, id, GetParamMapping(id, true), false);
}

float ISlider::ApplyValue(float value, int paramId, bool useOwnMapping, bool fine)
{
    return ApplyNormalizedValue(value, paramId, GetParamMapping(paramId, useOwnMapping), fine);
}

// Passes the value through ComputeNewValue with no movement, so that a view's own limits or steps
// also apply to a value that does not come from a drag.
float ISlider::ApplyDelta(float value, int paramId)
{
    const auto [v, reanchor] = ComputeNewValue(value, 0.0f, paramId);
    (void)reanchor;
    return ApplyValue(v, paramId, true, false);
}

float ISlider::GetDisplayValue(float normalized, IParameterController& controller)
{
    const int n = controller.GetNbValues();
    if (controller.IsDiscrete() && n > 0) {
        // The clamp is needed for the top end: with n = 4, a value of 1.0 gives index 4, which
        // becomes 3. mDiscreteValueOffset then shifts the shown number, for instance to count from
        // 1.
        const int index = std::clamp(static_cast<int>(static_cast<float>(n) * normalized), 0, n - 1);
        return static_cast<float>(index + mDiscreteValueOffset);
    }
    const MappingTools::MappingHolder* m = controller.GetMapping();
    const MappingTools::MappingHolder& mapping = mHasOwnMapping || m == nullptr ? mMapping : *m;
    return mapping.ToPlain(normalized);
}

// The number and its format may come from different mappings: mHasOwnMapping decides the
// conversion in GetDisplayValue, mHasOwnPrecision the decimals here. A discrete value is written
// with six decimals, such as "2.000000".
std::string ISlider::GetParamValueText(int id)
{
    IParameterController* c = GetParameterController(id);
    const float display = GetDisplayValue(c->GetValue(), *c);
    if (IsDiscrete(*c))
        return FormatF(display);
    const MappingTools::MappingHolder* m = c->GetMapping();
    const MappingTools::MappingHolder& mapping = mHasOwnPrecision || m == nullptr ? mMapping : *m;
    std::string text;
    mapping.FormatValue(text, display, MappingTools::MappingHolder::kTwoPrecisions);
    return text;
}

// With useParamText a discrete parameter gives its item name and a continuous one its mapped value
// with an optional unit. Otherwise the text is the slider's normalized value, so a reversed slider
// shows the mirrored number.
std::string ISlider::FormatValueForDisplay(int paramId, bool useParamText, bool appendUnit, int precision)
{
    if (useParamText && paramId != -1) {
        IParameterController* c = GetParameterController(paramId);
        if (IsDiscrete(*c)) {
            const int n = c->GetNbValues();
            const int index = std::clamp(static_cast<int>(static_cast<float>(n) * c->GetValue()), 0, n - 1);
            const auto& names = c->GetItemList();
            // The item list may be shorter than the number of values; an index without a name
            // gives an empty text.
            return index < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(index)] : std::string();
        }
        std::string text = GetParamValueText(paramId);
        const std::string unit = c->GetUnit();
        if (appendUnit && !unit.empty())
            text += " " + unit;
        return text;
    }
    char buffer[64];
    // An id of -1 is passed on only when there are entries to resolve it; without any the text
    // shows 0.
    const float v = paramId != -1 || !GetEntries().empty() ? GetSliderValue(paramId) : 0.0f;
    std::snprintf(buffer, sizeof buffer, "%.*f", std::max(precision, 0), static_cast<double>(v));
    return WithoutNegativeZero(buffer);
}

// ------------------------------------------------------------------ drag

void ISlider::BeginDrag(const juce::MouseEvent& e, int paramId, float v)
{
    IParameterController* c = GetParameterController(paramId);
    c->BeginGesture();
    // Remembers which gesture is open, so that AbandonPress can close it on the same controller if
    // the press fails.
    mGestureParamId = paramId;
    const MappingTools::MappingHolder& mapping = GetParamMapping(paramId, true);
    mRoundingDelta = ValuePrecision::GetRoundingDelta(mapping, mapping.ToPlain(v));
    c->NotifyMouseDown(e.mods.isRightButtonDown(), false);
    // While a MIDI assignment is being learned the press must not prepare a drag. The gesture is
    // open already, and mouseUp closes it.
    if (IsParamInLearnState(paramId))
        return;
    // These members are the drag's reference: the starting value, the sensitivity and the pointer
    // position, from which DragTo works out each movement.
    mGuiOldValueNormalized = v;
    mDraggedParamId = paramId;
    mDragSensitivity = GetEffectiveSensitivity(e, paramId);
    mAnchorScreen = AxisScreen(e);
    mAnchorLocal = AxisLocal(e);
    mIncrementalDrag = false;
}

// Works in two ways. An absolute drag adds the whole distance since the anchor to the starting
// value, so rounding errors do not add up; an incremental one adds the latest movement to the
// current value. With base 0.4, 10 pixels and a sensitivity of 0.005 the result is 0.45.
float ISlider::DragTo(const juce::MouseEvent& e, int paramId, float current, float s, bool snap, bool restart)
{
    // Another parameter or a requested restart makes this event the new anchor, so the distance is
    // 0 and the value does not jump.
    if (paramId != mDraggedParamId || restart) {
        mDraggedParamId = paramId;
        mGuiOldValueNormalized = current;
        mAnchorScreen = AxisScreen(e);
        mAnchorLocal = AxisLocal(e);
        mDragSensitivity = s;
    } else if (s != mDragSensitivity) {
        // When the sensitivity changes in mid-drag, for example because Ctrl is pressed, the
        // distance already covered must not be recalculated at the new rate. The drag therefore
        // stays incremental from here on.
        mIncrementalDrag = true;
    }
    float d = 0.0f;
    if (mIncrementalDrag)
        d = mHorizontal ? AxisScreen(e) - mAnchorScreen : mAnchorScreen - AxisScreen(e);
    else
        d = mHorizontal ? AxisLocal(e) - mAnchorLocal : mAnchorLocal - AxisLocal(e);
    const float base = mIncrementalDrag ? current : mGuiOldValueNormalized;
    const float delta = d * s;
    auto [value, reanchor] = ComputeNewValue(base, delta, paramId);
    if (mValueWrap && paramId == GetPaintedParamId()) {
        // fmod keeps the sign, so a negative rest is lifted by one: -0.2 becomes 0.8, and 1.2
        // becomes 0.2.
        value = std::fmod(value, 1.0f);
        if (value < 0.0f)
            value += 1.0f;
    }
    // The negated comparison also catches a value that is not a number. mouseWheelMove reads this
    // flag to decide whether to keep its offset.
    mOutOfRange = value > 1.0f || !(value >= 0.0f);
    const float clamped = (value < 0.0f || std::isnan(value)) ? 0.0f : value > 1.0f ? 1.0f : value;
    // With unbounded movement the pointer can travel far past an end. Moving the anchor along
    // there lets the value respond as soon as the direction turns, without first covering the
    // overshoot again.
    if (mUnboundedDrag && ((d < 0.0f && clamped == 0.0f) || (d > 0.0f && clamped == 1.0f)))
        reanchor = true;
    float result = clamped;
    // Nothing is written when the value has not changed, which spares the parameter and the
    // listeners repeated notifications.
    if (snap && clamped != current)
        result = ApplyValue(clamped, paramId, mHasOwnMapping, s >= mFineSensitivity);
    // If snapping pulled the result back to the base, the anchor stays where it is. Small
    // movements then add up until they reach the next step, instead of being lost one by one.
    if (reanchor && (result != base || clamped == base)) {
        mGuiOldValueNormalized = result;
        mAnchorLocal = AxisLocal(e);
    }
    CLog::Log("gui_event", kLogNotice, "ISlider::MouseDrag mGuiOldValueNormalized=", mGuiOldValueNormalized,
              " - mParamFloatValue=", result, "\n[LOG] ## inSensitivity = ", s, "\n[LOG] ## mouseDiff = ", delta,
              "\n[LOG] ## offset = ", d);
    // For the same reason the screen anchor moves on only when the value did or a new anchor was
    // asked for.
    if (result != base || reanchor)
        mAnchorScreen = AxisScreen(e);
    return result;
}

// ------------------------------------------------------------------ mouse

void ISlider::AbandonPress()
{
    // Ends a press that cannot be completed. mPressFailed then makes mouseDrag leave the value
    // alone and keeps mouseUp from ending the gesture a second time.
    if (!mPressed)
        return;
    mPressFailed = true;
    if (mGestureParamId == -1)
        return;
    const int id = mGestureParamId;
    // Cleared before EndGesture is called, so a repeated call finds no open gesture.
    mGestureParamId = -1;
    // The entries are searched directly, because a binding may have changed since the press; if
    // the parameter is no longer among them, nothing is called.
    for (const auto& entry : GetEntries())
        if (entry.paramId == id && entry.controller != nullptr) {
            entry.controller->EndGesture();
            return;
        }
}

void ISlider::mouseDown(const juce::MouseEvent& e)
{
    GuardMouse("mouseDown", [&] {
        if (IsDisabledForMouse())
            return;
        if (mUnboundedDrag && e.source.isMouse() && !e.source.isUnboundedMouseMovementEnabled())
            e.source.enableUnboundedMouseMovement(true);
        // Kept in screen coordinates, because mouseUp may put the pointer back here after the
        // component itself has moved.
        mMouseDownScreen = e.getScreenPosition();
        mPressed = true;
        mPressFailed = false;
        if (!GetEntries().empty()) {
            // HandleMouseEvent may replace the id, and the drag then starts on that parameter. If
            // it consumes the event, no gesture is opened here.
            int id = GetParamIdFromIdx(0);
            if (!HandleMouseEvent(kMouseDown, e, id)) {
                mLastEventParamId = id;
                BeginDrag(e, id, GetSliderValue(id));
            }
        }
        SmartComponent::mouseDown(e);
    });
}

void ISlider::mouseDrag(const juce::MouseEvent& e)
{
    GuardMouse("mouseDrag", [&] {
        if (IsDisabledForMouse())
            return;
        // Set before the checks below, so mouseUp also restores the pointer after a movement that
        // changed no value.
        mWasDragged = true;
        if (GetEntries().empty() || mDisableDrag || mPressFailed || IsParamInLearnState(GetParamIdFromIdx(0)) ||
            ((GetDebugFlags() & 1u) != 0 && e.mods.isShiftDown())) {
            SmartComponent::mouseDrag(e);
            return;
        }
        int id = GetParamIdFromIdx(0);
        if (!HandleMouseEvent(mDragEventKind, e, id)) {
            mLastEventParamId = id;
            // Worked out again for each event, since the modifier keys can change during the drag;
            // DragTo compares it with the previous one.
            const float s = GetEffectiveSensitivity(e, id);
            DragTo(e, id, GetSliderValue(id), s, true, false);
        }
        SmartComponent::mouseDrag(e);
    });
}

void ISlider::mouseUp(const juce::MouseEvent& e)
{
    GuardMouse("mouseUp", [&] {
        const bool reacts = !IsDisabledForMouse();
        // Runs for a slider that was disabled during the press too, because the pointer would
        // otherwise stay in unbounded mode.
        if (mUnboundedDrag && e.source.isMouse()) {
            std::optional<juce::Point<float>> local;
            if (reacts && mWasDragged) {
                switch (mDragReleasePos) {
                case kReleaseClick:
                    local = getLocalPoint(nullptr, mMouseDownScreen).toFloat();
                    break;
                case kReleaseMiddle:
                    local = getLocalBounds().getCentre().toFloat();
                    break;
                case kReleaseValue: {
                    // A movement below the threshold counts as a click, and the pointer returns to
                    // where it was pressed instead of jumping to the marker.
                    if (e.getScreenPosition().getDistanceFrom(mMouseDownScreen) < mReleaseMoveThreshold) {
                        local = getLocalPoint(nullptr, mMouseDownScreen).toFloat();
                    } else if (!GetEntries().empty()) {
                        // Scales the marker's length of 8 with the slider: an initial height of
                        // 100 and a present one of 150 give 12. Before an initial height is known,
                        // the plain 8 is used.
                        const float size =
                            mInitialHeight > 0
                                ? 8.0f * static_cast<float>(getHeight()) / static_cast<float>(mInitialHeight)
                                : 8.0f;
                        const juce::Rectangle<float> r = GetValueRect(GetSliderValue(GetPaintedParamId()), size);
                        const juce::Point<float> pressed = getLocalPoint(nullptr, mMouseDownScreen).toFloat();
                        if (mDragReleaseNormPos == kNormMiddle)
                            local = r.getCentre();
                        else
                            local = mHorizontal ? juce::Point<float>(r.getCentreX(), pressed.y)
                                                : juce::Point<float>(pressed.x, r.getCentreY());
                    }
                    break;
                }
                default:
                    break;
                }
            }
            // The pointer is placed after unbounded mode has ended, so that the chosen position is
            // the one that remains.
            e.source.enableUnboundedMouseMovement(false);
            if (local) {
                juce::MouseInputSource source = e.source;
                source.setScreenPosition(localPointToGlobal(*local).roundToInt().toFloat());
            }
        }
        // Starts the fade for a drag released outside the slider, since mouseExit does not start
        // it while mWasDragged is set.
        if (mHoverAnimation && !isMouseOver(false) && mWasDragged)
            mHoverTimer.Restart(false);
        mWasDragged = false;
        if (!reacts) {
            mPressed = false;
            mPressFailed = false;
            return;
        }
        if (!GetEntries().empty()) {
            int id = GetParamIdFromIdx(0);
            if (!HandleMouseEvent(kMouseUp, e, id)) {
                // After a failed press the gesture has already been closed by AbandonPress, and
                // ending it again would unbalance the calls.
                if (!mPressFailed)
                    GetParameterController(id)->EndGesture();
                if (mResetTimer.mDurationMs != -1)
                    mResetTimer.Start(GetSliderValue(GetParamIdFromIdx(0)));
            }
        }
        mGestureParamId = -1;
        mPressed = false;
        mPressFailed = false;
        mWheelOffset = 0.0f;
        // Forgetting the dragged parameter makes the next wheel movement set its anchor anew in
        // DragTo.
        if (mUseWheel)
            mDraggedParamId = -1;
        SmartComponent::mouseUp(e);
    });
}

void ISlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    GuardMouse("mouseDoubleClick", [&] {
        if (IsDisabledForMouse() || GetEntries().empty())
            return;
        int id = GetParamIdFromIdx(0);
        if (IsParamInLearnState(id))
            return;
        if (!HandleMouseEvent(kMouseDoubleClick, e, id)) {
            IParameterController* c = GetParameterController(id);
            if (c->IsResetable()) {
                // Without the drag's offset the reset value is rounded to the plain grid of the
                // mapping.
                mRoundingDelta = 0.0f;
                float value = 0.0f;
                // With Ctrl the current value is applied again, which only rounds it. A custom
                // reset value is taken on the slider's scale, whereas the parameter's default has
                // to be mirrored.
                if (e.mods.isCtrlDown())
                    value = GetSliderValue(id);
                else if (mCustomResetValue)
                    value = *mCustomResetValue;
                else
                    value = Mirror(c->GetDefaultValue(), mReverse);
                // The value as stored becomes the new drag base, so a following movement does not
                // start from the one before the reset.
                mGuiOldValueNormalized = ApplyNormalizedValue(value, id, GetParamMapping(id, true), false);
            }
        }
        SmartComponent::mouseDoubleClick(e);
    });
}

void ISlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    GuardMouse("mouseWheelMove", [&] {
        // Movement simulated by the system after the fingers have left is ignored, and so is a
        // second delivery of an event with the same time stamp.
        if (IsDisabledForMouse() || wheel.isInertial || e.eventTime == mLastWheelEventTime)
            return;
        mLastWheelEventTime = e.eventTime;
        if (!mUseWheel || (e.mods.getRawFlags() == juce::ModifierKeys::shiftModifier && !mHorizontal) ||
            GetEntries().empty()) {
            // A wheel event that the slider does not use goes to the parent, so a surrounding
            // scroll area still works. Shift alone over a vertical slider is treated this way too.
            if (juce::Component* parent = getParentComponent())
                parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
            return;
        }
        float dy = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
        mMouseWheelMove(dy > 0.0f ? 1 : 0);
        // A smooth device sends many small deltas, which are collected until they reach 0.1: with
        // 0.04 each, the third one triggers a step. The surplus is dropped.
        if (mDiscreteWheel && wheel.isSmooth) {
            mSmoothWheelAccumulator += dy;
            if (std::fabs(mSmoothWheelAccumulator) < 0.1f)
                return;
            mSmoothWheelAccumulator = 0.0f;
        }
        int id = GetParamIdFromIdx(0);
        if (HandleMouseWheel(e, wheel, id))
            return;
        if (mDiscreteWheel) {
            IParameterController* c = GetParameterController(id);
            const float v = GetSliderValue(id);
            const bool down = std::signbit(dy);
            float next = v;
            if (IsDiscrete(*c)) {
                const int n = c->GetNbValues();
                // Neighbouring values are 1/(n - 1) apart, so with 11 values and an offset of 1 a
                // notch moves by 0.1. A single value leaves no room to move.
                const float step = n > 1 ? static_cast<float>(mWheelNbItemsOffset) / static_cast<float>(n - 1) : 0.0f;
                next = down ? v - step : v + step;
            } else {
                const MappingTools::MappingHolder& mapping = GetParamMapping(id, false);
                const float plain = mapping.ToPlain(v);
                next = mapping.ToNormalized(down ? plain - mDiscreteWheelStepMapped : plain + mDiscreteWheelStepMapped);
            }
            SetNormalizedValue(std::clamp(next, 0.0f, 1.0f));
            return;
        }
        // A continuous wheel is played as a drag of an imagined pointer: 20 pixels per unit of
        // delta, so 0.25 gives 5 pixels. The signs are chosen so that a positive delta raises the
        // value in both orientations.
        mIncrementalDrag = true;
        const float w = mWheelOffset - 20.0f * dy;
        const juce::Point<float> position = mHorizontal ? juce::Point<float>(-w, 0.0f) : juce::Point<float>(0.0f, w);
        const juce::MouseEvent synthetic(e.source, position, e.mods, e.pressure, e.orientation, e.rotation, e.tiltX,
                                         e.tiltY, this, this, e.eventTime, position, e.mouseDownTime, 1, true);
        mAnchorLocal = 0.0f;
        // Tells HandleMouseEvent that this drag comes from the wheel. It has to be set back
        // afterwards, or real drags would be reported as wheel movement.
        mDragEventKind = kMouseWheelDrag;
        mouseDrag(synthetic);
        mDragEventKind = kMouseDrag;
        // The offset is kept only if the value stayed within its range, so turning the wheel on at
        // an end does not pile up distance.
        if (!mOutOfRange)
            mWheelOffset = w;
    });
}

void ISlider::mouseEnter(const juce::MouseEvent& e)
{
    GuardMouse("mouseEnter", [&] {
        if (IsDisabledForMouse())
            return;
        // Drops what is left of earlier wheel movement, so the first turn after entering starts
        // afresh.
        mWheelOffset = 0.0f;
        mSmoothWheelAccumulator = 0.0f;
        if (mUseWheel)
            mDraggedParamId = -1;
        if (mHoverAnimation)
            mHoverTimer.Restart(true);
        SmartComponent::mouseEnter(e);
        // The chain works on the current mouse parameter itself: what a view
        // or a feature writes there on hover is the parameter the pointer is
        // over (the tooltip marks it).
        HandleMouseEvent(kMouseEnterExit, e, mLastEventParamId);
    });
}

void ISlider::mouseExit(const juce::MouseEvent& e)
{
    GuardMouse("mouseExit", [&] {
        if (IsDisabledForMouse())
            return;
        if (mHoverAnimation && !mWasDragged)
            mHoverTimer.Restart(false);
        mWasDragged = false;
        SmartComponent::mouseExit(e);
        HandleMouseEvent(kMouseEnterExit, e, mLastEventParamId);
    });
}

void ISlider::mouseMove(const juce::MouseEvent& e)
{
    GuardMouse("mouseMove", [&] {
        SmartComponent::mouseMove(e);
        HandleMouseEvent(kMouseMove, e, mLastEventParamId);
        // If no handler has named a parameter under the pointer, the first one is taken.
        if (mLastEventParamId == -1 && !GetEntries().empty())
            mLastEventParamId = GetParamIdFromIdx(0);
    });
}

// ------------------------------------------------------------------ model

void ISlider::UpdateAfterChildrenLoading()
{
    if (!GetEntries().empty())
        UpdateViewFromModel(GetParamIdFromIdx(0));
    // Taken once the layout is loaded, as the reference height by which mouseUp scales the marker.
    mInitialHeight = getHeight();
}

void ISlider::PaintContent(juce::Graphics&) {}

void ISlider::UpdateViewFromModel(int paramId)
{
    if (GetEntries().empty() || paramId != GetPaintedParamId() || paramId == -1)
        return;  // -1: a slider without a main parameter shows nothing of one
    const float own = GetParameterController(paramId)->GetValue();
    const float v = Mirror(own, mReverse);
    // Repeated notifications of the same value end here, without moving, repainting or signalling.
    if (v == mLastDisplayedValue)
        return;
    // Here the component itself is the marker and travels through its parent. With a parent 300
    // wide, a slider 100 wide and a value of 0.25, x becomes 50. The parameter's own value is
    // used, so mReverse has no effect on this position.
    if (mMoveInParent) {
        if (juce::Component* parent = getParentComponent()) {
            juce::Rectangle<int> b = getBounds();
            if (mHorizontal)
                b.setX(static_cast<int>(static_cast<float>(parent->getWidth() - getWidth()) * own));
            else
                b.setY(static_cast<int>(static_cast<float>(parent->getHeight() - getHeight()) * (1.0f - own)));
            if (b != getBounds()) {
                setBounds(b);
                // A parent that manages its children's layout is told the new bounds as well as
                // the component.
                if (auto* smart = dynamic_cast<SmartComponent*>(parent))
                    smart->PlaceChild(this, b.getX(), b.getY(), b.getWidth(), b.getHeight());
            }
        }
    }
    const float previous = mLastDisplayedValue;
    // Stored before the repaint and the signal, so a listener that triggers another update with
    // the same value is stopped by the comparison above.
    mLastDisplayedValue = v;
    // Nothing displayed yet (-1) or a value outside 0..1: all of it.
    const bool known = previous >= 0.0f && previous <= 1.0f && v >= 0.0f && v <= 1.0f;
    repaint(known ? GetValueChangeArea(previous, v) : getLocalBounds());
    if (mValueSignal)
        (*mValueSignal)(static_cast<double>(v));
}

void ISlider::OnParamValueChanged(int, float value)
{
    mGhostValue = value;
}

void ISlider::OnParamRebound(int index, int paramId)
{
    (void)paramId;
    // Unbound (-1), the entry has no controller and the default mapping holds.
    if (index == mParamIdxToPaint && index >= 0 && static_cast<std::size_t>(index) < GetEntries().size())
        CopyParamMapping(GetEntries()[static_cast<std::size_t>(index)].controller.get());
}

void ISlider::OnParamSwitched(std::size_t index, int id)
{
    OnParamRebound(static_cast<int>(index), id);
}

namespace {

// The rich text with its first "@" replaced: the attribute ranges after it
// move with the change in length, and the range that held the "@" covers the
// whole inserted text.
juce::AttributedString ReplaceFirstAt(const juce::AttributedString& source, const juce::String& inserted)
{
    const juce::String text = source.getText();
    const int at = text.indexOfChar('@');
    if (at < 0)
        return source;
    juce::AttributedString out;
    out.setJustification(source.getJustification());
    out.setWordWrap(source.getWordWrap());
    out.setReadingDirection(source.getReadingDirection());
    out.setLineSpacing(source.getLineSpacing());
    // The ranges refer to the source text, and append builds new ones behind each other, so no
    // offsets need adjusting. For "a@b" with one range per character and "12" inserted, the result
    // is "a12b" with "12" in the style of the "@".
    for (int i = 0; i < source.getNumAttributes(); ++i) {
        const juce::AttributedString::Attribute& a = source.getAttribute(i);
        const int start = a.range.getStart(), end = a.range.getEnd();
        if (at >= start && at < end)
            out.append(text.substring(start, at) + inserted + text.substring(at + 1, end), a.font, a.colour);
        else
            out.append(text.substring(start, end), a.font, a.colour);
    }
    return out;
}

}  // namespace

// Fills the list with one record, or leaves it empty if the tooltip is off or nothing is bound. A
// template with an "@" has the value put in its place; the slider's plain tooltip text takes
// precedence over the rich one.
void ISlider::GetParamDisplayInfos(std::vector<TooltipContent>& list)
{
    list.clear();
    if (!mSliderTooltip || GetEntries().empty())
        return;
    // The shown parameter: the one switched to, else the first.
    IParameterController* c = GetParameterController(-1);
    TooltipContent record;
    record.paramId = c->GetParamId();
    // The element's tooltip name and colour, when it gives them.
    record.displayName = mTooltipName.empty() ? c->GetDisplayName() : mTooltipName;
    record.colour = mTooltipColour;
    record.valueText = GetParamValueText(record.paramId);
    record.normalizedText = FormatF(c->GetValue());
    record.paramName = c->GetName();
    list.push_back(record);
    // One branch yields a temporary, so the whole expression does, and the reference keeps that
    // string alive until the end of the method.
    const std::string& templ = !mTooltipText.empty() ? mTooltipText : mRichTooltip.getText().toStdString();
    if (templ.empty())
        return;
    const std::size_t at = templ.find('@');
    if (at == std::string::npos)
        return;
    TooltipContent& r = list.front();
    std::string value = r.valueText;
    // A value without a sign gets a plus, zero included: "0.50" becomes "+0.50" and "-3" stays.
    if (mAddPositiveSymbolTooltip && !value.empty() && value[0] != '-' && value[0] != '+')
        value = "+" + value;
    std::string result = templ;
    result.replace(at, 1, value);
    if (!mTooltipText.empty()) {
        r.valueText = result;
        return;
    }
    // The rich text is searched again for its "@", because the position found above counts bytes
    // of UTF-8 while the attribute ranges count characters.
    r.richText = ReplaceFirstAt(mRichTooltip, juce::String::fromUTF8(value.c_str()));
}

// ------------------------------------------------------------------ description

const AttributeDescriptionMap& ISlider::GetAttributeDescriptions() const
{
    // Built on the first call and then shared by every slider. The stored getters and setters must
    // therefore not hold on to this; they receive the object to work on as an argument.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "slider";
        using S = ISliderAttribute;
        auto access = [](const AttributesHolder& h) -> S& {
            // The cast to a reference throws std::bad_cast if the holder is not a slider. Removing
            // const lets getters and setters share this one helper.
            return const_cast<S&>(dynamic_cast<const S&>(dynamic_cast<const ISlider&>(h)));
        };
        auto addBool = [&](const char* n, bool S::*member, bool def) {
            AttributeDescription d;
            d.type = AttributeType::Bool;
            d.defaultValue = AttributeValue(def);
            d.getter = [access, member](const AttributesHolder& h) { return AttributeValue(access(h).*member); };
            d.setter = [access, member](AttributesHolder& h, const AttributeValue& v) {
                const bool b = v.ToBool();
                if (access(h).*member != b)
                    access(h).*member = b;
            };
            m.AddAttribute(n, d);
        };
        auto addInt = [&](const char* n, int S::*member, int def) {
            AttributeDescription d;
            d.type = AttributeType::Int;
            d.defaultValue = AttributeValue(def);
            d.getter = [access, member](const AttributesHolder& h) { return AttributeValue(access(h).*member); };
            d.setter = [access, member](AttributesHolder& h, const AttributeValue& v) {
                const int i = static_cast<int>(v);
                if (access(h).*member != i)
                    access(h).*member = i;
            };
            m.AddAttribute(n, d);
        };
        auto addFloat = [&](const char* n, float S::*member, float def) {
            AttributeDescription d;
            d.type = AttributeType::Double;
            d.defaultValue = AttributeValue(def);
            d.getter = [access, member](const AttributesHolder& h) { return AttributeValue(access(h).*member); };
            d.setter = [access, member](AttributesHolder& h, const AttributeValue& v) {
                const float f = v.ToFloat();
                // A value that is not a number is not stored, and a member that already holds one
                // is left unchanged.
                if (!(access(h).*member == f) && !std::isnan(f) && !std::isnan(access(h).*member))
                    access(h).*member = f;
            };
            m.AddAttribute(n, d);
        };
        addInt("horizontal", &S::mHorizontal, 0);
        addBool("reverse", &S::mReverse, false);
        addInt("mapping-precision-finetune", &S::mMappingPrecisionFinetune, -1);
        addBool("fine-tune", &S::mFineTune, true);
        {
            AttributeDescription d;
            d.type = AttributeType::String;
            d.defaultValue = AttributeValue(std::string());
            d.getter = [access](const AttributesHolder& h) { return AttributeValue(access(h).mTooltipText); };
            d.setter = [access](AttributesHolder& h, const AttributeValue& v) {
                access(h).mTooltipText = static_cast<const std::string&>(v);
            };
            m.AddAttribute("show-standard-tooltip", d);
        }
        addBool("follow-mouse", &S::mFollowMouse, false);
        addBool("unbounded-drag", &S::mUnboundedDrag, true);
        addInt("drag-release-pos", &S::mDragReleasePos, 0);
        addInt("drag-release-norm-pos", &S::mDragReleaseNormPos, 1);
        // Their texts read as the slider's own element does.
        m.descriptions["drag-release-pos"].parser = [](const std::string& text, const std::string& context) {
            return AttributeValue(ISliderAttribute::ParseDragReleasePos(text, context));
        };
        m.descriptions["drag-release-norm-pos"].parser = [](const std::string& text, const std::string& context) {
            return AttributeValue(ISliderAttribute::ParseDragReleaseNormPos(text, context));
        };
        addBool("value-wrap", &S::mValueWrap, false);
        addInt("discrete-value-offset", &S::mDiscreteValueOffset, 0);
        addBool("use-wheel", &S::mUseWheel, false);
        addInt("wheel-nb-items-offset", &S::mWheelNbItemsOffset, 1);
        addBool("discrete-wheel", &S::mDiscreteWheel, false);
        addFloat("discrete-wheel-step-mapped", &S::mDiscreteWheelStepMapped, 0.1f);
        addBool("slider-tooltip", &S::mSliderTooltip, true);
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
