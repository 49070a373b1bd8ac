/*
 * Draws the keys beside the display and ties one kind of key to an instrument parameter.
 * SetAttributes has to run first, because StyleCode, DisplayImpl and the value text depend on what
 * it stores. For a parameter key, a change comes in through ParamChangedNotification, which either
 * moves the on state or renews the cached text, passes it on by signal and asks for a redraw. In
 * the other direction SetOn and a long press write to the controller, and the encoder is forwarded
 * to it while the key is on.
 */
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Buttons.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Messages.h"

namespace Korvane::WrapperLib {

namespace {

// An absent attribute reads as an empty text, which selects style 0 and keeps the parameter's own
// text as the value display.
std::string ResolvedText(SysexShared& shared, const XmlNode* element, std::string_view name)
{
    const XmlAttribute* a = JuceKorvaneLib::FindAttribute(name, element, nullptr);
    return a ? shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants)
             : std::string();
}

}  // namespace

TS3SysexButton::TS3SysexButton(std::string name, std::optional<uint64_t> index) : SysexButton(std::move(name), index)
{
    // a hidden key goes blank on the keyboard and drops a pending redraw
    JuceKorvaneLib::DeclarativeUI::SignalSlotEntry hidden;
    GetSignal("Hidden", hidden);
    // The entry holds a pointer to the signal, so the cast has to name exactly this signal type;
    // any other makes boost throw bad_any_cast.
    boost::any_cast<boost::signals2::signal<void()>*>(hidden.mValue)->connect([this] {
        if (!IsBuilt() || !mButtonIndex)
            return;
        // Commands count keys from 1, so index 0 is sent as command 1. Style 0 goes alone, without
        // text, icon or colour.
        SendMessage(TS3Message(static_cast<uint16_t>(*mButtonIndex + 1)).SetField(0, TS3Message::Byte{0}).Serialise());
        StopTimer(kRefreshTimer);
    });
}

void TS3SysexButton::SetAttributes(const XmlNode* element, SysexShared& shared)
{
    SysexButton::SetAttributes(element, shared);
    const std::string style = ResolvedText(shared, element, "style");
    // A name outside this list, or none, gives 0. The number is not what the keyboard gets;
    // StyleCode maps it together with the on state.
    mStyle = style == "folded" ? 1 : style == "active" ? 2 : style == "active-tab" ? 3 : style == "active-folded" ? 4
             : style == "on"   ? 5
                               : 0;
    mIcon = TS3Messages::IconFromName(ResolvedText(shared, element, "icon"));
    mActiveIcon = TS3Messages::IconFromName(ResolvedText(shared, element, "icon-active"));
    // A key with only a normal icon keeps it while on. The reverse is not filled in: with only an
    // active icon, mIcon stays empty and DisplayImpl uses the labelled form.
    if (!mActiveIcon && mIcon)
        mActiveIcon = mIcon;
}

void TS3SysexButton::InitAfterBuild(SysexShared& shared)
{
    (void)shared;
    // The index counts from 0 while the message counts from 1, so 7 passes and 8 is the first one
    // reported. This only logs; the build carries on.
    if (mButtonIndex && *mButtonIndex >= 8) {
        std::ostringstream text;
        text << "Condition failed  => [TS3SysexButton] Index assignment must be within 1..8 (inclusive)\nin file : "
             << __FILE__ << ":" << __LINE__ << "\n(title=" << GetName() << ")";
        KLOG("midi", kLogError, text.str());
    }
}

// The icon matters only for styles 0 and 5. With style 0, an icon key changes from 10 to 12 when
// switched on, while a key without an icon sends 1 in both states.
uint8_t TS3SysexButton::StyleCode(bool on) const
{
    switch (mStyle) {
    case 1: return on ? 6 : 4;
    case 2: return on ? 3 : 2;
    case 3: return on ? 7 : 5;
    case 4: return on ? 6 : 5;
    case 5: return mIcon ? 11 : 3;
    default: return mIcon ? (on ? 12 : 10) : 1;
    }
}

std::string TS3SysexButton::GetDisplayText(bool label) const
{
    if (!label)
        return {};
    // Without an active text the key keeps its normal label while on, rather than going empty.
    return mOn && !mActiveText.empty() ? mActiveText : GetText();
}

