#pragma once
// The smallest forms of the widgets the preset loaders work with until the
// widget library exists: the shared message popup with two buttons, and the
// shared save popup with its listener (buttons are widgets/buttons' ButtonBase).
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/widgets/buttons/ButtonBase.h"

namespace Korvane::JuceKorvaneLib {

class IMessagePopup
{
public:
    virtual ~IMessagePopup() = default;
    virtual void ResizeToFitMessage() = 0;
};

class MessagePopup : public DeclarativeUI::SmartComponent, public IMessagePopup
{
public:
    struct PopupButton
    {
        std::string text;
        bool shown = false;
        std::function<bool()> action;
        bool closes = false;  // hide the popup when the action answers true
    };

    using SmartComponent::SmartComponent;

    // Title by type (0 "Save", 1 "Delete", 4 "Error", 5 "Warning", else
    // "Info"); clears and hides the message; resets the buttons.
    void Prepare(int32_t type);
    void SetTitle(const std::string& title) { mTitle = title; }
    const std::string& GetTitle() const { return mTitle; }
    void SetMessage(const std::string& message, bool shown)
    {
        mMessage = message;
        mMessageShown = shown;
    }
    const std::string& GetMessage() const { return mMessage; }
    bool IsMessageShown() const { return mMessageShown; }
    void ResizeToFitMessage() override {}
    // Buttons 1 and 2.
    PopupButton& GetButton(int32_t n) { return mButtons.at(static_cast<size_t>(n == 2 ? 1 : 0)); }
    // A click on button n: runs its action, hides the popup when asked to.
    void ClickButton(int32_t n);
    void ShowPopup() { setVisible(true); }

private:
    std::string mTitle;
    std::string mMessage;
    bool mMessageShown = false;
    std::array<PopupButton, 2> mButtons;
};

// Told when the user confirms the save popup.
class SavePopupListener
{
public:
    virtual ~SavePopupListener() = default;
    virtual void PopupSaveOk(const PresetDataId& id) { (void)id; }
    virtual void PopupSaveCancelled() {}
};

class PresetSavePopup : public DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    // Opens for the identity to save; `number` names the part in its title.
    void Open(const PresetDataId& id, SavePopupListener* listener, int32_t number);
    // The user confirmed with the identity typed in.
    void Confirm(const PresetDataId& id);
    const PresetDataId& GetOpenedId() const { return mId; }
    int32_t GetNumber() const { return mNumber; }

private:
    PresetDataId mId;
    SavePopupListener* mListener = nullptr;
    int32_t mNumber = 0;
};

} // namespace Korvane::JuceKorvaneLib
