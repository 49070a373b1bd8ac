#include "jucekorvanelib/widgets/knobs/Slider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StandardNumbers.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/ValuePrecision.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSliderSource = "jucekorvanelib/src/widgets/Slider";

const char* const kStyleNames[] = {"kRotaryKnob",     "kVerticalFader",         "kVerticalBar",
                                   "kVerticalFaderAndBar", "kHorizontalFader", "kHorizontalBar",
                                   "kHorizontalFaderAndBar", "kDraggableText",  "kDraggableIcon"};

std::string Text(const XmlAttribute* a)
{
    return a != nullptr ? std::string(a->value(), a->value_size()) : std::string();
}

// The whole text as a base-10 integer; none otherwise.
std::optional<int> WholeInt(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    std::size_t used = 0;
    try {
        const int v = std::stoi(text, &used);
        if (used == text.size())
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool IsHorizontalStyle(int s)
{
    return s == kHorizontalFader || s == kHorizontalBar || s == kHorizontalFaderAndBar;
}

bool IsVerticalStyle(int s)
{
    return s == kVerticalFader || s == kVerticalBar || s == kVerticalFaderAndBar || s == kDraggableIcon;
}

// The pointer in screen pixels, without rounding (with unbounded movement
// it runs past the screen's edges).
juce::Point<float> ScreenPosition(const juce::MouseEvent& e)
{
    return e.eventComponent != nullptr ? e.eventComponent->localPointToGlobal(e.position) : e.position;
}

float Clamp01(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

const MappingTools::MappingHolder& LinearMapping()
{
    static const MappingTools::MappingHolder linear(0.0f, 1.0f, 1, 1.0f);
    return linear;
}

}  // namespace

// ------------------------------------------------------------------ reset timer

void TimerReset::Start(float from)
{
    stopTimer();
    remainingSteps = static_cast<int>(std::ceil(static_cast<double>(durationMs) * 0.1));
    startValue = from;
    if (durationMs > 0)
        StartTick(std::min(durationMs, 10));
}

void TimerReset::StartTick(int periodMs)
{
    mPeriodMs = std::max(1, periodMs);
    mDueNs = DeclarativeUI::ActionClock::NowNs() + int64_t{mPeriodMs} * 1000000;
    startTimer(mPeriodMs);
}

void TimerReset::timerCallback()
{
    if (owner == nullptr)
        return;
    // The toolkit's timer may fire early: the step is due by the action clock.
    if (const int64_t left = mDueNs - DeclarativeUI::ActionClock::NowNs(); left > 0) {
        startTimer(std::max(1, static_cast<int>(left / 1000000)));
        return;
    }
    stopTimer();
    DeclarativeUI::IParameterController* c = owner->ActiveController();
    if (c == nullptr || remainingSteps <= 0)
        return;
    const int n = static_cast<int>(std::ceil(static_cast<double>(durationMs) * 0.1));
    const float d = owner->QuantizeValue(c->GetDefaultValue());
    const float v = d + (startValue - d) * static_cast<float>(remainingSteps - 1) / static_cast<float>(n);
    owner->SetValue(v);
    if (remainingSteps > 1) {
        StartTick(std::min(durationMs - 10 * remainingSteps, 10));
        --remainingSteps;
    } else {
        remainingSteps = 0;
    }
}

// ------------------------------------------------------------------ attributes

SSliderAttribute Slider::InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared, bool stripRequired)
{
    SSliderAttribute a;
    const XmlNode* style = shared.GetStyle(node);
    const std::string nodeName(node->name(), node->name_size());
    const auto& k = shared.mNumericConstants;
    const auto find = [&](const char* name) { return FindAttribute(name, node, style); };
    const auto strictBool = [&](const char* name, bool& out) {
        if (const XmlAttribute* at = find(name))
            out = GetXmlBoolAttribute(at, nodeName);
    };
    const auto expression = [&](const char* name) -> std::optional<double> {
        if (const XmlAttribute* at = find(name))
            return XMLUtilsDetail::Evaluate(at, k);
        return std::nullopt;
    };

    if (const XmlAttribute* at = find("style")) {
        const std::string text = shared.ResolveText(Text(at), shared.mStringConstants);
        const auto it = std::find(std::begin(kStyleNames), std::end(kStyleNames), text);
        if (it != std::end(kStyleNames))
            a.style = static_cast<int32_t>(it - std::begin(kStyleNames));
        else
            CLog::Log("description", kLogWarning, "unknown style :", text, ", set it to default value kRotaryKnob");
    }
    if (const XmlAttribute* at = find("inner-width")) {
        const float w = static_cast<float>(std::atof(Text(at).c_str()));
        a.innerWidth = (w >= 0.0f && w <= 1.0f) ? w : 1.0f;
    }
    if (const XmlAttribute* at = find("shift-px"))
        a.shiftPx = static_cast<int32_t>(std::atof(Text(at).c_str()));
    strictBool("style-reverse", a.reversed);
    strictBool("circular", a.circular);
    strictBool("fine-tune", a.fineTune);
    strictBool("follow-mouse", a.followMouse);
    a.unboundedDrag = GetBoolAttribute("unbounded-drag", node, style, true, k);
    a.showGhost = GetBoolAttribute("show-ghost", node, style, false, k);
    if (const XmlAttribute* at = find("image"))
        a.image = shared.ResolveText(Text(at), shared.mStringConstants);
    if (const XmlAttribute* at = find("image-nb")) {
        const std::string text = Text(at);
        if (const auto n = WholeInt(text))
            a.imageCount = *n;
        else
            a.imageCount = StandardStoi(shared.ResolveText(text, shared.mStringConstants));
    } else if (!a.image.empty()) {
        const std::size_t underscore = a.image.rfind('_');
        const auto n = underscore != std::string::npos ? WholeInt(a.image.substr(underscore + 1)) : std::nullopt;
        if (n)
            a.imageCount = *n;
        else if (a.style == kRotaryKnob && stripRequired)
            throw CException("Attribute (image-nb) required not defined", kSliderSource, __LINE__);
    } else if (a.style == kRotaryKnob && stripRequired) {
        throw CException("Attribute (image-nb) required not defined", kSliderSource, __LINE__);
    }

    const XmlAttribute* mappingName = find("mapping");
    const XmlAttribute* low = find("mapping-min");
    const XmlAttribute* high = find("mapping-max");
    if (mappingName != nullptr || low != nullptr || high != nullptr) {
        if (low == nullptr)
            throw CException("Attribute (mapping-min) required not defined", kSliderSource, __LINE__);
        if (high == nullptr)
            throw CException("Attribute (mapping-max) required not defined", kSliderSource, __LINE__);
        const std::string name = mappingName != nullptr ? Text(mappingName) : std::string("linear");
        a.mapping = MappingTools::MappingHolder(static_cast<float>(std::atof(Text(low).c_str())),
                                                static_cast<float>(std::atof(Text(high).c_str())), 1, 1.0f);
        a.mapping.SetMapping(MappingTools::MakePotardMappingFromName(name));
        a.mapping.minDecimals = a.mapping.maxDecimals = -1;
        a.hasMapping = true;
    }
    if (const XmlAttribute* at = find("mapping-precision")) {
        a.precision = std::atoi(Text(at).c_str());
        a.hasPrecision = true;
    }
    if (const XmlAttribute* at = find("mapping-precision-finetune")) {
        a.fineTunePrecision = std::atoi(Text(at).c_str());
        a.hasFineTunePrecision = true;
    }
    if (const auto v = expression("automatic-reset-ms"))
        a.automaticResetMs = static_cast<int32_t>(*v);
    if (const auto v = expression("fader-cursor-size"))
        a.faderCursorSize = static_cast<int32_t>(*v);
    if (const auto v = expression("discrete-value-offset"))
        a.discreteValueOffset = static_cast<int32_t>(*v);
    if (const auto v = expression("origin"))
        a.origin = static_cast<float>(*v);
    if (const XmlAttribute* at = find("cropping-min"))
        a.croppingMin = std::atoi(Text(at).c_str());
    if (const XmlAttribute* at = find("cropping-max"))
        a.croppingMax = std::atoi(Text(at).c_str());
    return a;
}

// ------------------------------------------------------------------ creation

Slider* Slider::Create(const XmlNode* node, const std::string& title, DeclarativeUI::IMidiAssignmentManager* midiManager,
                       DeclarativeUI::SShared& shared)
{
    return CreateCommon(node, title, midiManager, shared, "slider", true,
                        [](const std::string& t, const SSliderAttribute& a,
                           DeclarativeUI::IParameterControllerGenerator* g, int id) -> Slider* {
                            return new Slider(t, a, g, id);
                        });
}

Slider* Slider::CreateCommon(const XmlNode* node, const std::string& title,
                             DeclarativeUI::IMidiAssignmentManager* midiManager, DeclarativeUI::SShared& shared,
                             const char* kind, bool readEditorAttributes, Maker make)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, title, shared, "param");
    const SSliderAttribute attributes = InitFromXML(node, shared);
    const std::vector<int32_t> ids = params.List();
    std::unique_ptr<Slider> slider(make(title, attributes, shared.mControllerGenerator, ids.empty() ? -1 : ids.front()));
    if (!attributes.image.empty()) {
        if (attributes.imageCount < 2) {
            if (!slider->SetImage("image", attributes.image))
                throw CException("Can't find image " + attributes.image + " for " + kind + " " + title, kSliderSource,
                                 __LINE__);
        } else if (!slider->ReloadImage("image", attributes.image)) {
            throw CException("Can't find image strip " + attributes.image + " for " + kind + " " + title,
                             kSliderSource, __LINE__);
        }
    }
    if (readEditorAttributes) {
        const XmlAttribute* bg = FindAttribute("focused-bg-color", node, style);
        const XmlAttribute* border = FindAttribute("focused-border-color", node, style);
        if (bg != nullptr && border != nullptr) {
            slider->focusedBgColour = AColour::GetColourFromAttribute(bg, shared);
            slider->focusedBorderColour = AColour::GetColourFromAttribute(border, shared);
        }
        if (FindAttribute("type-value", node, style) != nullptr)
            slider->typeValue = true;
    }
    slider->FitSizeToImage("image");
    DeclarativeUI::ApplyParameterNames(node, title, shared, params, *slider, ids.size() > 1);
    slider->InitMidiAssignables(midiManager, slider.get());
    DeclarativeUI::RegisterParamTooltip(slider.get(), *slider, shared.mParamTooltipManager, params);
    return slider.release();
}

