/*
 * Implements a pad that moves a child pin to set X and Y, and a separate pin that is dragged
 * itself inside its parent. Both map a value onto the free travel, the area's size less the pin's,
 * with Y flipped so that up means more. The pad finds its pin by name only after its children have
 * loaded, so its methods accept a null mPin before that. The second pin can glide to new values on
 * a timer and can take resets from its parent through a listener.
 */
#include "jucekorvanelib/widgets/pads/XYPad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kXYPadSource = "jucekorvanelib/src/widgets/XYPad";
constexpr const char* kXYPinSource = "jucekorvanelib/src/widgets/XYParameterPin";

std::string PadText(const XmlAttribute* a)
{
    return std::string(a->value(), a->value_size());
}

// NaN comes from 0 / 0, when a pin is as large as its area and the pointer offset is 0 too; it
// reads as 0. An infinite quotient clamps to 0 or 1.
float Clamp01(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

// ------------------------------------------------------------------ XYPad

const std::vector<std::string>& XYPad::RoleNames()
{
    // The order matters: the rest of the class reads entry 0 as X, 1 as Y and 2 as the lock.
    static const std::vector<std::string> names{"XYPad X", "XYPad Y", "XYPad Lock"};
    return names;
}

XYPad* XYPad::Create(const XmlNode* node, const std::string& name, DeclarativeUI::IMidiAssignmentManager* midi,
                     DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const std::vector<int32_t> ids = params.List();
    const std::vector<std::string>& roles = RoleNames();
    DeclarativeUI::ParamList list;
    list.generator = shared.mControllerGenerator;
    bool hasXY = ids.size() >= 2;
    if (!params.titles.empty()) {
        // Titled parameters name their roles; an untitled rest is not bound.
        list.names = params.titles;
        // Title i belongs to id i, which relies on there being at least as many ids as titles. Ids
        // 10, 11 and 12 with two titles bind 10 and 11.
        list.ids.assign(params.ids.begin(), params.ids.begin() + static_cast<std::ptrdiff_t>(params.titles.size()));
        const auto titled = [&](const std::string& role) {
            return std::find(list.names.begin(), list.names.end(), role) != list.names.end();
        };
        // With titles the order is free, and what counts is that both axis roles are named, not
        // how many parameters there are.
        hasXY = titled(roles[0]) && titled(roles[1]);
    } else {
        // Untitled parameters take the roles in order: X, Y, then the lock.
        for (std::size_t i = 0; i < ids.size() && i < roles.size(); ++i) {
            // A fourth or later id gets no role and stays unbound.
            list.names.push_back(roles[i]);
            list.ids.push_back(ids[i]);
        }
    }
    // The binding refuses a title outside the roles first.
    auto pad = std::make_unique<XYPad>(name, shared.mControllerGenerator, list.WithParamNames(roles));
    if (!hasXY)
        throw CException("XYPad " + name + ": needs to have at least X and Y params.", kXYPadSource, __LINE__);
    const XmlNode* style = shared.GetStyle(node);
    // No pin is known yet, so ForceLock only stores the flag here; UpdateAfterChildrenLoading acts
    // on it.
    if (const XmlAttribute* a = FindAttribute("force-lock", node, style))
        pad->ForceLock(std::stoi(PadText(a)) != 0);
    if (const XmlAttribute* a = FindAttribute("jump-to-mouse", node, style))
        pad->mJumpToMouse = GetXmlBoolAttribute(a, name);
    pad->InitMidiAssignables(midi, pad.get());
    DeclarativeUI::RegisterParamTooltip(pad.get(), *pad, shared.mParamTooltipManager, params);
    return pad.release();
}

XYPad::XYPad(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const DeclarativeUI::ParamList& params)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, params)
{
}

XYPad::~XYPad() = default;

float XYPad::Value(std::size_t index)
{
    if (index >= GetEntries().size() || GetEntries()[index].controller == nullptr)
        return 0.0f;
    return GetEntries()[index].controller->GetValue();
}

// Value(2) gives 0 both for a missing third parameter and for one that is at 0, so callers ask
// here before they trust it.
bool XYPad::HasOpenParam() const
{
    return GetEntries().size() > 2 && GetEntries()[2].controller != nullptr;
}