void TS3SysexButton::DisplayImpl()
{
    if (!mButtonIndex)
        return;
    const bool on = mOn;
    const std::optional<uint16_t> icon = on ? mActiveIcon : mIcon;
    // The normal colour applies only to the off look; an on key does not fall back to it.
    std::optional<uint32_t> colour = on ? mActiveColour : (HasColour() ? std::optional<uint32_t>(GetColour()) : std::nullopt);
    std::optional<uint8_t> iconByte;
    if (icon)
        iconByte = static_cast<uint8_t>(*icon);
    // The test is on the normal icon, not the one just chosen, so a key keeps the same message
    // form in both states. This form carries no text; field 2 says whether a colour follows in
    // field 4.
    if (mIcon) {
        TS3Message m(static_cast<uint16_t>(*mButtonIndex + 1));
        m.SetField(0, TS3Message::Byte{StyleCode(on)}).SetField(2, TS3Message::Byte{static_cast<uint8_t>(colour ? 1 : 0)});
        if (iconByte)
            m.SetField(3, TS3Message::Byte{*iconByte});
        if (colour)
            m.SetField(4, TS3Message::Colour{*colour});
        SendMessage(m.Serialise());
        return;
    }
    const std::string label = GetDisplayText(true);
    const std::string value = GetDisplayText(false);
    SendMessage(TS3Messages::MakeButtonMessage(static_cast<uint8_t>(*mButtonIndex), StyleCode(on), label, value,
                                               iconByte, colour));
}

bool TS3BackButton::HandleEvent(const SysexEvent& event)
{
    if (event.kind != SysexEvent::kBackButton)
        return false;
    // Press and release are both consumed, so the state is on for as long as the button is held.
    SetOn(event.pressed, true);
    return true;
}

} // namespace Korvane::WrapperLib

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kControlledLocation = "Korvane::WrapperLib::TS3SysexButtonControlled::TS3SysexButtonControlled";

[[noreturn]] void ThrowUnknownParameter(const std::string& name, int line)
{
    throw CException("TS3SysexButtonControlled - Unknown parameter for comp " + name, kControlledLocation, line);
}

// The controller the listener base reads descriptors from, once the button
// is known to name a parameter.
const IParamManager& CheckedController(const IMappingController* controller, int32_t paramId, const std::string& name)
{
    // This runs in the initialiser list, before the constructor body, since the listener base
    // needs a reference. A null controller therefore has to be refused here, before it is
    // dereferenced.
    if (paramId == -1 || controller == nullptr)
        ThrowUnknownParameter(name, __LINE__);
    return *controller;
}

}  // namespace

// The button base is built before the listener base, so GetName() already works in the check,
// whereas the parameter `name` has been moved from by then.
TS3SysexButtonControlled::TS3SysexButtonControlled(std::string name, int32_t paramId, IMappingController* controller)
    : TS3SysexButton(std::move(name)), IMidiControllerParamListener(CheckedController(controller, paramId, GetName())),
      mController(controller), mParamId(paramId)
{
    try {
        // An id the controller rejects with out_of_range ends in the same exception as an id of
        // -1, so callers have one failure to handle.
        mController->GetParamInterfaceForAction(static_cast<uint32_t>(mParamId), *this);
    } catch (const std::out_of_range&) {
        ThrowUnknownParameter(GetName(), __LINE__);
    }
    RegisterSignal<void(const std::string&, int)>("SendParamValueAndIndex", &mSendParamValueAndIndex);
    RegisterSignal<void()>("ResetControl", &mResetControl);
    RegisterSlot<void(int)>("ShowHideValue", [this](int v) {
        // The flag has to change before SendValue, which reads it through GetDisplayText: hiding
        // sends an empty text, showing sends the value again.
        mShowValue = v != 0;
        if (!mParamControlState && mOn && !mValueText.empty())
            SendValue();
        Display(false);
    });
    JuceKorvaneLib::DeclarativeUI::SignalSlotEntry shown;
    GetSignal("Shown", shown);
    boost::any_cast<boost::signals2::signal<void()>*>(shown.mValue)->connect([this] {
        if (!mParamControlState && mOn && !mValueText.empty())
            SendValue();
    });
}

TS3SysexButtonControlled::~TS3SysexButtonControlled()
{
    // before the button's own parts go, so that no change reaches them
    StopListening();
}

float TS3SysexButtonControlled::GetParamValue() const
{
    return mController->GetFloatParamValue(static_cast<uint32_t>(mParamId));
}

void TS3SysexButtonControlled::WriteParamValue(float value)
{
    ParamValue v(std::clamp(value, 0.0f, 1.0f));
    mController->SetParamValue(kInternal, static_cast<uint32_t>(mParamId), v);
}