Slider::Slider(const std::string& title, const SSliderAttribute& attributes,
               DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(title), IViewControlled(generator, paramId, this)
{
    Construct(attributes);
}

Slider::Slider(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<int>& paramIds, int32_t sliderStyle)
    : SmartComponent(title), IViewControlled(generator, paramIds, this)
{
    SSliderAttribute attributes;
    attributes.style = sliderStyle;
    Construct(attributes);
}

void Slider::Construct(const SSliderAttribute& a)
{
    imageCount = a.imageCount;
    style = a.style;
    reversed = a.reversed;
    circular = a.circular;
    fineTune = a.fineTune;
    followMouse = a.followMouse;
    showGhost = a.showGhost;
    mUnboundedDrag = a.unboundedDrag;
    faderCursorSize = a.faderCursorSize;
    discreteValueOffset = a.discreteValueOffset;
    shiftPx = a.shiftPx;
    croppingMin = a.croppingMin;
    croppingMax = a.croppingMax;
    origin = a.origin;
    innerWidth = (a.innerWidth >= 0.0f && a.innerWidth <= 1.0f) ? a.innerWidth : 1.0f;
    SetClickOnPress(mTrigOnMouseDown);

    if (style == kDraggableText) {
        setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        valueEditor = std::make_unique<juce::TextEditor>();
        valueEditor->setInputRestrictions(6, "-0.123456789");
        valueEditor->setSelectAllWhenFocused(true);
        valueEditor->setColour(juce::TextEditor::textColourId, juce::Colour(0xFFFF0000));
        valueEditor->setColour(juce::TextEditor::highlightColourId,
                               juce::Colour(0xFFFF9900).withAlpha(static_cast<juce::uint8>(102)));
        valueEditor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        addChildComponent(valueEditor.get());
    }

    DeclarativeUI::IParameterController* c = ActiveController();
    if (c != nullptr && c->IsDiscrete())
        nbValues = c->GetNbValues();
    else if (discreteValueOffset != 0)
        throw CException("The slider attribute discrete-value-offset can be used only for discrete parameters.",
                         kSliderSource, __LINE__);

    RegisterSlot<void(int)>("Reverse", std::function<void(int)>([this](int v) { reversed = v > 0; }));
    RegisterSlot<void(int)>("SetNbDiscretizationSteps", std::function<void(int)>([this](int v) { dragSteps = v; }));
    RegisterSlot<void(const std::string&)>(
        "SetImage", std::function<void(const std::string&)>([this](const std::string& file) {
            ReloadImage("image", file);
            repaint();
        }));

    const MappingTools::MappingHolder* own = c != nullptr ? c->GetMapping() : nullptr;
    mapping = a.hasMapping ? a.mapping : (own != nullptr ? *own : LinearMapping());
    if (a.hasPrecision) {
        precision = a.precision;
        fineTunePrecision = a.hasFineTunePrecision ? a.fineTunePrecision : a.precision;
    }
    mapping.minDecimals = precision;
    mapping.maxDecimals = fineTunePrecision;

    if (c != nullptr) {
        dragValue = QuantizeValue(c->GetValue());
        roundingDelta = ComputeRoundingDelta();
        UpdateViewFromModel(c->GetParamId());
    }
    reset.durationMs = a.automaticResetMs != -1 ? a.automaticResetMs : 0;
}

Slider::~Slider()
{
    reset.stopTimer();
    reset.owner = nullptr;
    if (valueEditor != nullptr) {
        valueEditor->removeListener(this);
        if (isCurrentlyModal(false))
            exitModalState(0);
    }
}

// ------------------------------------------------------------------ helpers

DeclarativeUI::IParameterController* Slider::ActiveController()
{
    if (!HasController())
        return nullptr;
    try {
        return GetParameterController(-1);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool Slider::IsMouseIgnored() const
{
    return !isEnabled() && !GetReactToMouseWhenDisabled();
}

bool Slider::IsAssigning()
{
    DeclarativeUI::IParameterController* c = ActiveController();
    return c != nullptr && GetMidiAssignable(c->GetParamId()).IsInLearnState();
}

float Slider::ComputeRoundingDelta()
{
    DeclarativeUI::IParameterController* c = ActiveController();
    if (c == nullptr || precision == -1)
        return 0.0f;
    return ValuePrecision::GetRoundingDelta(mapping, mapping.ToPlain(QuantizeValue(c->GetValue())));
}

int Slider::FrameOf(float viewValue) const
{
    const int i = std::clamp(static_cast<int>(static_cast<float>(imageCount) * viewValue), 0, imageCount - 1);
    return i + 1;
}

bool Slider::IsVertical() const
{
    return IsVerticalStyle(style);
}

bool Slider::IsHorizontal() const
{
    return IsHorizontalStyle(style);
}

float Slider::GetParamValue()
{
    DeclarativeUI::IParameterController* c = ActiveController();
    return c != nullptr ? c->GetValue() : 0.0f;
}

void Slider::SetTrigOnMouseDown(bool on)
{
    mTrigOnMouseDown = on;
    SetClickOnPress(on);
}

// ------------------------------------------------------------------ values

float Slider::QuantizeValue(float x)
{
    if (nbValues > 0) {
        DeclarativeUI::IParameterController* c = ActiveController();
        const int n = c != nullptr ? c->GetNbValues() : nbValues;
        const int index = n <= 0 ? 0 : std::clamp(static_cast<int>(static_cast<float>(n) * x), 0, n - 1);
        x = nbValues == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(nbValues - 1);
    }
    return reversed ? 1.0f - x : x;
}

void Slider::SetValue(const float& viewValue)
{
    DeclarativeUI::IParameterController* c = ActiveController();
    if (c == nullptr)
        return;
    float d = reversed ? 1.0f - viewValue : viewValue;
    if (nbValues >= 1) {
        const int i = std::clamp(static_cast<int>(static_cast<float>(nbValues) * d), 0, nbValues - 1);
        d = nbValues == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(nbValues - 1);
        if (mDiscreteSignal)
            (*mDiscreteSignal)(i);
    } else if (precision != -1) {
        const float p = mapping.ToPlain(d);
        float q = 0.0f;
        if (fineActive) {
            ReadDisplayFloat(FormatValueText(p, fineTunePrecision), q);
        } else {
            ReadDisplayFloat(FormatValueText(p, precision), q);
            if (roundingDelta != 0.0f)
                q += roundingDelta;
        }
        d = mapping.ToNormalized(q);
    }
    const int id = c->GetParamId();
    SetParamValueOnAll(d, true);
    if (mScaledSignal)
        (*mScaledSignal)(static_cast<double>(id), static_cast<double>(mapping.ToPlain(d)));
    if (mValueSignal)
        (*mValueSignal)(static_cast<double>(d));
    if (mValueWithIdSignal)
        (*mValueWithIdSignal)(id, d);
}

float Slider::GetDragSensitivity(const juce::MouseEvent& e)
{
    if (followMouse && style != kDraggableText && style != kDraggableIcon) {
        fineActive = false;
        return static_cast<float>(IsHorizontalStyle(style) ? getWidth() : getHeight());
    }
    if (fineTune && (e.mods.isCtrlDown() || e.mods.isRightButtonDown())) {
        fineActive = true;
        return 4000.0f;
    }
    fineActive = false;
    if (nbValues > 0 && style == kVerticalFader)
        return 2.0f * static_cast<float>(getHeight());
    return 250.0f;
}

// ------------------------------------------------------------------ mouse

void Slider::mouseDown(const juce::MouseEvent& e)
{
    if (IsMouseIgnored())
        return;
    DeclarativeUI::IParameterController* c = ActiveController();
    if (c == nullptr) {
        SmartComponent::mouseDown(e);
        return;
    }
    if (!gestureOpen) {
        c->BeginGesture();
        gestureOpen = true;
        gestureController = c;
    }
    roundingDelta = ComputeRoundingDelta();
    const bool taken = c->NotifyMouseDown(e.mods.isRightButtonDown(), false);
    if (taken || IsAssigning())
        return;
    const juce::Point<float> screen = ScreenPosition(e);
    lastMouseX = screen.x;
    lastMouseY = screen.y;
    const float h = static_cast<float>(getHeight()), w = static_cast<float>(getWidth());
    const float cursor = initialHeight > 0 ? static_cast<float>(faderCursorSize) * h / static_cast<float>(initialHeight)
                                           : static_cast<float>(faderCursorSize);
    const bool vertical = IsVerticalStyle(style), horizontal = IsHorizontalStyle(style);
    if ((vertical || horizontal) && w > 0.0f && h > 0.0f) {
        const float v = vertical ? Clamp01(1.0f - e.position.y / h) : Clamp01(e.position.x / w);
        const float length = vertical ? h : w;
        if (mDrivenBySelector && !mThumbPressKeepsValue)
            SetValue(v);
        else if (cursor > 0.0f && std::abs(v - QuantizeValue(c->GetValue())) > cursor * 0.5f / length)
            SetValue(v);
    }
    dragValue = QuantizeValue(c->GetValue());
    if (mUnboundedDrag && e.source.isMouse() && !e.source.isUnboundedMouseMovementEnabled())
        e.source.enableUnboundedMouseMovement(true);
    SmartComponent::mouseDown(e);
}

void Slider::mouseDrag(const juce::MouseEvent& e)
{
    if (IsMouseIgnored())
        return;
    DeclarativeUI::IParameterController* c = ActiveController();
    if (c == nullptr || mDrivenBySelector || IsAssigning() || ((GetDebugFlags() & 1u) != 0 && e.mods.isShiftDown())) {
        SmartComponent::mouseDrag(e);
        return;
    }
    const float s = GetDragSensitivity(e);
    const juce::Point<float> g = ScreenPosition(e);
    const float delta = IsHorizontalStyle(style) ? g.x - lastMouseX : lastMouseY - g.y;
    if (delta != 0.0f)
        movedSinceMouseDown = true;
    const float step = delta / s;
    float h = dragValue + step;
    bool moves = true;
    if (dragSteps != -1) {
        if (std::abs(step) < 0.1f) {
            moves = false;
        } else {
            const int m = dragSteps - 1;
            int k = dragSteps <= 0 ? 0 : std::clamp(static_cast<int>(static_cast<float>(dragSteps) * dragValue), 0, m);
            k += step > 0.0f ? 1 : -1;
            h = m == 0 ? 0.0f : std::clamp(static_cast<float>(k) / static_cast<float>(m), 0.0f, 1.0f);
        }
    }
    if (moves) {
        if (circular) {
            if (h > 1.0f)
                h = std::fmod(h, 1.0f);
            else if (h < 0.0f)
                h = 1.0f - std::fmod(-h, 1.0f);
        }
        if (mUnboundedDrag)
            h = Clamp01(h);
        dragValue = h;
        lastMouseX = g.x;
        lastMouseY = g.y;
        SetValue(Clamp01(h));
    }
    CLog::Log("gui_event", kLogNotice, "Slider::MouseDrag mGuiOldValueNormalized=", dragValue,
              " - mParamFloatValue=", QuantizeValue(c->GetValue()), "\n[LOG] ## sensitivity = ", s,
              "\n[LOG] ## mouseDiff = ", step, "\n[LOG] ## offset = ", delta);
    SmartComponent::mouseDrag(e);
}

juce::Point<int> Slider::GetThumbPoint(float a) const
{
    const int W = getWidth(), H = getHeight();
    const juce::Image image = imageCount == 0 ? GetImage("image") : juce::Image();
    switch (style) {
    case kVerticalFader:
    case kVerticalFaderAndBar:
    case kHorizontalFader:
    case kHorizontalFaderAndBar: {
        if (image.isValid())
            return GetCursorBounds(image, a).getCentre();
        if (IsHorizontalStyle(style)) {
            const int m = static_cast<int>(std::max(static_cast<float>(faderCursorSize) * 0.5f, W * 0.05f));
            return {m + static_cast<int>(static_cast<float>(W - 2 * m) * a), H / 2};
        }
        const int m = static_cast<int>(std::max(static_cast<float>(faderCursorSize) * 0.5f, H * 0.05f));
        return {W / 2, H - (static_cast<int>(static_cast<float>(H - 2 * m) * a) + m)};
    }
    case kVerticalBar:
    case kDraggableIcon: {
        const int m = static_cast<int>(H * 0.05f);
        return {W / 2, H - (static_cast<int>(static_cast<float>(H - 2 * m) * a) + m)};
    }
    case kHorizontalBar: {
        const int m = static_cast<int>(W * 0.05f);
        return {m + static_cast<int>(static_cast<float>(W - 2 * m) * a), H / 2};
    }
    default:
        return {W / 2, H / 2};
    }
}

void Slider::mouseUp(const juce::MouseEvent& e)
{
    const bool reacts = !IsMouseIgnored();
    if (mUnboundedDrag && e.source.isMouse()) {
        juce::MouseInputSource source = e.source;
        source.enableUnboundedMouseMovement(false);
        if (reacts && movedSinceMouseDown)
            source.setScreenPosition(localPointToGlobal(GetThumbPoint(QuantizeValue(GetParamValue()))).toFloat());
    }
    if (!reacts)
        return;
    DeclarativeUI::IParameterController* c = ActiveController();
    if (gestureOpen) {
        // The gesture ends on the parameter it began on.
        if (gestureController != nullptr)
            gestureController->EndGesture();
        gestureOpen = false;
        gestureController = nullptr;
    }
    if (c != nullptr) {
        const float a = QuantizeValue(c->GetValue());
        if (dragSteps == 2 && !movedSinceMouseDown)
            SetValue(a > 0.0f ? 0.0f : 1.0f);
    }
    movedSinceMouseDown = false;
    SmartComponent::mouseUp(e);
    reset.stopTimer();
    if (c != nullptr)
        reset.Start(QuantizeValue(c->GetValue()));
}

void Slider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (IsMouseIgnored() || IsAssigning())
        return;
    DeclarativeUI::IParameterController* c = ActiveController();
    const bool resetable = c != nullptr && c->IsResetable();
    if (style != kDraggableText || (resetable && !typeValue)) {
        if (resetable) {
            float x = 0.0f;
            if (e.mods.isCtrlDown()) {
                fineActive = false;
                roundingDelta = 0.0f;
                x = c->GetValue();
            } else {
                x = c->GetDefaultValue();
            }
            SetValue(QuantizeValue(x));
        }
    } else {
        ShowValueEditor(true);
    }
    SmartComponent::mouseDoubleClick(e);
}

// ------------------------------------------------------------------ value editor

void Slider::ShowValueEditor(bool show)
{
    if (valueEditor == nullptr)
        return;
    if (show) {
        if (focusedBgColour.getARGB() != kNoColour)
            valueEditor->setColour(juce::TextEditor::backgroundColourId, focusedBgColour);
        DeclarativeUI::IParameterController* c = ActiveController();
        valueEditor->setText(c != nullptr ? GetParamValueAsText(c->GetParamId()) : std::string(), true);
        valueEditor->setVisible(true);
        valueEditor->addListener(this);
        if (!isCurrentlyModal(false))
            enterModalState(false, nullptr, false);
        valueEditor->grabKeyboardFocus();
        valueEditor->setCaretVisible(true);
        return;
    }
    if (focusedBgColour.getARGB() != kNoColour)
        valueEditor->setColour(juce::TextEditor::backgroundColourId, GetBackground().GetColour());
    if (isCurrentlyModal(false))
        exitModalState(0);
    valueEditor->setVisible(false);
    valueEditor->setCaretVisible(false);
}

void Slider::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    const std::string text = editor.getText().toStdString();
    try {
        float value = 0.0f;
        if (nbValues <= 0) {
            value = mapping.ToNormalized(std::stof(text));
        } else {
            const int i = std::stoi(text);
            value = nbValues == 1 ? 0.0f
                                  : static_cast<float>(std::max(i - discreteValueOffset, 0)) /
                                        static_cast<float>(nbValues - 1);
        }
        SetValue(reversed ? 1.0f - value : value);
    } catch (const std::invalid_argument&) {
        std::cout << "std::invalid_argument" << std::endl;
    } catch (const std::out_of_range&) {
        std::cout << "std::out_of_range" << std::endl;
    }
    ShowValueEditor(false);
}

void Slider::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    ShowValueEditor(false);
}