void XYPad::UpdateAfterChildrenLoading()
{
    const std::string title = GetComponentName();
    // A pad named "Filter" needs a child "Filter Pin"; "Filter Pin Hover" inside that one is
    // optional and its absence is only logged.
    mPin = GetChild(title + " Pin", false);
    if (mPin == nullptr)
        throw CException("XYPad " + title + ": needs to have a Pin smartcomponent called \"" + title +
                             " Pin\" inside it.",
                         kXYPadSource, __LINE__);
    mPinHover = mPin->GetChild(title + " Pin Hover", true);
    if (mPinHover == nullptr)
        CLog::Log("gui", kLogWarning, "XYPad ", title,
                  " has no hovered pin overlay, if you want to add one, put a smartcomponent called \"", title,
                  " Pin Hover\"");
    // Mouse events pass through the pin to the pad, which does its own hit test in HitsPin and
    // passes enter and exit on to the pin.
    mPin->setInterceptsMouseClicks(false, false);
    // Without a force lock the pin starts hidden, until a press, a nonzero third parameter or a
    // slot shows it.
    if (!mForceLock)
        mPin->juce::Component::setVisible(false);
    PlacePin();
}

juce::Point<float> XYPad::ComputeValuesFromPosition(float mx, float my) const
{
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float w = mPin != nullptr ? static_cast<float>(mPin->getWidth()) : 0.0f;
    const float h = mPin != nullptr ? static_cast<float>(mPin->getHeight()) : 0.0f;
    // The pointer stands for the pin's centre. With a 220 x 220 pad and a 20 x 20 pin, (110, 60)
    // gives x = 100 / 200 = 0.5 and y = 1 - 50 / 200 = 0.75.
    const float x = Clamp01((mx - w * 0.5f) / (W - w));
    const float y = 1.0f - Clamp01((my - h * 0.5f) / (H - h));
    return {x, y};
}

void XYPad::PlacePin()
{
    if (mPin == nullptr)
        return;
    const int W = getWidth(), H = getHeight(), w = mPin->getWidth(), h = mPin->getHeight();
    // Inverse of ComputeValuesFromPosition, but read from the controllers rather than mX and mY,
    // so the pin shows what the parameters hold. In the same 220 pad, 0.5 and 0.75 give left = 100
    // and top = 220 - 150 - 20 = 50.
    const int left = static_cast<int>(static_cast<float>(W - w) * Value(0));
    const int top = H - static_cast<int>(static_cast<float>(H - h) * Value(1)) - h;
    mPin->setTopLeftPosition(left, top);
}

void XYPad::SetFromPosition(juce::Point<int> p)
{
    const juce::Point<float> v = ComputeValuesFromPosition(static_cast<float>(p.x), static_cast<float>(p.y));
    mX = v.x;
    mY = v.y;
    for (std::size_t i = 0; i < 2; ++i) {
        // The two entries are indexed without a check, which rests on Create refusing a pad that
        // lacks X or Y.
        DeclarativeUI::IParameterController* c = GetEntries()[i].controller.get();
        if (c == nullptr)
            continue;
        // Each move is a complete gesture for each axis, not one gesture from press to release.
        c->BeginGesture();
        c->SetValueFromGui(i == 0 ? mX : mY, false);
        c->EndGesture();
    }
    PlacePin();
}

bool XYPad::HitsPin(juce::Point<int> p) const
{
    if (mPin == nullptr)
        return false;
    juce::Rectangle<int> r = mPin->getBounds();
    // JUCE's getBounds leaves out the component's transform, so it is applied here to test against
    // the pin as it is drawn. The right and bottom edges count as outside.
    if (!mPin->getTransform().isIdentity())
        r = r.transformedBy(mPin->getTransform());
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}

// Keeps mHovered, the overlay and the pin's own enter and exit handling in step. Callers call it
// only when the state changes, so the pin isn't told the same thing on each mouse event.
void XYPad::SetHover(bool hovered, const juce::MouseEvent& e)
{
    mHovered = hovered;
    if (mPinHover != nullptr)
        mPinHover->juce::Component::setVisible(hovered);
    if (mPin != nullptr) {
        const juce::Point<float> p = e.getEventRelativeTo(mPin).position;
        const juce::MouseEvent simulated = JuceKorvaneLib::MakeSimulatedMouseEvent({p.x, p.y, mPin, p.x, p.y, 0});
        if (hovered)
            mPin->mouseEnter(simulated);
        else
            mPin->mouseExit(simulated);
    }
    repaint();
}

void XYPad::mouseMove(const juce::MouseEvent& e)
{
    const bool hit = HitsPin(e.getPosition());
    if (hit == mHovered)
        return;
    SetHover(hit, e);
    if (mPin != nullptr) {
        const juce::MouseEvent forwarded = e.getEventRelativeTo(mPin);
        if (hit)
            mPin->mouseEnter(forwarded);
        else
            mPin->mouseExit(forwarded);
    }
}

