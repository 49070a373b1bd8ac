#pragma once
// The screen buttons beside a Tastrel mk3 display, drawn with a style, an
// icon or a label and a colour that follow their on state, and the
// component that follows the keyboard's back button.
#include <cstdint>
#include <optional>
#include <string>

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

class TS3BackButton : public SysexButton
{
public:
    using SysexButton::SysexButton;
    // Only the back button: its on state follows the button.
    bool HandleEvent(const SysexEvent& event) override;
};

} // namespace Korvane::WrapperLib