void Slider::textEditorFocusLost(juce::TextEditor&)
{
    ShowValueEditor(false);
}

void Slider::inputAttemptWhenModal()
{
    if (valueEditor != nullptr && valueEditor->isVisible())
        ShowValueEditor(false);
}

// ------------------------------------------------------------------ model

void Slider::UpdateViewFromModel(int)
{
    DeclarativeUI::IParameterController* c = ActiveController();
    if (c == nullptr)
        return;
    const float v = QuantizeValue(c->GetValue());
    if (style != kDraggableText) {
        if (imageCount > 0) {
            const int f = FrameOf(v);
            if (f != frameNumber) {
                frameNumber = f;
                repaint();
            }
        } else {
            frameNumber = 1;
            repaint();
        }
        return;
    }
    if (nbValues > 0) {
        const int n = c->GetNbValues();
        const int i = n <= 0 ? 0 : std::clamp(static_cast<int>(static_cast<float>(n) * c->GetValue()), 0, n - 1);
        const auto& names = c->GetItemList();
        if (i < static_cast<int>(names.size()) && names[static_cast<std::size_t>(i)] != GetText())
            SetText(names[static_cast<std::size_t>(i)]);
    }
    repaint();
}

void Slider::NotifyFeedbackValue(int, float value)
{
    if (!showGhost)
        return;
    ghostValue = value;
    if (value >= 0.0f && style != kDraggableText) {
        const int f = imageCount > 0 ? FrameOf(QuantizeValue(value)) : 1;
        if (f != ghostFrameNumber || imageCount == 0) {
            ghostFrameNumber = f;
            repaint();
        }
    }
}