void TS3SysexButtonControlled::SetAttributes(const XmlNode* element, SysexShared& shared)
{
    TS3SysexButton::SetAttributes(element, shared);
    mWithUnit = JuceKorvaneLib::GetBoolAttribute("unit", element, nullptr, mWithUnit, shared.mNumericConstants);
    mParamControlState = JuceKorvaneLib::GetBoolAttribute("param-control-state", element, nullptr,
                                                          mParamControlState, shared.mNumericConstants);
    mUseParamText = ResolvedText(shared, element, "display-value-type") != "pan";
}

void TS3SysexButtonControlled::InitAfterBuild(SysexShared& shared)
{
    TS3SysexButton::InitAfterBuild(shared);
    // The text depends on mWithUnit, so the attributes must have been read. Until it is filled,
    // SetOn and the Shown handler send no value.
    mValueText = GetValueText(static_cast<uint32_t>(mParamId), ParamValue(GetParamValue()), mWithUnit);
}

// Going through GetDisplayText makes a pan key send its position and a key with a hidden value
// send an empty text. A key without an index sends nothing.
void TS3SysexButtonControlled::SendValue()
{
    if (mButtonIndex)
        mSendParamValueAndIndex(GetDisplayText(false), static_cast<int>(*mButtonIndex));
}

void TS3SysexButtonControlled::SetOn(bool on, bool notify)
{
    TS3SysexButton::SetOn(on, notify);
    if (mParamControlState) {
        // Writing only when the two sides disagree ends the loop with ParamChangedNotification,
        // which calls SetOn in turn. It also keeps finer values: switching on at 0.7 leaves 0.7,
        // and exactly 0.5 counts as off.
        if (on != (GetParamValue() > 0.5f))
            WriteParamValue(on ? 1.0f : 0.0f);
    } else if (on && !mValueText.empty()) {
        SendValue();
    }
}

void TS3SysexButtonControlled::ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source)
{
    (void)source;
    if (static_cast<int32_t>(id) != mParamId)
        return;
    if (mParamControlState) {
        SetOn(value.GetFloat() > 0.5f, true);
        return;
    }
    const std::string text = GetValueText(id, value, mWithUnit);
    // A change too small to alter the text causes neither a signal nor a redraw.
    if (text == mValueText)
        return;
    mValueText = text;
    SendValue();
    Display(false);
}

void TS3SysexButtonControlled::MarkLongPress()
{
    SysexButton::MarkLongPress();
    // the parameter's default, as its description (or an action) gives it
    const BaseParameter* parameter = mController->FindParamInterface(static_cast<uint32_t>(mParamId));
    // With no description found, the parameter is set to 0.
    WriteParamValue(parameter != nullptr ? parameter->GetDefaultValue() : 0.0f);
}

std::string TS3SysexButtonControlled::PanText(float v)
{
    // Half the range counts as 100 percent: 0.75 is 0.25 from the centre, giving 5000 and then
    // "50% R", and 0 gives "100% L". Only distances below 0.0001 read "Center", so 0.501 shows "0%
    // R".
    const double d = std::fabs(static_cast<double>(v) - 0.5);
    if (d < 0.0001)
        return "Center";
    const double p = std::floor(d * 20000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", p * 0.01);
    return std::string(text) + (v >= 0.5f ? "% R" : "% L");
}

std::string TS3SysexButtonControlled::GetDisplayText(bool label) const
{
    if (label)
        return TS3SysexButton::GetDisplayText(true);
    if (!mShowValue || mParamControlState)
        return {};
    if (mUseParamText)
        return mValueText;
    // The position is computed from the controller's current value, not from the cached text.
    return PanText(GetParamValue());
}

bool TS3SysexButtonControlled::HandleEvent(const SysexEvent& event)
{
    // A two-state key, or one that is off or hidden, leaves the encoder to the base handling. A
    // push here only raises ResetControl; the parameter is not written in this method.
    if (IsVisible() && mOn && !mParamControlState) {
        if (event.kind == SysexEvent::kEncoderTurn) {
            mController->ApplyEncoderTurn(mParamId, event.index, event.value);
            return true;
        }
        if (event.kind == SysexEvent::kEncoderPush) {
            mResetControl();
            return true;
        }
    }
    return SysexButton::HandleEvent(event);
}

} // namespace Korvane::WrapperLib