void XYPad::mouseEnter(const juce::MouseEvent& e)
{
    const bool hit = HitsPin(e.getPosition());
    if (hit != mHovered)
        SetHover(hit, e);
    SmartComponent::mouseEnter(e);
}

void XYPad::mouseExit(const juce::MouseEvent& e)
{
    // A drag may leave the pad while the pin is held, so the hover stays until mouseUp tests the
    // position again.
    if (mHovered && !mGrabbed)
        SetHover(false, e);
    SmartComponent::mouseExit(e);
}

void XYPad::mouseDown(const juce::MouseEvent& e)
{
    if (mPin != nullptr)
        mPin->juce::Component::setVisible(true);
    // The jump comes before the hit test below, which therefore sees the pin at its new place and
    // can grab it in the same press.
    if (mJumpToMouse)
        SetFromPosition(e.getPosition());
    SmartComponent::mouseDown(e);
    const bool hit = HitsPin(e.getPosition());
    if (hit != mHovered)
        SetHover(hit, e);
    mGrabbed = hit;
}

void XYPad::mouseDrag(const juce::MouseEvent& e)
{
    // Without jump-to-mouse, only a drag that began on the pin moves it. The pin's centre then
    // goes to the pointer, wherever on the pin it was gripped.
    if (mJumpToMouse || mGrabbed)
        SetFromPosition(e.getPosition());
    SmartComponent::mouseDrag(e);
}

void XYPad::mouseUp(const juce::MouseEvent& e)
{
    AutoClose();
    SmartComponent::mouseUp(e);
    const bool hit = HitsPin(e.getPosition());
    if (hit != mHovered)
        SetHover(hit, e);
    mGrabbed = false;
}

void XYPad::AutoClose()
{
    // Hides the pin only when a third parameter exists and is 0. A pad without one keeps its pin
    // visible once a press has shown it.
    if (!mForceLock && HasOpenParam() && Value(2) == 0.0f && mPin != nullptr)
        mPin->juce::Component::setVisible(false);
}

void XYPad::ForceLock(bool on)
{
    mForceLock = on;
    if (mPin == nullptr)
        return;
    // Releasing the force lock hands visibility back to the third parameter; without one the pin
    // is shown either way.
    if (!on && HasOpenParam())
        mPin->juce::Component::setVisible(Value(2) != 0.0f);
    else
        mPin->juce::Component::setVisible(true);
}

void XYPad::UpdateViewFromModel(int paramId)
{
    // A change of X or Y moves the pin but doesn't reveal a hidden one.
    if (GetEntries().size() >= 2 && (paramId == GetEntries()[0].paramId || paramId == GetEntries()[1].paramId)) {
        PlacePin();
        return;
    }
    if (HasOpenParam() && paramId == GetEntries()[2].paramId && mPin != nullptr && !mForceLock)
        mPin->juce::Component::setVisible(Value(2) != 0.0f);
}

void XYPad::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    // Runs after the base layout, since the pin's place depends on the new sizes of both the pad
    // and the pin.
    PlacePin();
}

juce::Point<int> XYPad::GetPopupPosition()
{
    if (mPin == nullptr)
        return SmartComponent::GetPopupPosition();
    const juce::Rectangle<int> r = mPin->getBoundsInParent();
    return {mPin->getX() + mPin->getWidth(), r.getY() + r.getHeight() / 2};
}

bool XYPad::RegisterSlotImpl(const std::string& name)
{
    if (name == "ForceLock") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int v) { ForceLock(v != 0); }));
        return true;
    }
    if (name == "OpenOrClosePin") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int v) {
                                    if (v != 0) {
                                        if (mPin != nullptr)
                                            mPin->juce::Component::setVisible(true);
                                    } else {
                                        // A 0 doesn't hide the pin outright: AutoClose still
                                        // honours the force lock and a nonzero third parameter.
                                        AutoClose();
                                    }
                                }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// ------------------------------------------------------------------ XYParameterPin

void XYParameterPinTimer::timerCallback()
{
    mPin.GlideStep();
}