std::string Slider::GetParamValueAsText(int)
{
    DeclarativeUI::IParameterController* c = ActiveController();
    if (c == nullptr)
        return {};
    if (nbValues <= 0) {
        const float p = mapping.ToPlain(c->GetValue());
        const int decimals = std::abs(ValuePrecision::GetRoundingDelta(mapping, p)) > 0.0f ? fineTunePrecision : precision;
        return FormatValueText(p, decimals);
    }
    const float q = QuantizeValue(c->GetValue());
    const float unmirrored = reversed ? 1.0f - q : q;
    const int index = nbValues <= 1 ? 0 : static_cast<int>(std::lround(unmirrored * static_cast<float>(nbValues - 1)));
    return std::to_string(index + discreteValueOffset);
}

bool Slider::RegisterSignalImpl(const std::string& name)
{
    if (name == "ValueScaledChanged") {
        mScaledSignal = std::make_unique<boost::signals2::signal<void(double, double)>>();
        RegisterSignal<void(double, double)>(name, mScaledSignal.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

// ------------------------------------------------------------------ layout

void Slider::UpdateAfterChildrenLoading()
{
    initialHeight = getHeight();
    if (valueEditor != nullptr) {
        if (focusedBgColour.getARGB() != kNoColour || focusedBorderColour.getARGB() != kNoColour) {
            const juce::Colour bg = focusedBgColour.getARGB() != kNoColour ? focusedBgColour : GetBackground().GetColour();
            valueEditor->setColour(juce::TextEditor::highlightedTextColourId, bg);
            valueEditor->setColour(juce::TextEditor::outlineColourId, focusedBorderColour);
            valueEditor->setColour(juce::TextEditor::focusedOutlineColourId, focusedBorderColour);
            valueEditor->setColour(juce::CaretComponent::caretColourId, focusedBorderColour);
            valueEditor->setColour(juce::TextEditor::highlightColourId, focusedBorderColour);
            valueEditor->setColour(juce::TextEditor::textColourId, GetTextDrawable().GetTextColour());
        }
        valueEditor->setFont(GetTextDrawable().GetFont());
    }
    if (style >= kVerticalFader && style <= kHorizontalFaderAndBar && imageCount <= 1 && !mNoAlphaHitTest) {
        if (!mHitTestWarned)
            CLog::LogWithLocation(__FILE__, __LINE__, __func__, "gui", kLogError, "The Fader/Bar slider ",
                                  GetComponentName(),
                                  " with only one image should have the attribute alpha-hit-test to 0. The "
                                  "fader/bar is not supported in the hittest.");
        mHitTestWarned = true;
        mNoAlphaHitTest = true;
    }
}

void Slider::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    if (valueEditor != nullptr) {
        valueEditor->setBounds(getLocalBounds());
        const juce::Font font = GetTextDrawable().GetFont();
        valueEditor->applyFontToAllText(
            font.withHeight(std::min(font.getHeight(), static_cast<float>(valueEditor->getHeight() + 2))));
    }
}

void Slider::FitSizeToImage(const std::string& key)
{
    if (imageCount < 2) {
        SmartComponent::FitSizeToImage(key);
        return;
    }
    int w = 0, h = 0;
    if (!GetFrameSize(key, 1, w, h))
        return;
    setBounds(getX(), getY(), getWidth() > 0 ? getWidth() : w, getHeight() > 0 ? getHeight() : h);
}

bool Slider::hitTest(int x, int y)
{
    if (mNoAlphaHitTest || (style != kRotaryKnob && style != kVerticalFader) || imageCount < 2 || getWidth() <= 0 ||
        getHeight() <= 0)
        return true;
    const juce::Image frame = GetImageFromStrip("image", frameNumber);
    if (!frame.isValid())
        return true;
    const int px = static_cast<int>(static_cast<double>(frame.getWidth()) / getWidth() * x);
    const int py = static_cast<int>(static_cast<double>(frame.getHeight()) / getHeight() * y);
    if (px < 0 || py < 0 || px >= frame.getWidth() || py >= frame.getHeight())
        return false;
    return frame.getPixelAt(px, py).getAlpha() > 63;
}

// ------------------------------------------------------------------ drawing

void Slider::TintImage(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> r, juce::Colour colour)
{
    g.setColour(colour);
    g.drawImage(image, r, juce::RectanglePlacement::stretchToFit, true);
}

void Slider::DrawMidiOverlay(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> r)
{
    DeclarativeUI::IParameterController* c = ActiveController();
    if (c == nullptr || !GetMidiAssignable(c->GetParamId()).PaintMidiAssignment(g))
        return;
    if (image.isValid())
        g.drawImage(image, r, juce::RectanglePlacement::stretchToFit, true);
    else
        g.fillRect(r);
}

bool Slider::IsHoverTinted(juce::Colour& hover) const
{
    // The component's own "hover-color", whatever its normal background.
    const std::optional<juce::Colour>& own =
        const_cast<Slider*>(this)->GetHoverDrawable().GetBackground().GetOwnColour();
    if (!own || own->getAlpha() == 0 || !isEnabled() || !isMouseOver(false))
        return false;
    hover = *own;
    return true;
}

void Slider::DrawFrame(juce::Graphics& g, const std::string& key)
{
    const int W = getWidth(), H = getHeight();
    const juce::Rectangle<float> all(0.0f, 0.0f, static_cast<float>(W), static_cast<float>(H));
    const juce::Image frame = imageCount > 0 ? GetImageFromStrip(key, frameNumber) : juce::Image();
    if (frame.isValid()) {
        g.setOpacity(1.0f);
        g.drawImage(frame, all, juce::RectanglePlacement::stretchToFit, false);
        DrawMidiOverlay(g, frame, all);
        if (showGhost && ghostValue >= 0.0f) {
            const juce::Image ghost = GetImageFromStrip(key, ghostFrameNumber);
            if (ghost.isValid()) {
                g.setColour(GetBackground().GetColour().withAlpha(static_cast<juce::uint8>(128)));
                g.setOpacity(128.0f / 255.0f);
                g.drawImage(ghost, all, juce::RectanglePlacement::stretchToFit, false);
                g.setOpacity(1.0f);
            }
        }
        juce::Colour hover;
        if (IsHoverTinted(hover))
            TintImage(g, frame, all, hover);
        TintImage(g, frame, all, GetForeground().GetColour());
        const juce::Colour disabled(GetDisableColour());
        if (!isEnabled() && disabled.getAlpha() != 0)
            TintImage(g, frame, all, disabled);
        return;
    }
    const float c = QuantizeValue(GetParamValue());
    const int f = static_cast<int>((1.0f - c) * static_cast<float>(H));
    const int o = static_cast<int>(static_cast<float>(H) * origin);
    const juce::Rectangle<int> r(0, std::min(f, o), W, std::max(std::abs(f - o), 1));
    g.setColour(GetBackground().GetColour());
    g.fillRect(r);
    const juce::Colour fg = GetForeground().GetColour();
    if (fg.getARGB() != kNoColour) {
        // The background's gradient switch fades the bar from the value to the origin.
        if (GetBackground().GetGradientOn())
            g.setGradientFill(juce::ColourGradient(fg, 0.0f, static_cast<float>(f), juce::Colour(kNoColour), 0.0f,
                                                   static_cast<float>(o), false));
        else
            g.setColour(fg);
        g.fillRect(r);
    }
    DrawBorder(g);
}

juce::Rectangle<int> Slider::GetCursorBounds(const juce::Image& image, float x) const
{
    if (!image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return {};
    const int W = getWidth(), H = getHeight();
    if (IsHorizontalStyle(style)) {
        const int w = static_cast<int>(static_cast<float>(image.getWidth()) * H / image.getHeight());
        return {static_cast<int>(static_cast<float>(W - w) * x), 0, w, H};
    }
    const int h = static_cast<int>(static_cast<float>(image.getHeight()) * W / image.getWidth());
    const int travel = H - h;
    int y = static_cast<int>((1.0f - x) * static_cast<float>(travel));
    int x0 = 0, width = W;
    const float k = initialHeight > 0 ? static_cast<float>(H) / static_cast<float>(initialHeight) : 1.0f;
    if (shiftPx != 0) {
        const int s = std::abs(static_cast<int>(static_cast<float>(shiftPx) * k));
        x0 = shiftPx > 0 ? static_cast<int>(static_cast<float>(s) * x) : static_cast<int>(static_cast<float>(s) * (1.0f - x));
        width = W - s;
    }
    if ((croppingMin != 0 || croppingMax != 0) && travel != 0)
        y = static_cast<int>(((static_cast<float>(croppingMax) * k + static_cast<float>(croppingMin) * k) /
                                  static_cast<float>(travel) +
                              1.0f) *
                                 static_cast<float>(y) -
                             static_cast<float>(croppingMin) * k);
    return {x0, y, width, h};
}

void Slider::DrawCursor(juce::Graphics& g, float x)
{
    const juce::Image image = imageCount == 0 ? GetImage("image") : juce::Image();
    if (!image.isValid()) {
        DrawFrame(g, "image");
        return;
    }
    const juce::Rectangle<int> r = GetCursorBounds(image, x);
    g.setOpacity(1.0f);
    g.drawImage(image, r.toFloat(), juce::RectanglePlacement::stretchToFit, false);
    DrawMidiOverlay(g, image, r.toFloat());
    if (showGhost && ghostValue >= 0.0f && ghostValue != x) {
        juce::Rectangle<int> ghost = r;
        if (IsHorizontalStyle(style))
            ghost.setPosition(static_cast<int>(static_cast<float>(getWidth() - r.getWidth()) * ghostValue), r.getY());
        else
            ghost.setPosition(r.getX(),
                              static_cast<int>(static_cast<float>(getHeight() - r.getHeight()) * (1.0f - ghostValue)));
        g.setOpacity(128.0f / 255.0f);
        g.drawImage(image, ghost.toFloat(), juce::RectanglePlacement::stretchToFit, false);
        g.setOpacity(1.0f);
    }
    juce::Colour hover;
    if (IsHoverTinted(hover))
        TintImage(g, image, r.toFloat(), hover);
}

void Slider::DrawVerticalBar(juce::Graphics& g, float c)
{
    const int W = getWidth(), H = getHeight();
    int x0 = 0, w = W;
    if (innerWidth < 1.0f) {
        w = static_cast<int>(std::ceil(static_cast<float>(W) * innerWidth));
        x0 = (W - w) / 2;
    }
    g.setColour(GetBackground().GetColour());
    g.fillRect(x0, 0, w, H);
    const int m = static_cast<int>(static_cast<float>(H) * c);
    const int top = H - m;
    const juce::Image image = GetImage("image");
    if (style == kVerticalBar && image.isValid()) {
        g.setOpacity(1.0f);
        g.drawImage(image, juce::Rectangle<float>(static_cast<float>(x0), static_cast<float>(top), static_cast<float>(w),
                                                  static_cast<float>(m)),
                    juce::RectanglePlacement::stretchToFit, false);
        DrawMidiOverlay(g, image,
                        juce::Rectangle<float>(static_cast<float>(x0), static_cast<float>(top), static_cast<float>(W),
                                               static_cast<float>(H)));
        return;
    }
    const juce::Colour fg = GetForeground().GetColour();
    g.setColour(fg);
    g.fillRect(x0, top, w, m);
    DrawMidiOverlay(g, juce::Image(), juce::Rectangle<int>(x0, top, w, m).toFloat());
    if (style == kVerticalBar && showGhost && ghostValue >= 0.0f && ghostValue != c) {
        g.setColour(fg.withAlpha(static_cast<juce::uint8>(128)).contrasting(0.1f));
        const int G = static_cast<int>(static_cast<float>(H) * ghostValue);
        g.fillRect(x0, H - G, w, top < H - G ? G : top - (H - G));
    }
}

void Slider::DrawHorizontalBar(juce::Graphics& g, float c)
{
    const int W = getWidth(), H = getHeight();
    int y0 = 0, h = H;
    if (innerWidth < 1.0f) {
        h = static_cast<int>(std::ceil(static_cast<float>(H) * innerWidth));
        y0 = (H - h) / 2;
    }
    g.setColour(GetBackground().GetColour());
    g.fillRect(0, y0, W, h);
    const int b = static_cast<int>(static_cast<float>(W) * c);
    const juce::Image image = GetImage("image");
    if (style == kHorizontalBar && image.isValid()) {
        g.setOpacity(1.0f);
        g.drawImage(image, juce::Rectangle<int>(0, y0, b, h).toFloat(), juce::RectanglePlacement::stretchToFit, false);
        DrawMidiOverlay(g, image, juce::Rectangle<int>(0, y0, W, H).toFloat());
        return;
    }
    const int u = static_cast<int>(static_cast<float>(W) * origin);
    const int x1 = std::min(b, u), len = std::abs(b - u);
    const juce::Colour fg = GetForeground().GetColour();
    g.setColour(fg);
    g.fillRect(x1, y0, len, h);
    DrawMidiOverlay(g, juce::Image(), juce::Rectangle<int>(x1, y0, len, h).toFloat());
    if (style == kHorizontalBar && showGhost && ghostValue >= 0.0f && ghostValue != c) {
        g.setColour(fg.withAlpha(static_cast<juce::uint8>(128)).contrasting(0.1f));
        const int G = static_cast<int>(static_cast<float>(W) * ghostValue);
        g.fillRect(G < len ? 0 : len, y0, G < len ? G : G - len, h);
    }
}

void Slider::DrawText(juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    FillBackground(g);
    g.setColour(GetTextDrawable().GetTextColour());
    g.setFont(GetTextDrawable().GetFont());
    DeclarativeUI::IParameterController* c = ActiveController();
    const std::string text = (c != nullptr && nbValues <= 0) ? GetParamValueAsText(c->GetParamId()) : GetText();
    g.drawText(juce::String::fromUTF8(text.c_str()), juce::Rectangle<int>(0, 0, W, H),
               juce::Justification(GetTextDrawable().GetJustification()), true);
    DrawMidiOverlay(g, juce::Image(), juce::Rectangle<int>(0, 0, W, H).toFloat());
    const juce::Colour disabled(GetDisableColour());
    if (!isEnabled() && disabled.getAlpha() != 0) {
        g.setColour(disabled);
        g.fillRect(0, 0, W, H);
    }
}

void Slider::DrawIcon(juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const float c = QuantizeValue(GetParamValue());
    const juce::Font font = GetTextDrawable().GetFont();
    const float fH = font.getHeight();
    const int vy = static_cast<int>((1.0f - c) * static_cast<float>(H));
    const int oy = static_cast<int>(static_cast<float>(H) * origin);
    int x0 = 0, w = W;
    if (innerWidth < 1.0f) {
        w = static_cast<int>(std::ceil(static_cast<float>(W) * innerWidth));
        x0 = w / 2;
    }
    g.setColour(GetBackground().GetColour());
    g.fillRect(0, 0, W, H);
    const juce::Colour fg = GetForeground().GetColour();
    if (fg.getARGB() != kNoColour) {
        g.setColour(fg);
        g.fillRect(x0, std::min(vy, oy), w, std::max(std::abs(vy - oy), 1));
    }
    g.setColour(GetTextDrawable().GetTextColour());
    g.setFont(font);
    g.drawText(juce::String::fromUTF8(GetText().c_str()),
               juce::Rectangle<int>(0, vy - static_cast<int>(fH * 0.5f), std::min(W, H), static_cast<int>(fH)),
               juce::Justification(GetTextDrawable().GetJustification()), false);
}

void Slider::PaintContent(juce::Graphics& g)
{
    const float c = QuantizeValue(GetParamValue());
    switch (style) {
    case kRotaryKnob:
        DrawFrame(g, "image");
        break;
    case kVerticalFader:
    case kHorizontalFader:
        DrawCursor(g, c);
        break;
    case kVerticalBar:
    case kVerticalFaderAndBar:
        DrawVerticalBar(g, c);
        if (style == kVerticalFaderAndBar)
            DrawCursor(g, c);
        break;
    case kHorizontalBar:
    case kHorizontalFaderAndBar:
        DrawHorizontalBar(g, c);
        if (style == kHorizontalFaderAndBar)
            DrawCursor(g, c);
        break;
    case kDraggableText:
        DrawText(g);
        break;
    case kDraggableIcon:
        DrawIcon(g);
        break;
    default:
        break;
    }
}

}  // namespace Korvane::JuceKorvaneLib
