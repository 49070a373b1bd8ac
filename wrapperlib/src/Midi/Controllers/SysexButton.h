#pragma once
// The base of every screen button: a node bound to one of the keyboard's
// screen buttons, toggling on release (or on and off again when
// monostable), with a long press after 500 ms and an "active" text and
// colour that the concrete buttons draw while the button is on.
#include <cstdint>
#include <optional>
#include <string>

#include "wrapperlib/Midi/Controllers/SysexComponent.h"

namespace Korvane::WrapperLib {

class SysexButton : public SysexComponent
{
public:
    static constexpr int32_t kLongPressTimer = 1;
    static constexpr int64_t kLongPressMs = 500;

    SysexButton(std::string name, std::optional<uint64_t> buttonIndex = std::nullopt);

    void timerCallback(int id) override;
    bool HandleEvent(const SysexEvent& event) override;

    virtual void SetOn(bool on, bool notify);
    // The component's attributes, then "index", "text-active",
    // "color-active", "monostable" and "action-on-long-press".
    void SetAttributes(const XmlNode* element, SysexShared& shared) override;
    virtual void MarkLongPress();

    bool IsOn() const { return mOn; }
    std::optional<uint64_t> GetButtonIndex() const { return mButtonIndex; }
    const std::string& GetActiveText() const { return mActiveText; }
    std::optional<uint32_t> GetActiveColour() const { return mActiveColour; }
    void SetMonostable(bool on) { mMonostable = on; }
    bool IsMonostable() const { return mMonostable; }

protected:
    std::optional<uint64_t> mButtonIndex;
    std::string mActiveText;
    std::optional<uint32_t> mActiveColour;
    bool mOn = false;
    bool mMonostable = false;
    bool mLongPressSeen = false;
    bool mActionOnLongPress = false;

private:
    boost::signals2::signal<void()> mToggleOn;
    boost::signals2::signal<void()> mToggleOff;
    boost::signals2::signal<void(int)> mToggleStatus;
    boost::signals2::signal<void(int)> mButtonPressed;
    boost::signals2::signal<void()> mButtonLongPressed;
};

} // namespace Korvane::WrapperLib