XYParameterPin* XYParameterPin::Create(const XmlNode* node, const std::string& name,
                                       DeclarativeUI::IMidiAssignmentManager* midi, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const std::vector<int32_t> ids = params.List();
    if (ids.size() < 2)
        throw CException("XYParameterPin " + name + ": needs to have X and Y params.", kXYPinSource, __LINE__);
    auto pin = std::make_unique<XYParameterPin>(
        name, shared.mControllerGenerator, InOrder(std::vector<int>(ids.begin(), ids.end()), shared.mControllerGenerator));
    const XmlNode* style = shared.GetStyle(node);
    // Only this attribute leads to a timer, so a pin without it jumps to each new value.
    if (const XmlAttribute* a = FindAttribute("time-ms", node, style))
        pin->SetGlideMs(std::stoi(PadText(a)));
    pin->mResetFromParent = GetBoolAttribute("reset-from-parent", node, style, false, shared.mNumericConstants);
    pin->InitMidiAssignables(midi, pin.get());
    DeclarativeUI::RegisterParamTooltip(pin.get(), *pin, shared.mParamTooltipManager, params);
    return pin.release();
}

DeclarativeUI::ParamList XYParameterPin::InOrder(const std::vector<int>& ids,
                                                 DeclarativeUI::IParameterControllerGenerator* generator)
{
    // Each parameter is named by its position, so the list keeps the
    // element's order whatever titles the description gives.
    DeclarativeUI::ParamList list;
    list.generator = generator;
    list.ids = ids;
    for (std::size_t i = 0; i < ids.size(); ++i)
        list.names.push_back(std::to_string(i));
    return list.WithParamNames(list.names);
}

XYParameterPin::XYParameterPin(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               const DeclarativeUI::ParamList& params)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, params),
      ISmartComponentListener(name + "_Listener")
{
}

DeclarativeUI::IParameterController* XYParameterPin::ControllerOf(std::size_t index) const
{
    // Entry i of the view belongs to position i of the list.
    if (GetOrderedId(index) == -1 || index >= GetEntries().size())
        return nullptr;
    return GetEntries()[index].controller.get();
}

XYParameterPin::~XYParameterPin()
{
    // The timer calls GlideStep on this pin through a reference, so it goes first, before the
    // state it uses is torn down.
    mTimer.reset();
    if (mParent != nullptr && mResetFromParent)
        mParent->RemoveListener(this);
}

void XYParameterPin::SetGlideMs(int ms)
{
    mGlideMs = ms;
    if (mTimer == nullptr)
        mTimer = std::make_unique<XYParameterPinTimer>(*this);
}

DeclarativeUI::SmartComponent* XYParameterPin::Parent()
{
    // The first parent found is kept, so the pin is expected to stay in that parent. A failed
    // lookup is tried again on the next call.
    if (mParent == nullptr)
        mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    return mParent;
}

void XYParameterPin::Place(bool glide)
{
    DeclarativeUI::IParameterController* x = ControllerOf(0);
    DeclarativeUI::IParameterController* y = ControllerOf(1);
    if (x == nullptr || y == nullptr)
        return;
    mValueX = x->GetValue();
    mValueY = y->GetValue();
    int left = 0, top = 0;
    if (SmartComponent* parent = Parent()) {
        const int pw = parent->getWidth(), ph = parent->getHeight(), w = getWidth(), h = getHeight();
        left = static_cast<int>(static_cast<float>(pw - w) * mValueX);
        top = ph - static_cast<int>(static_cast<float>(ph - h) * mValueY) - h;
    }
    // Model updates ask for a glide, while drags and size changes jump. The first placement jumps
    // as well, because the pin has no meaningful position to start from.
    if (mGlideMs == 0 || !glide || !mPlaced || mTimer == nullptr) {
        setTopLeftPosition(left, top);
        mPlaced = true;
        return;
    }
    // A new target during a glide starts from where the pin is now and gets the full time again.
    mGlideFrom = getPosition();
    mGlideTo = {left, top};
    mGlideStart = DeclarativeUI::ActionClock::NowNs();
    mTimer->startTimer(20);
}

void XYParameterPin::GlideStep()
{
    const int64_t ms = (DeclarativeUI::ActionClock::NowNs() - mGlideStart) / 1000000;
    // Progress comes from the clock, not from a count of ticks, so late ticks don't stretch the
    // glide. After 50 of 200 ms f is 0.25, and a move from 100 to 180 stands at 75 + 45 = 120.
    const float f = static_cast<float>(ms) / static_cast<float>(std::max(mGlideMs, 1));
    if (f >= 1.0f) {
        setTopLeftPosition(mGlideTo);
        if (mTimer != nullptr)
            mTimer->stopTimer();
        return;
    }
    setTopLeftPosition(static_cast<int>(static_cast<float>(mGlideFrom.x) * (1.0f - f) + static_cast<float>(mGlideTo.x) * f),
                       static_cast<int>(static_cast<float>(mGlideFrom.y) * (1.0f - f) + static_cast<float>(mGlideTo.y) * f));
}

