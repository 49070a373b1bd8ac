#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Buttons.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Messages.h"

namespace Korvane::WrapperLib {

namespace {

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
    boost::any_cast<boost::signals2::signal<void()>*>(hidden.mValue)->connect([this] {
        if (!IsBuilt() || !mButtonIndex)
            return;
        SendMessage(TS3Message(static_cast<uint16_t>(*mButtonIndex + 1)).SetField(0, TS3Message::Byte{0}).Serialise());
        StopTimer(kRefreshTimer);
    });
}

void TS3SysexButton::SetAttributes(const XmlNode* element, SysexShared& shared)
{
    SysexButton::SetAttributes(element, shared);
    const std::string style = ResolvedText(shared, element, "style");
    mStyle = style == "folded" ? 1 : style == "active" ? 2 : style == "active-tab" ? 3 : style == "active-folded" ? 4
             : style == "on"   ? 5
                               : 0;
    mIcon = TS3Messages::IconFromName(ResolvedText(shared, element, "icon"));
    mActiveIcon = TS3Messages::IconFromName(ResolvedText(shared, element, "icon-active"));
    if (!mActiveIcon && mIcon)
        mActiveIcon = mIcon;
}

void TS3SysexButton::InitAfterBuild(SysexShared& shared)
{
    (void)shared;
    if (mButtonIndex && *mButtonIndex >= 8) {
        std::ostringstream text;
        text << "Condition failed  => [TS3SysexButton] Index assignment must be within 1..8 (inclusive)\nin file : "
             << __FILE__ << ":" << __LINE__ << "\n(title=" << GetName() << ")";
        KLOG("midi", kLogError, text.str());
    }
}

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
    return mOn && !mActiveText.empty() ? mActiveText : GetText();
}

void TS3SysexButton::DisplayImpl()
{
    if (!mButtonIndex)
        return;
    const bool on = mOn;
    const std::optional<uint16_t> icon = on ? mActiveIcon : mIcon;
    std::optional<uint32_t> colour = on ? mActiveColour : (HasColour() ? std::optional<uint32_t>(GetColour()) : std::nullopt);
    std::optional<uint8_t> iconByte;
    if (icon)
        iconByte = static_cast<uint8_t>(*icon);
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
    SetOn(event.pressed, true);
    return true;
}

} // namespace Korvane::WrapperLib

namespace Korvane::WrapperLib {

TS3SysexButtonControlled::TS3SysexButtonControlled(std::string name, int32_t paramId, ISysexParamAccess* params)
    : TS3SysexButton(std::move(name)), mParams(params), mParamId(paramId)
{
    if (paramId == -1 || params == nullptr)
        throw CException("TS3SysexButtonControlled - Unknown parameter for comp " + GetName(),
                         "Korvane::WrapperLib::TS3SysexButtonControlled::TS3SysexButtonControlled", __LINE__);
    mParams->AddWatcher(mParamId, this);
    RegisterSignal<void(const std::string&, int)>("SendParamValueAndIndex", &mSendParamValueAndIndex);
    RegisterSignal<void()>("ResetControl", &mResetControl);
    RegisterSlot<void(int)>("ShowHideValue", [this](int v) {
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
    mParams->RemoveWatcher(mParamId, this);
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
    mValueText = mParams->GetValueText(mParamId, mParams->GetValue(mParamId), mWithUnit);
}

void TS3SysexButtonControlled::SendValue()
{
    if (mButtonIndex)
        mSendParamValueAndIndex(GetDisplayText(false), static_cast<int>(*mButtonIndex));
}

void TS3SysexButtonControlled::SetOn(bool on, bool notify)
{
    TS3SysexButton::SetOn(on, notify);
    if (mParamControlState) {
        if (on != (mParams->GetValue(mParamId) > 0.5f))
            mParams->SetValue(mParamId, on ? 1.0f : 0.0f);
    } else if (on && !mValueText.empty()) {
        SendValue();
    }
}

void TS3SysexButtonControlled::ParamChanged(int32_t id, float value)
{
    if (id != mParamId)
        return;
    if (mParamControlState) {
        SetOn(value > 0.5f, true);
        return;
    }
    const std::string text = mParams->GetValueText(mParamId, value, mWithUnit);
    if (text == mValueText)
        return;
    mValueText = text;
    SendValue();
    Display(false);
}

void TS3SysexButtonControlled::MarkLongPress()
{
    SysexButton::MarkLongPress();
    mParams->SetValue(mParamId, mParams->GetDefaultValue(mParamId));
}

std::string TS3SysexButtonControlled::PanText(float v)
{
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
    return PanText(mParams->GetValue(mParamId));
}

bool TS3SysexButtonControlled::HandleEvent(const SysexEvent& event)
{
    if (IsVisible() && mOn && !mParamControlState) {
        if (event.kind == SysexEvent::kEncoderTurn) {
            mParams->ApplyEncoderTurn(mParamId, event.index, event.value);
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
