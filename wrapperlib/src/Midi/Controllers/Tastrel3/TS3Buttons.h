#pragma once
// The screen buttons beside a Tastrel mk3 display, drawn with a style, an
// icon or a label and a colour that follow their on state, and the
// component that follows the keyboard's back button.
#include <cstdint>
#include <optional>
#include <string>

#include "wrapperlib/Interfaces/IMappingController.h"
#include "wrapperlib/Interfaces/IMidiControllerParamListener.h"
#include "wrapperlib/Midi/Controllers/SysexButton.h"

namespace Korvane::WrapperLib {

class TS3SysexButton : public SysexButton
{
public:
    TS3SysexButton(std::string name, std::optional<uint64_t> index = std::nullopt);

    void InitAfterBuild(SysexShared& shared) override;
    void DisplayImpl() override;
    // The button's attributes, then "style", "icon" and "icon-active".
    void SetAttributes(const XmlNode* element, SysexShared& shared) override;
    // The label (true) or the value text (false, empty here).
    virtual std::string GetDisplayText(bool label) const;

    // The style code sent for the on or off look.
    uint8_t StyleCode(bool on) const;

protected:
    int32_t mStyle = 0;
    std::optional<uint16_t> mIcon;
    std::optional<uint16_t> mActiveIcon;
};

// A screen button bound to one instrument parameter: it shows the
// parameter's value text (or its pan position), can switch a two-state
// parameter, resets it on a long press, and lets the encoder change it
// while the button is on.
class TS3SysexButtonControlled : public TS3SysexButton, public IMidiControllerParamListener
{
public:
    // Follows parameter `paramId` of `controller` (not owned). Throws
    // "TS3SysexButtonControlled - Unknown parameter for comp <name>" for an
    // id of -1 or one the controller does not have (or without a controller).
    TS3SysexButtonControlled(std::string name, int32_t paramId, IMappingController* controller);
    ~TS3SysexButtonControlled() override;

    void InitAfterBuild(SysexShared& shared) override;
    void SetOn(bool on, bool notify) override;
    // The button's attributes, then "unit", "param-control-state" and
    // "display-value-type".
    void SetAttributes(const XmlNode* element, SysexShared& shared) override;
    void MarkLongPress() override;
    std::string GetDisplayText(bool label) const override;
    bool HandleEvent(const SysexEvent& event) override;
    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) override;

    // "Center", or the distance from the centre in percent with "% R" or "% L".
    static std::string PanText(float value);

private:
    void SendValue();
    // The parameter's normalised value, and a write of one (within 0..1) as
    // a change from the keyboard.
    float GetParamValue() const;
    void WriteParamValue(float value);

    IMappingController* mController = nullptr;
    std::string mValueText;
    bool mUseParamText = true;
    int32_t mParamId = -1;
    bool mWithUnit = false;
    bool mParamControlState = false;
    bool mShowValue = true;
    boost::signals2::signal<void(const std::string&, int)> mSendParamValueAndIndex;
    boost::signals2::signal<void()> mResetControl;
};

class TS3BackButton : public SysexButton
{
public:
    using SysexButton::SysexButton;
    // Only the back button: its on state follows the button.
    bool HandleEvent(const SysexEvent& event) override;
};

} // namespace Korvane::WrapperLib