void XYParameterPin::UpdateViewFromModel(int)
{
    Place(true);
}

void XYParameterPin::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    Place(false);
}

void XYParameterPin::parentSizeChanged()
{
    Place(false);
}

void XYParameterPin::mouseDown(const juce::MouseEvent& e)
{
    // The drag offset counts from the press, so mouseDrag adds it to this position; added to the
    // current one, it would pile up with each event.
    mPressPosition = getPosition();
    SmartComponent::mouseDown(e);
}

void XYParameterPin::mouseDrag(const juce::MouseEvent& e)
{
    if (SmartComponent* parent = Parent()) {
        const juce::Point<int> d = e.getOffsetFromDragStart();
        const int pw = parent->getWidth(), ph = parent->getHeight(), w = getWidth(), h = getHeight();
        // In a parent 220 wide, a 20 wide pin pressed at x = 50 and dragged 50 to the right gives
        // 100 / 200 = 0.5.
        mValueX = Clamp01(static_cast<float>(mPressPosition.x + d.x) / static_cast<float>(pw - w));
        mValueY = 1.0f - Clamp01(static_cast<float>(mPressPosition.y + d.y) / static_cast<float>(ph - h));
    }
    // The axes are written only as a pair; if one controller is missing, neither parameter
    // changes.
    if (ControllerOf(0) != nullptr && ControllerOf(1) != nullptr) {
        SetParamValue(GetOrderedId(0), mValueX, false);
        SetParamValue(GetOrderedId(1), mValueY, false);
    }
    Place(false);
    SmartComponent::mouseDrag(e);
}

void XYParameterPin::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    repaint();
}

void XYParameterPin::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    repaint();
}

void XYParameterPin::mouseDoubleClick(const juce::MouseEvent& e)
{
    DeclarativeUI::IParameterController* x = ControllerOf(0);
    if (x == nullptr)
        return;
    // During MIDI learn on the X parameter, a double click neither resets the values nor reaches
    // the base class.
    if (GetMidiAssignable(GetOrderedId(0)).IsInLearnState())
        return;
    // The X parameter decides for both axes whether a reset is allowed.
    if (x->IsResetable()) {
        for (std::size_t i = 0; i < 2; ++i)
            if (DeclarativeUI::IParameterController* c = ControllerOf(i))
                c->SetValueFromGui(c->GetDefaultValue(), false);
        Place(false);
    }
    SmartComponent::mouseDoubleClick(e);
}

void XYParameterPin::InitAfterAllGUILoaded()
{
    // The listener is added to the parent that Parent() has just cached, and the destructor
    // removes it under the same mResetFromParent condition.
    if (SmartComponent* parent = Parent(); parent != nullptr && mResetFromParent)
        parent->AddListener(this);
}

void XYParameterPin::onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == mParent)
        mouseDoubleClick(e);
}

juce::Point<int> XYParameterPin::GetPopupPosition()
{
    SmartComponent* parent = Parent();
    if (parent == nullptr)
        return getPosition();
    const juce::Component* top = getTopLevelComponent();
    const juce::Point<int> inTop = top != nullptr ? top->getLocalPoint(this, juce::Point<int>()) : getPosition();
    const float scale = GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f;
    // Taking the pin's own y off its position in the window leaves the parent's top edge, so the
    // popup sits at the pin's right side but level with the parent's top. Both are divided by the
    // scale factor, with 1 in place of one that isn't positive.
    return {static_cast<int>(static_cast<float>(inTop.x + getWidth()) / scale),
            static_cast<int>(static_cast<float>(inTop.y - getY()) / scale)};
}

void XYParameterPin::GetControlledParamList(std::vector<TooltipContent>& list)
{
    // The tooltips hand in the list they showed last.
    list.clear();
    if (ControllerOf(0) == nullptr)
        return;
    // One line stands for both parameters and carries the id of X. Values 0.5 and 0.75 read
    // "X:0.500, Y:0.750".
    const int id = GetOrderedId(0);
    char text[64];
    std::snprintf(text, sizeof text, "X:%.3f, Y:%.3f", static_cast<double>(mValueX), static_cast<double>(mValueY));
    TooltipContent line;
    line.paramId = id;
    line.displayName = mTooltipName.empty() ? GetParamDisplayName(id) : mTooltipName;
    line.valueText = text;
    line.colour = SmartComponent::kNoColour;
    list.push_back(std::move(line));
}

namespace {
// The pad's role list is built when the module loads.
[[maybe_unused]] const bool kXYPadNamesBuilt = (XYPad::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
